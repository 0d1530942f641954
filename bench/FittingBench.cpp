// What fitting a 24-megapixel photo to a 1920 x 1080 screen costs with the resampling filter
// (SmoothScaling) against the plain pixel stretch, decode included, as the show's loader does
// it on its decoding thread (DecodeFittedFile): a 6000 x 4000 JPEG (libjpeg's 1/2 scaling, then
// the filter; the plain stretch decodes only the rows it takes), PNG and WebP (full decode by
// Qt's reader, then the filter or the stretch). Each iteration runs both, one after the other,
// so the ratio compares them under the same load. `Resample` compares the two on a decoded
// bitmap alone (ResampledImage against StretchCopy). `HeicDecode` decodes a 12-megapixel HEIC
// whole as the show does (DecodePictureFile) against libheif's own `heif-convert` of the same
// file to Y4M (its output that costs least: no RGB conversion, no compression).
#include "transition/Bitmap.h"
#include "transition/Orvelscreen.h"
#include "transition/Resample.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000;
const QSize kClient(1920, 1080), kFitted(1620, 1080);

// A photo-like picture: smooth gradients with fine noise (so that the encoders work as hard
// as on a photo).
const QImage& Photo() {
    static const QImage photo = [] {
        QImage image(kW, kH, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kW; ++x) {
                const int noise = int(random.bounded(24));
                row[x] = qRgb((x * 255 / kW + noise) & 0xFF, (y * 255 / kH + noise / 2) & 0xFF,
                              ((x + y) * 128 / (kW + kH) + noise) & 0xFF);
            }
        }
        return image;
    }();
    return photo;
}

QString PhotoFile(const char* format) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.") + QLatin1String(format));
    if (!QFileInfo::exists(path) && !Photo().save(path, format, 90)) qFatal("cannot write %s", format);
    return path;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// This thread's CPU time in milliseconds: steady while other processes share the cores.
double ThreadMs() {
    return Ms(CLOCK_THREAD_CPUTIME_ID);
}

// This process's CPU time (every thread: libheif decodes with threads of its own).
double ProcessMs() {
    return Ms(CLOCK_PROCESS_CPUTIME_ID);
}

// The CPU time of this process's children that have ended and been waited for.
double ChildrenMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// One side of a comparison: its counter's name, the clock it is measured by, the work.
struct TSide {
    const char* Name;
    double (*Clock)();
    std::function<bool()> Work;
};

// Runs the reference and the measured work once each per iteration; reports their medians
// (NAME_ms) and the ratio of measured over reference.
void Compare(benchmark::State& state, const TSide& reference, const TSide& measured) {
    std::vector<double> ms[2];
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const TSide& side = i == 0 ? reference : measured;
            const double start = side.Clock();
            if (!side.Work()) state.SkipWithError((std::string(side.Name) + " failed").c_str());
            ms[i].push_back(side.Clock() - start);
        }
    }
    state.counters[std::string(reference.Name) + "_ms"] = Median(ms[0]);
    state.counters[std::string(measured.Name) + "_ms"] = Median(ms[1]);
    state.counters["ratio"] = Median(ms[1]) / Median(ms[0]);
}

void DecodeAndFit(benchmark::State& state, const char* format) {
    const QString path = PhotoFile(format);
    const auto fitted = [&](bool smooth) {
        const TFitSnapshot fit{.Client = kClient,
                               .Fit = true,
                               .ExtraFormats = true,
                               .Smooth = smooth};
        return DecodeFittedFile(path, fit).size() == kFitted;
    };
    Compare(state, {"plain", ThreadMs, [&] { return fitted(false); }},
            {"smooth", ThreadMs, [&] { return fitted(true); }});
}

void Resample(benchmark::State& state) {
    const QImage& photo = Photo();
    Compare(state,
            {"plain", ThreadMs,
             [&] {
                 QImage out = MakeBitmap(kFitted.width(), kFitted.height());
                 StretchCopy(out, 0, 0, kFitted.width(), kFitted.height(), photo, 0, 0, kW, kH);
                 return !out.isNull();
             }},
            {"smooth", ThreadMs, [&] { return ResampledImage(photo, kFitted).size() == kFitted; }});
}

// Runs a program to its end; false when it fails.
bool Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A phone photo's size, 12 megapixels, cut from the photo-like picture and made a HEIC by
// libheif's encoder (quality 90).
const QSize kPhone(4032, 3024);

QString HeicFile() {
    static QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("phone.png"));
    const QString heic = dir.filePath(QStringLiteral("phone.heic"));
    if (QFileInfo::exists(heic)) return heic;
    if (!Photo().copy(QRect(QPoint(0, 0), kPhone)).save(png) ||
        !Run(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("90"), png,
                                          QStringLiteral("-o"), heic}))
        qFatal("cannot make the HEIC (heif-enc, from libheif-examples)");
    return heic;
}

void HeicDecode(benchmark::State& state) {
    const QString heic = HeicFile();
    const QString y4m = QFileInfo(heic).path() + QStringLiteral("/phone.y4m");
    TDecodeOptions options;
    options.ExtraFormats = true;
    Compare(state,
            {"heif_convert", ChildrenMs,
             [&] { return Run(QStringLiteral("heif-convert"), {heic, y4m}); }},
            {"decode", ProcessMs,
             [&] { return DecodePictureFile(heic, options).size() == kPhone; }});
}

void Register() {
    for (const char* format : {"jpg", "png", "webp"})
        benchmark::RegisterBenchmark((std::string("DecodeAndFit/6000x4000-") + format).c_str(),
                                     DecodeAndFit, format)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    benchmark::RegisterBenchmark("Resample/6000x4000-to-1620x1080", Resample)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("HeicDecode/4032x3024", HeicDecode)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
