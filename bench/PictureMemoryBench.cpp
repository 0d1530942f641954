// Peak memory of decoding a picture just under the pixel budget (PictureMemoryBudget), as a
// ratio to the picture's pixel bytes (4 a pixel): a 11585 x 11585 PNG with transparency and an
// 11000 x 11000 TIFF stored turned (orientation 6), each decoded as the show's loader does
// (DecodeFittedFile), at full size and fitted to 1920 x 1080. The reference is Qt's reader
// alone reading the same file as stored. The files are made here, in a temporary folder.
//
// The peak is the resident set's high-water mark (VmHWM) after it is reset to the current
// resident set (/proc/self/clear_refs 5), less that resident set; big blocks are mapped for
// themselves and unmapped when freed, so freed pictures leave no resident pages behind.
#include "transition/Orvelscreen.h"

#include "../tests/support/PeakMemory.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct TFixture {
    const char* name;
    int width, height;
    QString path;
};

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// A smooth pattern (small files: the pixels dominate) with transparency for the PNG.
void Make(TFixture& f) {
    if (!f.path.isEmpty()) return;
    const bool png = QByteArray(f.name) == "png";
    QImage image(f.width, f.height, png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < f.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < f.width; ++x)
            row[x] = qRgba((x >> 4) & 255, (y >> 4) & 255, ((x + y) >> 6) & 255,
                           png ? (x >> 5) & 255 : 255);
    }
    f.path = Folder().filePath(
        QStringLiteral("near-budget-%1.%2").arg(f.width).arg(png ? "png" : "tif"));
    QImageWriter writer(f.path, png ? "png" : "tiff");
    if (!png) {
        writer.setCompression(1); // LZW
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
    }
    if (!writer.write(image)) qFatal("%s", qPrintable(writer.errorString()));
}

// The TIFFs are stored turned; a square one turns by swaps across its diagonal, the wide one
// by the transposition's cycles.
TFixture gFixtures[] = {
    {"png", 11585, 11585, {}}, {"tif", 11000, 11000, {}}, {"tif-wide", 12000, 10000, {}}};

enum TMode { ReaderAlone, FullSize, Fitted };

void DecodePeak(benchmark::State& state, TFixture* f, TMode mode) {
    Make(*f);
    const double pixels = double(f->width) * f->height * 4;
    const TFitSnapshot fit{
        .Client = QSize(1920, 1080), .Fit = mode == Fitted, .ExtraFormats = true};
    qint64 peak = 0;
    bool ok = true;
    for (auto _ : state) {
        peak = std::max(peak, PeakAdded([&] {
                            if (mode == ReaderAlone) {
                                QImageReader reader(f->path);
                                reader.setAutoTransform(false);
                                ok = !reader.read().isNull() && ok;
                            } else {
                                ok = !DecodeFittedFile(f->path, fit).isNull() && ok;
                            }
                        }));
    }
    if (!ok) state.SkipWithError("not decoded");
    state.counters["peak_ratio"] = double(peak) / pixels;
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    state.counters["pixels_MiB"] = pixels / (1 << 20);
    state.counters["file_MiB"] = double(QFile(f->path).size()) / (1 << 20);
}

void Register() {
    const std::pair<TMode, const char*> modes[] = {
        {ReaderAlone, "ReaderAlone"}, {FullSize, "DecodeFullSize"}, {Fitted, "DecodeFitted1080"}};
    for (TFixture& f : gFixtures)
        for (const auto& [mode, name] : modes)
            benchmark::RegisterBenchmark((std::string(name) + "/" + f.name).c_str(), DecodePeak, &f,
                                         mode)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The reference reads with the decoders' allocation limit (Qt's default is less).
    QImageReader::setAllocationLimit(int(PictureMemoryBudget >> 20));
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
