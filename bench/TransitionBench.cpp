// Speed of the transition component at 1920 x 1080:
// - DrawFrame for effect 0, for a plain copy (a frame at Progress 100) and for every effect that
//   has an entry in the effect table, at P = 25, 50, 75; the reference is two memcpy's of the
//   frame (a plain frame draws the old picture, then the new one). A few effects also run
//   reversed (the two pictures in exchanged roles).
// - LoadPictureFile of a 6000 x 4000 JPEG made here into a 1920 x 1080 component (fit to the
//   control), as stored and with an EXIF orientation of 6 (shown turned, 720 x 1080); the
//   reference is libjpeg alone decoding every row of it at full size.
#include "transition/EffectTable.h"
#include "transition/Orvelscreen.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kW = 1920, kH = 1080;

QImage Picture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int noise = int(random.bounded(24));
            row[x] = qRgb((x * 255 / w + noise) & 0xFF, (y * 255 / h + seed * 40) & 0xFF,
                          ((x + y) * 128 / (w + h) + noise) & 0xFF);
        }
    }
    return image;
}

// A component with a prepared manual transition from one 1920 x 1080 picture to another.
TOrvelscreen& Screen() {
    static TOrvelscreen* screen = [] {
        auto* s = new TOrvelscreen;
        s->SetAutoSize(false);
        s->resize(kW, kH);
        s->SetManual(true);
        s->SetStyle(0);
        s->SetPicture(Picture(kW, kH, 1));
        s->StartTransition();
        s->SetProgress(100);
        s->StopTransition();
        (void)s->grab();
        s->SetPicture(Picture(kW, kH, 2));
        s->StartTransition();
        return s;
    }();
    return *screen;
}

void TwoMemcpys(benchmark::State& state) {
    const size_t bytes = size_t(kW) * kH * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2), frame(bytes, 0);
    for (auto _ : state) {
        std::memcpy(frame.data(), a.data(), bytes);
        std::memcpy(frame.data(), b.data(), bytes);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

void DrawFrameOf(benchmark::State& state, int style, int progress, bool handler, bool reverse) {
    TOrvelscreen& screen = Screen();
    screen.SetReverse(reverse);
    screen.SetStyle(TShowStyle(style));
    screen.OnCustomDraw = nullptr;
    if (handler) screen.OnCustomDraw = [](TCustomOrvelscreen*, QImage&, QImage&) {};
    screen.SetProgress(progress == 0 ? 1 : 0);
    screen.SetProgress(progress);
    for (auto _ : state) screen.DrawFrame();
    screen.OnCustomDraw = nullptr;
    screen.SetReverse(false);
}

// --- JPEG ------------------------------------------------------------------------------------

struct LargeJpeg {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    QString turnedPath; // the same with an EXIF block saying orientation 6
};

// An APP1 segment with the smallest EXIF block that holds an orientation: a little-endian TIFF
// header, one IFD with the one tag 0x0112 (SHORT, 1 value), no next IFD.
QByteArray OrientationSegment(char orientation) {
    const QByteArray block = QByteArray("Exif\0\0II*\0\x08\0\0\0", 14) +        // IFD at offset 8
                             QByteArray("\x01\0\x12\x01\x03\0\x01\0\0\0", 10) + // 1 tag
                             orientation + QByteArray(7, '\0'); // its value, no next IFD
    const int length = int(block.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + block;
}

LargeJpeg& Jpeg() {
    static LargeJpeg* jpeg = [] {
        auto* j = new LargeJpeg;
        j->path = j->dir.filePath("large.jpg");
        Picture(6000, 4000, 3).save(j->path, "JPG", 90);
        QFile file(j->path);
        file.open(QIODevice::ReadOnly);
        j->bytes = file.readAll();
        j->turnedPath = j->dir.filePath("turned.jpg");
        QFile turned(j->turnedPath);
        turned.open(QIODevice::WriteOnly);
        turned.write(j->bytes.left(2) + OrientationSegment(6) + j->bytes.mid(2));
        return j;
    }();
    return *jpeg;
}

void LibjpegFullDecode(benchmark::State& state) {
    const QByteArray& bytes = Jpeg().bytes;
    std::vector<uint8_t> rows;
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRX;
        cinfo.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(cinfo.output_width) * 4;
        rows.resize(stride * 16);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW pointers[16];
            for (int i = 0; i < 16; ++i) pointers[i] = rows.data() + size_t(i) * stride;
            jpeg_read_scanlines(&cinfo, pointers, 16);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["pixels"] = 6000.0 * 4000.0;
}

void LoadPictureFile(benchmark::State& state, bool turned) {
    const QString path = turned ? Jpeg().turnedPath : Jpeg().path;
    TOrvelscreen screen;
    screen.SetAutoSize(false);
    screen.resize(kW, kH);
    screen.FitPicture = true;
    for (auto _ : state) screen.LoadPictureFile(path);
    if (screen.Picture().size() != (turned ? QSize(720, 1080) : QSize(1620, 1080)))
        state.SkipWithError("unexpected size");
}

void Register() {
    benchmark::RegisterBenchmark("TwoMemcpys/1920x1080", TwoMemcpys)->Unit(benchmark::kMillisecond);
    const int progresses[] = {25, 50, 75};
    for (const int p : progresses)
        benchmark::RegisterBenchmark(("DrawFrame/effect:0/P:" + std::to_string(p)).c_str(),
                                     DrawFrameOf, 0, p, false, false)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DrawFrame/plain-copy/P:100", DrawFrameOf, 0, 100, true, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DrawFrame/effect:0-handler/P:50", DrawFrameOf, 0, 50, true, false)
        ->Unit(benchmark::kMillisecond);
    // Every effect with a table entry shows up here as soon as it exists.
    for (int style = 1; style <= 127; ++style) {
        if (!EffectEntry(style)) continue;
        for (const int p : progresses)
            benchmark::RegisterBenchmark(
                ("DrawFrame/effect:" + std::to_string(style) + "/P:" + std::to_string(p)).c_str(),
                DrawFrameOf, style, p, false, false)
                ->Unit(benchmark::kMillisecond);
    }
    // A reverse frame draws the same effect with the two pictures in exchanged roles.
    for (const int style : {3, 84, 101, 118, 121})
        benchmark::RegisterBenchmark(
            ("DrawFrame/reverse/effect:" + std::to_string(style) + "/P:50").c_str(), DrawFrameOf,
            style, 50, false, true)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LibjpegFullDecode/6000x4000", LibjpegFullDecode)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadPictureFile/6000x4000-into-1920x1080", LoadPictureFile, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadPictureFile/6000x4000-orientation-6-into-1920x1080",
                                 LoadPictureFile, true)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
