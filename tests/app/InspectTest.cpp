// The inspect tool run as a saver author runs it, on a saver folder made here.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder that is at once the saver folder, the tool's working
// folder, its home and its configuration root, so nothing from the user's own setup reaches the
// tool.
class InspectTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;

    // Missing parent folders are made first. Opening write-only empties an existing file, so a
    // later call replaces earlier content, which the option cases rely on. The default is empty
    // bytes because only a file's existence matters for pictures and music.
    void WriteFile(const QString& relative, const QByteArray& bytes = QByteArray()) {
        const QString path = Dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Returns only standard output, as UTF-8 bytes. The tests read the exit status, when asked
    // for, as 0 on success and 2 on a usage error.
    QByteArray Inspect(const QStringList& arguments, int* status = nullptr) const {
        // The configuration paths point into Dir, so the registry.ini a test writes under
        // config/imagesaver is the one the tool reads.
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), Dir.path());
        const TToolRun run =
            RunImagesaverTool(QStringLiteral("inspect"), arguments, env, Dir.path());
        if (status) *status = run.Status;
        return run.Out.toUtf8();
    }
};

} // namespace

TEST_F(InspectTest, JsonReportsSettingsListsAndDroppedEntries) {
    WriteFile(QStringLiteral("Pics/a.jpg"));
    WriteFile(QStringLiteral("song.mp3"));
    // The registry value names Dir/tool without a final slash, and the report's BuilderFolder is
    // expected with one appended.
    WriteFile(QStringLiteral("config/imagesaver/registry.ini"),
              QStringLiteral("[Software\\Quenbry\\OrvelPro]\n@=%1\n")
                  .arg(Dir.filePath(QStringLiteral("tool")))
                  .toUtf8());
    // ImageInterval=$A is read as hexadecimal 10, and the test expects Position=9 to come back as
    // 0. "Pics\" is a folder entry, while "Pics", "lost.jpg" and "song.mp3=0" are each dropped for
    // a different reason.
    WriteFile(QStringLiteral("My Show.002"), "[Set]\r\nImageInterval=$A\r\nScrName=Mine\r\n"
                                             "[Caption]\r\nPosition=9\r\n"
                                             "[Transitions]\r\n3=0\r\n"
                                             "[Pictures]\r\nPics\\=1\r\nPics=1\r\nlost.jpg=1\r\n"
                                             "[Music]\r\nC:\\Tunes\\song.mp3=1\r\nsong.mp3=0\r\n");
    // The executable need not exist: a relative path counts from the current folder.
    int status = -1;
    // The test expects the executable name "My~1.scr" to lead to "My Show.002" in the current
    // folder, as SaverName and SettingsFileName show.
    const QByteArray out = Inspect({QStringLiteral("My~1.scr"), QStringLiteral("--json")}, &status);
    ASSERT_EQ(status, 0);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    ASSERT_FALSE(o.isEmpty()) << out.constData();
    const QString folder = Dir.path() + u'/';
    EXPECT_EQ(o[QStringLiteral("SaverFolder")].toString(), folder);
    EXPECT_EQ(o[QStringLiteral("SaverName")].toString(), QStringLiteral("My Show"));
    EXPECT_EQ(o[QStringLiteral("SettingsFileName")].toString(),
              folder + QStringLiteral("My Show.002"));
    EXPECT_EQ(o[QStringLiteral("BuilderFolder")].toString(), Dir.filePath(QStringLiteral("tool/")));
    EXPECT_EQ(o[QStringLiteral("ImageInterval")].toInt(), 10);
    EXPECT_EQ(o[QStringLiteral("Position")].toInt(), 0);
    EXPECT_EQ(o[QStringLiteral("ScrName")].toString(), QStringLiteral("Mine"));
    EXPECT_EQ(o[QStringLiteral("RandomImage")].toBool(false), true);
    // 3=0 leaves 122 of the 123 effects a missing settings file enables (see TextFormAndUsage),
    // and the first listed is 2.
    EXPECT_EQ(o[QStringLiteral("EnabledEffects")].toArray().size(), 122);
    EXPECT_EQ(o[QStringLiteral("EnabledEffects")].toArray().first().toInt(), 2);
    // A relative folder counts from the current folder (the tool runs in the saver folder).
    EXPECT_EQ(o[QStringLiteral("PictureList")].toArray(),
              QJsonArray({QStringLiteral("Pics/a.jpg")}));
    // The Windows path C:\Tunes\song.mp3 is expected to resolve to the saver folder's song.mp3,
    // given as an absolute path.
    EXPECT_EQ(o[QStringLiteral("MusicList")].toArray(),
              QJsonArray({folder + QStringLiteral("song.mp3")}));
    for (const char* list : {"FlashList", "VideoList", "WebList"})
        EXPECT_TRUE(o[QLatin1String(list)].isArray() && o[QLatin1String(list)].toArray().isEmpty())
            << list;
    QStringList dropped;
    // Each dropped entry is flattened to "Section|Entry|Reason", so the whole list, in file order,
    // is checked at once.
    for (const QJsonValue& d : o[QStringLiteral("DroppedEntries")].toArray())
        dropped << d[QStringLiteral("Section")].toString() + u'|' +
                       d[QStringLiteral("Entry")].toString() + u'|' +
                       d[QStringLiteral("Reason")].toString();
    EXPECT_EQ(
        dropped,
        QStringList({QStringLiteral("Pictures|Pics|folder written without its final separator"),
                     QStringLiteral("Pictures|lost.jpg|not found"),
                     QStringLiteral("Music|song.mp3|value 0")}));
}

TEST_F(InspectTest, TextFormAndUsage) {
    // No Nothing.002 exists, yet the text form names the file it would use and shows defaults:
    // interval 3 and 123 effects.
    const QString text = QString::fromUtf8(Inspect({Dir.filePath(QStringLiteral("Nothing"))}));
    EXPECT_TRUE(text.contains(QStringLiteral("SettingsFileName: ") +
                              Dir.filePath(QStringLiteral("Nothing.002"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ImageInterval = 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("EnabledEffects (123):"))) << text.toStdString();
    int status = -1;
    // Giving no arguments at all is a usage error.
    Inspect({}, &status);
    EXPECT_EQ(status, 2);
}

TEST_F(InspectTest, OwnOptionsAreShownInTheirSection) {
    struct Case {
        QByteArray file;
        bool exifOrientation, extraFormats;
    };
    // A file without an [imagesaver] section yields ExifOrientation on and ExtraFormats off, and
    // each later case changes one of the two.
    const Case cases[] = {
        {"[Set]\r\nImageInterval=4\r\n", true, false},
        {"[imagesaver]\r\nExifOrientation=0\r\n", false, false},
        {"[imagesaver]\r\nExtraFormats=1\r\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.constData());
        WriteFile(QStringLiteral("Show.002"), c.file);
        const QJsonObject o =
            QJsonDocument::fromJson(Inspect({QStringLiteral("Show"), QStringLiteral("--json")}))
                .object();
        const QString text = QString::fromUtf8(Inspect({QStringLiteral("Show")}));
        // The text form shows this section header even when the settings file has none.
        const qsizetype section = text.indexOf(QStringLiteral("\n[imagesaver]\n"));
        ASSERT_GE(section, 0) << text.toStdString();
        const std::pair<const char*, bool> options[] = {{"ExifOrientation", c.exifOrientation},
                                                        {"ExtraFormats", c.extraFormats}};
        // Starts at the newline ending the header. Each expected line begins with the previous
        // line's final newline, so the keys must follow the header directly and in this order.
        qsizetype lineStart = text.indexOf(u'\n', section + 1); // the keys in table order
        for (const auto& [key, value] : options) {
            ASSERT_TRUE(o[QLatin1String(key)].isBool()) << key;
            EXPECT_EQ(o[QLatin1String(key)].toBool(), value) << key;
            const QString line = QStringLiteral("\n  %1 = %2\n")
                                     .arg(QLatin1String(key),
                                          value ? QStringLiteral("true") : QStringLiteral("false"));
            EXPECT_EQ(text.indexOf(line, section), lineStart) << key << text.toStdString();
            // Moves to this line's final newline, which is the next line's first: "\n
            // ExifOrientation = true\n" has 26 characters, so the step is 25.
            lineStart += line.size() - 1;
        }
    }
}
