// The slideshow with photos of today's cameras, at 1920x1080 on the offscreen platform:
//   ShowBench latency [ticks]    interval tick -> first transition frame, 1 MP and 24 MP JPEGs
//   ShowBench stall [pictures]   the GUI thread's longest gap during a show of 24 MP JPEGs,
//                                with the peak RSS against the component's bitmaps
//   ShowBench soak [transitions] RSS over a long show of 24 MP JPEGs with short intervals
// Each mode has a second form with "foreground" appended: the tick loads the picture itself,
// as the driver did before it decoded ahead. The JPEGs are made once in a cache folder
// (IMAGESAVER_BENCH_PICTURES, default /tmp/imagesaver-bench-pictures) by a child process, so
// making them costs this process no memory.
#include "platform/Timer.h"
#include "settings/SaverSettings.h"
#include "show/RunOrvelscreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kPicturesPerSize = 4;

struct TPictureSize {
    const char* name;
    int w, h;
};
constexpr TPictureSize k1MP{"1MP", 1224, 816};
constexpr TPictureSize k24MP{"24MP", 6000, 4000};

QString PictureFolder() {
    const QByteArray env = qgetenv("IMAGESAVER_BENCH_PICTURES");
    return env.isEmpty() ? QStringLiteral("/tmp/imagesaver-bench-pictures") : QString(env);
}

QString PicturePath(const TPictureSize& size, int i) {
    return PictureFolder() + QStringLiteral("/%1-%2.jpg").arg(size.name).arg(i);
}

// Gradients with a little noise, so the file holds about what a camera's does per pixel.
void MakePicture(const TPictureSize& size, int i, const QString& path) {
    QImage image(size.w, size.h, QImage::Format_RGB32);
    uint32_t noise = 12345u + uint32_t(i);
    for (int y = 0; y < size.h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 28);
            row[x] = qRgb((x * 255 / size.w + 60 * i + n) & 0xFF, (y * 255 / size.h + n) & 0xFF,
                          ((x + y) * 255 / (size.w + size.h) + 90 * i) & 0xFF);
        }
    }
    image.save(path, "JPG", 90);
}

void EnsurePictures() {
    bool missing = false;
    for (const TPictureSize& size : {k1MP, k24MP})
        for (int i = 0; i < kPicturesPerSize; ++i) missing |= !QFile::exists(PicturePath(size, i));
    if (!missing) return;
    QDir().mkpath(PictureFolder());
    const pid_t child = fork();
    if (child == 0) {
        for (const TPictureSize& size : {k1MP, k24MP})
            for (int i = 0; i < kPicturesPerSize; ++i)
                if (!QFile::exists(PicturePath(size, i)))
                    MakePicture(size, i, PicturePath(size, i));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// A /proc/self/status value in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key)) + 1).trimmed().split(' ')[0].toDouble() / 1024.0;
    return -1;
}

// CPU time of the calling thread in nanoseconds.
qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One full-screen host with its driver, the pictures of one size in list order, fast
// transitions (EffectSpeed 1: 10 frames of at least 1 ms), one effect (a wipe).
struct TShow {
    QWidget Host;
    std::unique_ptr<TRunOrvelscreen> Driver;
    int Completed = 0;
    int Frames = 0;

    TShow(const TPictureSize& size, bool foreground) {
        Settings = TSaverSetting{};
        for (int i = 0; i < kPicturesPerSize; ++i) Settings.PictureList << PicturePath(size, i);
        Settings.RandomImage = false;
        Settings.ImageInterval = 1;
        Settings.EffectSpeed = 1;
        Settings.EnabledEffects.reset();
        Settings.EnabledEffects.set(5);
        Host.setGeometry(0, 0, kScreenW, kScreenH);
        Host.show();
        Driver = TRunOrvelscreen::Create(&Host, false);
        if (foreground) Driver->Loader.reset();
        TOrvelscreen* viewer = Driver->Viewer;
        viewer->OnComplete = [this](TCustomOrvelscreen*) {
            ++Completed;
            Driver->TransitionComplete(Driver->Viewer);
        };
        viewer->OnProgress = [this](TCustomOrvelscreen*) { ++Frames; };
    }

    // The component's bitmaps now, in MiB: the frame, the paint buffer, the incoming picture,
    // its reference and the two frame sources (each of the incoming picture's size; the
    // incoming source shares an opaque picture's pixels).
    double FrameSetMiB() const {
        const TOrvelscreen& v = *Driver->Viewer;
        const int pictures = v.Picture().format() == QImage::Format_RGB32 ? 2 : 3;
        qint64 bytes = v.ScreenBitmap().sizeInBytes() + v.PaintBuffer().sizeInBytes() +
                       pictures * v.Picture().sizeInBytes();
        if (v.ReferencePicture()) bytes += v.ReferencePicture()->sizeInBytes();
        return double(bytes) / (1 << 20);
    }
};

// Serves events until `done` holds, sleeping between them as the program's event loop does: a
// loop that polls keeps the GUI thread on a core all the time, and a loaded machine then makes
// it wait its turn where the real one would be woken at once. A timer wakes the wait every few
// milliseconds for what changes without an event (the loader's state).
bool Serve(const std::function<bool()>& done, int timeoutMs = 600000) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(2);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// What is left of the interval once the next picture is decoded: the machine idles until the
// tick, as it does in a show (ImageInterval is at least a second). Without the rest, a tick
// right after a short decode meets warm caches and a core at speed, one after a long decode
// does not, and that difference (about 3 ms here) would be counted as the decode's.
constexpr int kRestBeforeTickMs = 250;

// Waits until the loader is idle (the next picture decoded ahead) and the rest has passed,
// then times the tick to the transition's first frame.
double TickToFirstFrameMs(TShow& show) {
    // The completed transition set the interval timer going again; only this function ticks.
    show.Driver->IntervalTimer->SetEnabled(false);
    if (show.Driver->Loader) {
        const int next = (show.Driver->SequenceIndex + 1) % int(Settings.PictureList.size());
        const TPictureRequest request =
            PictureRequest(Settings.PictureList[next], false, show.Driver->Viewer->FitSnapshot());
        show.Driver->Loader->Start(request);
        Serve([&] { return !show.Driver->Loader->Busy(request); });
    }
    QElapsedTimer rest;
    rest.start();
    Serve([&] { return rest.elapsed() >= kRestBeforeTickMs; });
    const int frames = show.Frames, completed = show.Completed;
    QElapsedTimer clock;
    clock.start();
    show.Driver->IntervalTick();
    Serve([&] { return show.Frames > frames; });
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    Serve([&] { return show.Completed > completed; });
    return ms;
}

// Twice: the pictures at their own size (the 1 MP ones show 1224x816, the 24 MP ones fitted
// to 1620x1080, 1.75 times the pixels for every step of the tick), then both stretched to fill
// the screen (StetchImage), where the tick's pixel work is the same and only the decode ahead
// differs.
int Latency(int ticks, bool foreground) {
    for (const bool stretch : {false, true}) {
        double medians[2] = {};
        int s = 0;
        for (const TPictureSize& size : {k1MP, k24MP}) {
            TShow show(size, foreground);
            Settings.StetchImage = stretch;
            show.Driver->ApplySettings();
            show.Driver->IntervalTimer->SetEnabled(false);
            std::vector<double> times;
            for (int i = 0; i < ticks + 1; ++i) {
                const double ms = TickToFirstFrameMs(show);
                if (i > 0) times.push_back(ms); // the first tick has no picture before it
            }
            medians[s++] = Median(times);
            std::printf("%-5s %s tick -> first frame: median %.2f ms, max %.2f ms over %d ticks\n",
                        size.name, stretch ? "stretched" : "own size ", Median(times),
                        *std::max_element(times.begin(), times.end()), ticks);
        }
        std::printf("24MP / 1MP, %s: %.2fx%s\n", stretch ? "stretched" : "own size",
                    medians[1] / medians[0], foreground ? " (loaded at the tick)" : "");
    }
    return 0;
}

int Stall(int pictures, bool foreground) {
    const double baseline = StatusMiB("VmRSS");
    TShow show(k24MP, foreground);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    // The GUI thread's own CPU time in each gap: the rest of a gap is time it waited for a core.
    qint64 lastCpu = ThreadCpuNs(), longestCpu = 0, cpuOfLongest = 0;
    std::vector<qint64> gaps;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = ThreadCpuNs();
        gaps.push_back(now - last);
        if (now - last > longest) cpuOfLongest = cpu - lastCpu;
        longest = std::max(longest, now - last);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    });
    double frameSet = 0;
    show.Driver->Viewer->OnProgress = [&](TCustomOrvelscreen*) {
        frameSet = std::max(frameSet, show.FrameSetMiB());
    };
    heartbeat.start(1);
    Serve([&] { return show.Completed >= pictures; });
    heartbeat.stop();
    std::sort(gaps.rbegin(), gaps.rend());
    std::printf("%d pictures of 24MP%s in %.1f s: longest GUI gap %.2f ms; next longest", pictures,
                foreground ? " (loaded at the tick)" : "", clock.elapsed() / 1000.0, longest / 1e6);
    for (size_t i = 1; i < std::min<size_t>(gaps.size(), 5); ++i)
        std::printf(" %.2f", gaps[i] / 1e6);
    std::printf(" ms\n");
    std::printf("GUI thread's CPU time in the longest gap %.2f ms; most in any gap %.2f ms\n",
                cpuOfLongest / 1e6, longestCpu / 1e6);
    std::printf("RSS before the show %.1f MiB, peak %.1f MiB (%.1f MiB above); component "
                "bitmaps at most %.1f MiB\n",
                baseline, StatusMiB("VmHWM"), StatusMiB("VmHWM") - baseline, frameSet);
    return 0;
}

int Soak(int transitions, bool foreground) {
    TShow show(k24MP, foreground);
    // Short intervals: the next tick as soon as the loader allows.
    show.Driver->Viewer->OnComplete = [&](TCustomOrvelscreen*) {
        ++show.Completed;
        show.Driver->TransitionComplete(show.Driver->Viewer);
        show.Driver->IntervalTimer->SetInterval(10);
        if (show.Completed % 50 == 0)
            std::printf("%5d transitions: RSS %.1f MiB, peak %.1f MiB\n", show.Completed,
                        StatusMiB("VmRSS"), StatusMiB("VmHWM"));
        std::fflush(stdout);
    };
    Serve([&] { return show.Completed >= transitions; }, 3600000);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    EnsurePictures();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString(argv[1]) : QStringLiteral("latency");
    const int count = argc > 2 ? QString(argv[2]).toInt() : 0;
    const bool foreground = argc > 3 && QString(argv[3]) == QLatin1String("foreground");
    if (mode == QLatin1String("latency")) return Latency(count > 0 ? count : 12, foreground);
    if (mode == QLatin1String("stall")) return Stall(count > 0 ? count : 50, foreground);
    if (mode == QLatin1String("soak")) return Soak(count > 0 ? count : 1000, foreground);
    std::fprintf(stderr, "usage: ShowBench latency|stall|soak [count] [foreground]\n");
    return 2;
}
