// The settings file: LoadSettings of files with many media entries (its time must grow with
// the file, not with its square), ReadSection of a long section (the same), and WriteSettings of
// every key against one key's write (one sync for the whole batch). The saver folders are made
// under the current folder, not in /tmp: a tmpfs there would make every sync free and hide what the
// batch saves.
#include "platform/ProfileFile.h"
#include "settings/MediaLists.h"
#include "settings/SaverSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 1600;

QTemporaryDir SaverDir() {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/settings-bench-XXXXXX"));
    if (!dir.isValid()) std::abort();
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    SetExecutablePath(dir.filePath(QStringLiteral("Saver")));
    return dir;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

// A settings file with `sections` media sections of kEntries entries each; every entry is a
// file of the saver folder (a web entry an address), so every entry is kept. The names are
// short enough for the 16 KB key-name block to hold them all.
void MakeSaver(const QTemporaryDir& dir, int sections) {
    struct Section {
        const char* Name;
        const char* Pattern; // %1: the entry's number
    };
    const Section all[] = {{"Pictures", "p%1.jpg"},
                           {"Music", "m%1.mp3"},
                           {"Flash", "f%1.swf"},
                           {"Video", "v%1.avi"},
                           {"Web", "w://%1"}};
    QByteArray file = "[Set]\r\nImageInterval=5\r\nEffectSpeed=2\r\n";
    for (int s = 0; s < sections; ++s) {
        file += QByteArray("\r\n[") + all[s].Name + "]\r\n";
        for (int i = 0; i < kEntries; ++i) {
            const QString name =
                QString::fromLatin1(all[s].Pattern).arg(i, 4, 10, QLatin1Char('0'));
            file += name.toLatin1() + "=1\r\n";
            if (!name.contains(u':')) WriteBytes(dir.filePath(name), QByteArray());
        }
    }
    WriteBytes(dir.filePath(QStringLiteral("Saver.002")), file);
}

void LoadSettingsOfMediaSections(benchmark::State& state) {
    const QTemporaryDir dir = SaverDir();
    MakeSaver(dir, int(state.range(0)));
    for (auto _ : state) LoadSettings();
    const qsizetype entries = Settings.PictureList.size() + Settings.MusicList.size() +
                              Settings.FlashList.size() + Settings.VideoList.size() +
                              Settings.WebList.size();
    if (entries != state.range(0) * kEntries) {
        const QString why = DroppedMediaEntries.isEmpty()
                                ? QStringLiteral("entries were lost")
                                : DroppedMediaEntries.first().Entry + QStringLiteral(": ") +
                                      DroppedMediaEntries.first().Reason;
        state.SkipWithError(why.toUtf8().constData());
    }
    state.counters["entries"] = double(entries);
    state.counters["file_kb"] = double(QFileInfo(SettingsFileName).size()) / 1024;
}
BENCHMARK(LoadSettingsOfMediaSections)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Two records that differ in every key written back, so that each write changes its key.
TSaverSetting Changed(const TSaverSetting& s) {
    TSaverSetting c = s;
    struct Changer {
        TSaverSetting& c;
        void operator()(bool TSaverSetting::*f) const { c.*f = !(c.*f); }
        void operator()(int32_t TSaverSetting::*f) const { c.*f += 1; }
        void operator()(TColor TSaverSetting::*f) const { c.*f ^= 1; }
        void operator()(QString TSaverSetting::*f) const { c.*f += u'x'; }
        void operator()(TCaptionPosition TSaverSetting::*f) const {
            c.*f = c.*f == cpAtXY ? cpNone : cpAtXY;
        }
    };
    for (const TSettingKey& key : SettingKeys()) std::visit(Changer{c}, key.Field);
    return c;
}

void PrepareWrite(const QTemporaryDir& dir) {
    MakeSaver(dir, 1);
    LoadSettings();
    WriteSettings(); // every key present, as the building tool leaves the file
}

// The dialog's OK: every key written back, each one changed.
void WriteSettingsOfEveryKey(benchmark::State& state) {
    const QTemporaryDir dir = SaverDir();
    PrepareWrite(dir);
    const TSaverSetting records[2] = {Settings, Changed(Settings)};
    int64_t n = 0;
    for (auto _ : state) {
        Settings = records[++n % 2];
        WriteSettings();
    }
    state.counters["keys"] =
        double(std::count_if(SettingKeys().begin(), SettingKeys().end(),
                             [](const TSettingKey& k) { return k.WrittenBack; }));
}
BENCHMARK(WriteSettingsOfEveryKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key written alone, changed each time: a durable write.
void WriteOneKey(benchmark::State& state) {
    const QTemporaryDir dir = SaverDir();
    PrepareWrite(dir);
    int32_t n = 0;
    for (auto _ : state)
        if (!SettingsIni.WriteInteger(QStringLiteral("Set"), QStringLiteral("ImageInterval"),
                                      4 + ++n % 2))
            state.SkipWithError("write failed");
}
BENCHMARK(WriteOneKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// ReadSection of a section of n lines that are no keys (comments), behind one key and before
// a last section: the scan to the section's end must run once per call, not once per line.
void ReadSectionOfCommentLines(benchmark::State& state) {
    const QTemporaryDir dir = SaverDir();
    QByteArray file = "[S]\r\nkey=1\r\n";
    for (int64_t i = 0; i < state.range(0); ++i) file += ";comment\r\n";
    file += "[T]\r\nother=2\r\n";
    const QString path = dir.filePath(QStringLiteral("comments.ini"));
    WriteBytes(path, file);
    const TProfileFile ini(path);
    const TProfileBatch batch(ini); // one parse: the figures are the section scan alone
    for (auto _ : state)
        if (ini.ReadSection(QStringLiteral("S")).size() != 1) state.SkipWithError("key lost");
    state.counters["ns_per_line"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(ReadSectionOfCommentLines)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
