// The maker's speed where a user feels it, on the offscreen platform (no X server needed):
// - ThumbnailPipeline: pictures per second through the thumbnail cache (decoded off the GUI
//   thread, delivered back to it), against ReaderScaledDecode, the same pictures decoded one
//   after another with QImageReader's scaled decode on the calling thread.
// - OpenThousandPictures: a saver of 1,000 pictures opened in a new window: `shown_ms` until
//   the window is on screen with its first page painted, `thumbs_ms` until the thumbnails the
//   grid shows are all in, `longest_block_ms` the longest time the GUI thread spent away from
//   its event loop meanwhile (what input waits at worst).
// - OpenLargeMediaSections/N: a saver whose "Pictures" section lists N files (100,000: a
//   1.5 MB settings file) started as the program starts it, the saver named on its command
//   line: `shown_ms` until the window first paints, `listed_ms` until its list holds all N
//   entries, `longest_block_ms` the longest the GUI thread was away from its event loop
//   meanwhile. The reference, ReadMediaSectionKeys/N, reads the same section's keys and values
//   with the profile-file reader alone.
// - SaveThousandsOfPhotos/N: N photos of 6000x4000 added to a saver and saved with the window's
//   Save, copied into the saver folder by a throttled copy that stands for a disk writing
//   kSlowDiskMBps (the files are sparse, 8 MB each: the copy does not decode them, and a hard
//   link takes the place of the bytes). `longest_block_ms` is the longest the GUI thread was
//   away from its event loop from Save until the saved saver is listed again (what input waits
//   at worst) and `longest_block_at_ms` when it ended, `save_ms` the whole save. The
//   reference, SaveOnTheGuiThread/N, runs the same write on the GUI thread, as the maker did
//   before: its block is the whole save. And IdleWindowWithThousandsOfPhotos/N: the same
//   window left alone as long as the save took, `longest_block_ms` what the machine's own
//   load costs the GUI thread.
// - TransitionGrid: all 127 previews animating at once for a few seconds; `cpu_share` is the
//   process's CPU time over the wall time (1.0 = one core busy).
#include "maker/EffectGrid.h"
#include "maker/MakerPages.h"
#include "maker/MakerWindow.h"
#include "maker/SaverFolderWriter.h"
#include "maker/Thumbnails.h"
#include "platform/ProfileFile.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPipelinePictures = 40;
constexpr int kSaverPictures = 1000;
const QSize kPhoto(1920, 1080);
const QSize kBox(96, 72); // the grid's thumbnail size

QTemporaryDir* Photos = nullptr;

// A photo-sized JPEG with detail everywhere, so the decoder has real work.
QString MakePhoto(const QString& path, int seed) {
    QImage image(kPhoto, QImage::Format_RGB32);
    QPainter p(&image);
    for (int y = 0; y < kPhoto.height(); y += 40)
        for (int x = 0; x < kPhoto.width(); x += 40)
            p.fillRect(x, y, 40, 40, QColor::fromHsv((x + y + seed * 37) % 360, 160, 200));
    p.end();
    image.save(path, "JPG", 90);
    return path;
}

QStringList PipelinePhotos() {
    QStringList paths;
    for (int i = 0; i < kPipelinePictures; ++i)
        paths << Photos->filePath(QStringLiteral("photo-%1.jpg").arg(i));
    return paths;
}

void ReaderScaledDecode(benchmark::State& state) {
    const QStringList paths = PipelinePhotos();
    for (auto _ : state) {
        for (const QString& path : paths) {
            QImageReader reader(path);
            reader.setScaledSize(reader.size().scaled(kBox, Qt::KeepAspectRatio));
            benchmark::DoNotOptimize(reader.read());
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(ReaderScaledDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void ThumbnailPipeline(benchmark::State& state) {
    const QStringList paths = PipelinePhotos();
    for (auto _ : state) {
        TThumbnailCache cache(kBox);
        int ready = 0;
        QObject::connect(&cache, &TThumbnailCache::Ready, [&ready] { ++ready; });
        for (const QString& path : paths) cache.Thumbnail(path);
        while (ready < paths.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(ThumbnailPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

// A saver folder of kSaverPictures photos (hard links to a few files: the count is what
// matters), its settings file listing them.
QString MakeThousandSaver() {
    const QString folder = Photos->filePath(QStringLiteral("thousand"));
    QDir().mkpath(folder + QStringLiteral("/pictures"));
    QByteArray settings = "[Set]\r\nScrName=Thousand\r\n[Pictures]\r\n";
    for (int i = 0; i < kSaverPictures; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        const QString source = Photos->filePath(QStringLiteral("photo-%1.jpg").arg(i % 8));
        ::link(QFile::encodeName(source).constData(),
               QFile::encodeName(folder + QStringLiteral("/pictures/") + name).constData());
        settings += "pictures\\" + name.toUtf8() + "=1\r\n";
    }
    QFile file(folder + QStringLiteral("/Thousand.002"));
    file.open(QIODevice::WriteOnly);
    file.write(settings);
    return folder;
}

// The longest the GUI thread keeps a 1 ms timer waiting: how long input waits at worst.
class TBlockWatch : public QObject {
public:
    TBlockWatch() {
        FTimer.setTimerType(Qt::PreciseTimer);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const double gap = FLast.nsecsElapsed() / 1e6;
            if (gap > Longest) {
                Longest = gap;
                LongestAt = FStart.nsecsElapsed() / 1e6;
            }
            FLast.restart();
        });
        FTimer.start(1);
        FLast.start();
        FStart.start();
    }
    double Longest = 0;   // ms
    double LongestAt = 0; // when it ended, in ms since the watch began

private:
    QTimer FTimer;
    QElapsedTimer FLast, FStart;
};

void OpenThousandPictures(benchmark::State& state) {
    const QString folder = MakeThousandSaver();
    double shown = 0, thumbs = 0, block = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TMakerWindow window;
        window.OpenSaver(folder);
        window.show();
        TBlockWatch watch;
        if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("no window");
        QCoreApplication::processEvents();
        shown += clock.elapsed();
        QListView* view = window.PicturesPage()->View();
        TThumbnailCache* cache = window.PicturesPage()->Thumbnails();
        const auto allVisibleReady = [&] {
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QModelIndex index = view->model()->index(row, 0);
                if (!view->viewport()->rect().intersects(view->visualRect(index))) continue;
                if (cache->Thumbnail(window.PicturesPage()->Model()->ResolvedPath(row)).isNull())
                    return false;
            }
            return true;
        };
        while (!allVisibleReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        thumbs += clock.elapsed();
        block += watch.Longest;
        window.Document()->New(); // nothing to ask about on closing
    }
    const double n = double(state.iterations());
    state.counters["shown_ms"] = shown / n;
    state.counters["thumbs_ms"] = thumbs / n;
    state.counters["longest_block_ms"] = block / n;
}
BENCHMARK(OpenThousandPictures)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A saver folder whose settings file lists `count` pictures, short keys as a building tool
// writes them ("p000001.jpg=1"); each is a hard link to one of a few photos.
QString MakeLargeSaver(int count) {
    const QString folder = Photos->filePath(QStringLiteral("large-%1").arg(count));
    if (QFileInfo::exists(folder)) return folder;
    QDir().mkpath(folder);
    QByteArray settings = "[Set]\r\nScrName=Large\r\n[Pictures]\r\n";
    settings.reserve(count * 16);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        const QString source = Photos->filePath(QStringLiteral("photo-%1.jpg").arg(i % 8));
        ::link(QFile::encodeName(source).constData(),
               QFile::encodeName(folder + u'/' + name).constData());
        settings += name.toUtf8() + "=1\r\n";
    }
    QFile file(folder + QStringLiteral("/Large.002"));
    file.open(QIODevice::WriteOnly);
    file.write(settings);
    return folder;
}

void ReadMediaSectionKeys(benchmark::State& state) {
    const TProfileFile file(MakeLargeSaver(int(state.range(0))) + QStringLiteral("/Large.002"));
    const QString section = QStringLiteral("Pictures");
    for (auto _ : state) {
        const TProfileBatch once(file);
        int on = 0;
        for (const QString& key : file.ReadSectionNames(section))
            on += file.ReadBool(section, key, true);
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(ReadMediaSectionKeys)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// When a widget of the window first painted, in ms of the clock: when the user first sees
// it. (A wait for the window's exposure would not do: the window reads a saver in a local
// event loop, which a wait further down the stack only sees end.)
class TFirstPaint : public QObject {
public:
    TFirstPaint(const QWidget* window, const QElapsedTimer& clock)
        : FWindow(window), FClock(clock) {
        qApp->installEventFilter(this);
    }
    qint64 At = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (At < 0 && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == FWindow) {
            At = FClock.elapsed();
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    const QWidget* FWindow;
    const QElapsedTimer& FClock;
};

void OpenLargeMediaSections(benchmark::State& state) {
    const int count = int(state.range(0));
    const QString folder = MakeLargeSaver(count);
    double shown = 0, listed = 0, block = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TBlockWatch watch;
        TMakerWindow window;
        const TFirstPaint painted(&window, clock);
        window.ShowWithSaver(folder);
        if (!QTest::qWaitForWindowExposed(&window, 600000)) state.SkipWithError("no window");
        const QAbstractItemModel* model = window.PicturesPage()->View()->model();
        const TSaverDocument* document = window.Document();
        while (!document->HasFile() || model->rowCount() < document->Pictures().size())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        rows = model->rowCount();
        QCoreApplication::processEvents(); // the list's layout and paint
        listed += clock.elapsed();
        shown += painted.At;
        block += watch.Longest;
        window.Document()->New(); // nothing to ask about on closing
    }
    const double n = double(state.iterations());
    state.counters["shown_ms"] = shown / n;
    state.counters["listed_ms"] = listed / n;
    state.counters["longest_block_ms"] = block / n;
    state.counters["rows"] = rows; // what the list holds: N once every entry is listed
}
BENCHMARK(OpenLargeMediaSections)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

constexpr qint64 kPhotoBytes = 8 << 20; // a 6000x4000 JPEG at quality 90
constexpr double kSlowDiskMBps = 200;    // a spinning disk
qint64 LastSaveMs = 0;                   // how long SaveThousandsOfPhotos took

// N sparse "photos" and a saver folder whose settings file lists none yet.
struct TBigSave {
    QString Settings;
    TMediaEntries Photos;
};
TBigSave MakeBigSave(int count, const QString& name) {
    const QString photos = Photos->filePath(QStringLiteral("big-photos"));
    QDir().mkpath(photos);
    TBigSave made;
    for (int i = 0; i < count; ++i) {
        const QString path = photos + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.resize(kPhotoBytes);
        }
        made.Photos << MediaEntryFor(path);
    }
    const QString folder = Photos->filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    made.Settings = folder + QStringLiteral("/Big.002");
    QFile file(made.Settings);
    file.open(QIODevice::WriteOnly);
    file.write("[Set]\r\nImageInterval=7\r\n[Pictures]\r\n");
    return made;
}

// A copy at the slow disk's pace: a hard link, then the time the bytes would take.
bool SlowDiskCopy(const QString& source, const QString& target, QString* why) {
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData())) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const qint64 bytes = QFileInfo(source).size();
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(bytes / kSlowDiskMBps)));
    return true;
}

// A maker window with the saver open and N photos added, unsaved; null when it cannot be had.
std::unique_ptr<TMakerWindow> WindowWithPhotos(benchmark::State& state, const TBigSave& big) {
    auto window = std::make_unique<TMakerWindow>();
    window->MediaCopy = SlowDiskCopy;
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()) || !window->OpenSaver(big.Settings)) {
        state.SkipWithError("no window with the saver");
        return nullptr;
    }
    window->Document()->SetPictures(big.Photos);
    QTest::qWait(200); // the list and its first thumbnails
    // A failed save would ask with a message box that nothing answers here.
    if (!QFileInfo::exists(SaverProgramFolder() + QStringLiteral("/imagesaver"))) {
        state.SkipWithError("no saver program to place");
        return nullptr;
    }
    return window;
}

void SaveThousandsOfPhotos(benchmark::State& state) {
    double block = 0, blockAt = 0, saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TBigSave big = MakeBigSave(int(state.range(0)), QStringLiteral("big-saver"));
        const std::unique_ptr<TMakerWindow> window = WindowWithPhotos(state, big);
        if (!window) break;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        TBlockWatch watch;
        if (!window->SaveSaver()) state.SkipWithError("not saved");
        QCoreApplication::processEvents(); // the saved list's layout and paint
        saved += clock.elapsed();
        block += watch.Longest;
        blockAt += watch.LongestAt;
        LastSaveMs = clock.elapsed();
    }
    const double n = double(state.iterations());
    state.counters["longest_block_ms"] = block / n;
    state.counters["longest_block_at_ms"] = blockAt / n;
    state.counters["save_ms"] = saved / n;
}
BENCHMARK(SaveThousandsOfPhotos)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same window left alone as long as the save took: what the machine's own load costs
// the GUI thread meanwhile.
void IdleWindowWithThousandsOfPhotos(benchmark::State& state) {
    double block = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TBigSave big = MakeBigSave(int(state.range(0)), QStringLiteral("big-idle"));
        const std::unique_ptr<TMakerWindow> window = WindowWithPhotos(state, big);
        if (!window) break;
        state.ResumeTiming();
        TBlockWatch watch;
        QTest::qWait(int(std::max<qint64>(LastSaveMs, 1000)));
        block += watch.Longest;
        window->Document()->New(); // nothing to ask about on closing
    }
    state.counters["longest_block_ms"] = block / double(state.iterations());
}
BENCHMARK(IdleWindowWithThousandsOfPhotos)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void SaveOnTheGuiThread(benchmark::State& state) {
    double block = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TBigSave big = MakeBigSave(int(state.range(0)), QStringLiteral("big-reference"));
        TSaverDocument document;
        QString error;
        if (!document.Open(big.Settings, &error)) state.SkipWithError("not opened");
        document.SetPictures(big.Photos);
        state.ResumeTiming();
        TBlockWatch watch;
        const TWriteRun onThisThread = [](TSaverWrite& w, QString* e) {
            w.Copy = SlowDiskCopy;
            return WriteSaverFolder(w, e);
        };
        if (!document.Save(&error, onThisThread)) state.SkipWithError("not saved");
        QCoreApplication::processEvents(); // the watch's timer, late by the whole save
        block += watch.Longest;
    }
    state.counters["longest_block_ms"] = block / double(state.iterations());
}
BENCHMARK(SaveOnTheGuiThread)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void TransitionGrid(benchmark::State& state) {
    TSaverDocument document;
    double share = 0, fps = 0;
    for (auto _ : state) {
        TEffectGrid grid(&document);
        grid.resize(grid.sizeHint()); // every preview on screen
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid)) state.SkipWithError("no window");
        QTest::qWait(500); // the previews' first frames
        const qint64 framesBefore = grid.FramesDrawn();
        const double cpuBefore = ProcessCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(int(state.range(0)) * 1000);
        const double seconds = wall.nsecsElapsed() / 1e9;
        share += (ProcessCpuSeconds() - cpuBefore) / seconds;
        fps += double(grid.FramesDrawn() - framesBefore) / seconds / 127.0;
    }
    state.counters["cpu_share"] = share / double(state.iterations());
    state.counters["frames_per_preview_s"] = fps / double(state.iterations());
}
BENCHMARK(TransitionGrid)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir photos;
    Photos = &photos;
    // The maker's list of recent savers goes into the run's folder, not the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(photos.filePath(QStringLiteral("config"))));
    // A save places the built saver program, one folder up from this one.
    SetDefaultProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    for (int i = 0; i < kPipelinePictures; ++i)
        MakePhoto(photos.filePath(QStringLiteral("photo-%1.jpg").arg(i)), i);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
