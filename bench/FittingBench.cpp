// What fitting a 24-megapixel photo to a 1920 x 1080 screen costs with the resampling filter
// (SmoothScaling) against the plain pixel stretch, decode included, as the show's loader does
// it on its decoding thread (DecodeFittedFile): a 6000 x 4000 JPEG (libjpeg's 1/2 scaling, then
// the filter; the plain stretch decodes only the rows it takes), PNG and WebP (full decode by
// Qt's reader, then the filter or the stretch). Each iteration runs both, one after the other,
// so the ratio compares them under the same load. `Resample` compares the two on a decoded
// bitmap alone (ResampledImage against StretchCopy).
#include "transition/Bitmap.h"
#include "transition/Orvelscreen.h"
#include "transition/Resample.h"

#include <QApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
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

// This thread's CPU time in milliseconds: steady while other processes share the cores.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs `plain` and `smooth` once each per iteration; reports their medians (thread CPU time)
// and the ratio.
template <typename Plain, typename Smooth>
void Compare(benchmark::State& state, Plain plain, Smooth smooth) {
    std::vector<double> plainMs, smoothMs;
    for (auto _ : state) {
        double start = ThreadMs();
        if (!plain()) state.SkipWithError("plain fit failed");
        plainMs.push_back(ThreadMs() - start);
        start = ThreadMs();
        if (!smooth()) state.SkipWithError("smooth fit failed");
        smoothMs.push_back(ThreadMs() - start);
    }
    state.counters["plain_ms"] = Median(plainMs);
    state.counters["smooth_ms"] = Median(smoothMs);
    state.counters["ratio"] = Median(smoothMs) / Median(plainMs);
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
    Compare(state, [&] { return fitted(false); }, [&] { return fitted(true); });
}

void Resample(benchmark::State& state) {
    const QImage& photo = Photo();
    Compare(
        state,
        [&] {
            QImage out = MakeBitmap(kFitted.width(), kFitted.height());
            StretchCopy(out, 0, 0, kFitted.width(), kFitted.height(), photo, 0, 0, kW, kH);
            return !out.isNull();
        },
        [&] { return ResampledImage(photo, kFitted).size() == kFitted; });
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
