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

class InspectTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;

    // WriteBytes makes missing folders, so a relative path such as "Pics/a.jpg" can be written
    // directly.
    void WriteFile(const QString& relative, const QByteArray& bytes = QByteArray()) {
        WriteBytes(Dir.filePath(relative), bytes);
    }

    // Runs the tool in `workingDir`, the saver folder when none is given.
    QByteArray Inspect(const QStringList& arguments, int* status = nullptr,
                       const QString& workingDir = QString()) const {
        // The tool's config and home both lie in the temporary folder, so the registry file
        // written below is the one it reads.
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), Dir.path());
        const TToolRun run = RunImagesaverTool(QStringLiteral("inspect"), arguments, env,
                                               workingDir.isEmpty() ? Dir.path() : workingDir);
        if (status) *status = run.Status;
        return run.Out.toUtf8();
    }
    // Flattens each dropped entry to "Section|Entry|Reason", so a whole list can be compared in
    // one step.
    static QStringList DroppedOf(const QJsonObject& o) {
        QStringList dropped;
        for (const QJsonValue& d : o[QStringLiteral("DroppedEntries")].toArray())
            dropped << d[QStringLiteral("Section")].toString() + u'|' +
                           d[QStringLiteral("Entry")].toString() + u'|' +
                           d[QStringLiteral("Reason")].toString();
        return dropped;
    }
};

} // namespace

TEST_F(InspectTest, JsonReportsSettingsListsAndDroppedEntries) {
    WriteFile(QStringLiteral("Pics/a.jpg"));
    WriteFile(QStringLiteral("song.mp3"));
    // The registry entry's default value names the folder "tool" here; the test expects
    // BuilderFolder to be that folder with a trailing separator, and samples to be looked for
    // under its "sample" folder.
    WriteFile(QStringLiteral("config/imagesaver/registry.ini"),
              QStringLiteral("[Software\\Quenbry\\OrvelPro]\n@=%1\n")
                  .arg(Dir.filePath(QStringLiteral("tool")))
                  .toUtf8());
    // Each [Pictures] and [Music] entry is written to end up in a different outcome: "Pics\" is a
    // folder, "Pics" without its separator and "lost.jpg" are dropped, an absolute Windows music
    // path is expected to be neither listed nor dropped, and "song.mp3=0" is dropped for its
    // value.
    WriteFile(QStringLiteral("My Show.002"), "[Set]\r\nImageInterval=$A\r\nScrName=Mine\r\n"
                                             "[Caption]\r\nPosition=9\r\n"
                                             "[Transitions]\r\n3=0\r\n"
                                             "[Pictures]\r\nPics\\=1\r\nPics=1\r\nlost.jpg=1\r\n"
                                             "[Music]\r\nC:\\Tunes\\song.mp3=1\r\nsong.mp3=0\r\n");
    // The executable need not exist: a relative path counts from the current folder.
    int status = -1;
    // The test expects this argument to find the saver "My Show" and its settings file "My
    // Show.002" in the working folder.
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
    // The file's "$A" is expected to read as 10, and its Position=9 to come out as 0.
    EXPECT_EQ(o[QStringLiteral("ImageInterval")].toInt(), 10);
    EXPECT_EQ(o[QStringLiteral("Position")].toInt(), 0);
    EXPECT_EQ(o[QStringLiteral("ScrName")].toString(), QStringLiteral("Mine"));
    EXPECT_EQ(o[QStringLiteral("RandomImage")].toBool(false), true);
    // "3=0" in [Transitions] is expected to leave 122 of the 123 default effects enabled, with 2
    // as the first.
    EXPECT_EQ(o[QStringLiteral("EnabledEffects")].toArray().size(), 122);
    EXPECT_EQ(o[QStringLiteral("EnabledEffects")].toArray().first().toInt(), 2);
    // A relative folder counts from the saver folder, wherever the tool runs.
    EXPECT_EQ(o[QStringLiteral("PictureList")].toArray(),
              QJsonArray({folder + QStringLiteral("Pics/a.jpg")}));
    EXPECT_EQ(o[QStringLiteral("MusicList")].toArray(),
              QJsonArray({folder + QStringLiteral("song.mp3")}));
    for (const char* list : {"FlashList", "VideoList", "WebList"})
        EXPECT_TRUE(o[QLatin1String(list)].isArray() && o[QLatin1String(list)].toArray().isEmpty())
            << list;
    const QString sample = Dir.filePath(QStringLiteral("tool/sample/"));
    const QStringList dropped = {
        QStringLiteral("Pictures|Pics|folder written without its final separator: ") + folder +
            QStringLiteral("Pics/"),
        QStringLiteral("Pictures|lost.jpg|not found: ") + folder + QStringLiteral("lost.jpg, ") +
            sample + QStringLiteral("lost.jpg"),
        QStringLiteral("Music|song.mp3|value 0: ") + folder + QStringLiteral("song.mp3")};
    EXPECT_EQ(DroppedOf(o), dropped);
    EXPECT_EQ(o[QStringLiteral("CutOffEntries")].toArray(), QJsonArray());

    // Started from another folder, with a path that names the saver from there.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("elsewhere/Pics")));
    WriteFile(QStringLiteral("elsewhere/Pics/decoy.jpg"));
    // Run from "elsewhere", which has its own Pics/decoy.jpg; the lists must still resolve against
    // the saver folder, so the decoy must not appear.
    const QByteArray outside = Inspect({QStringLiteral("../My~1.scr"), QStringLiteral("--json")},
                                       &status, Dir.filePath(QStringLiteral("elsewhere")));
    ASSERT_EQ(status, 0);
    const QJsonObject there = QJsonDocument::fromJson(outside).object();
    EXPECT_EQ(there[QStringLiteral("PictureList")].toArray(),
              QJsonArray({folder + QStringLiteral("Pics/a.jpg")}))
        << outside.constData();
    EXPECT_EQ(DroppedOf(there), dropped);
}

TEST_F(InspectTest, NamesTheEntriesTheKeyNameBlockCutOff) {
    // 2,000 addresses of 17 bytes each. The 16,384-byte block keeps one byte for its end:
    // 16,383 bytes hold 910 names with their zero bytes (16,380), and the 911th is cut to the
    // 2 bytes that still fit before its own zero byte.
    QByteArray text = "[Pictures]\r\n";
    QStringList all;
    for (int i = 0; i < 2000; ++i) {
        all << QStringLiteral("http://h/%1.jpg").arg(i, 4, 10, QChar(u'0'));
        text += all.last().toUtf8() + "=1\r\n";
    }
    WriteFile(QStringLiteral("Saver.002"), text);
    // With 910 whole names fitting the block, names 910 to 1999 (1090 of them) are the ones cut
    // off.
    const QStringList lost = all.mid(910);
    int status = -1;
    const QByteArray json = Inspect({QStringLiteral("Saver"), QStringLiteral("--json")}, &status);
    ASSERT_EQ(status, 0);
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    ASSERT_FALSE(o.isEmpty()) << json.constData();
    const QJsonArray pictures = o[QStringLiteral("PictureList")].toArray();
    ASSERT_EQ(pictures.size(), 910);
    EXPECT_EQ(pictures.last().toString(), all[909]);
    const QJsonArray cut = o[QStringLiteral("CutOffEntries")].toArray();
    ASSERT_EQ(cut.size(), 1) << json.constData();
    EXPECT_EQ(cut[0][QStringLiteral("Section")].toString(), QStringLiteral("Pictures"));
    // 2000 entries minus the 910 kept give 1090.
    EXPECT_EQ(cut[0][QStringLiteral("Count")].toInt(), 1090);
    EXPECT_EQ(cut[0][QStringLiteral("Entries")].toArray(), QJsonArray::fromStringList(lost));
    const QString folder = Dir.path() + u'/';
    // The 911th name survives only as its first two bytes, "ht", which are then looked up like any
    // other entry, in the saver folder and in the tool's sample folder.
    EXPECT_EQ(DroppedOf(o),
              QStringList(QStringLiteral("Pictures|http://h/0910.jpg|read cut short as \"ht\" by "
                                         "the 16384-byte key-name block; as that: not found: ") +
                          folder + QStringLiteral("ht, ") +
                          o[QStringLiteral("BuilderFolder")].toString() +
                          QStringLiteral("sample/ht")));

    const QString plain = QString::fromUtf8(Inspect({QStringLiteral("Saver")}, &status));
    ASSERT_EQ(status, 0);
    const QString heading =
        QStringLiteral("Entries cut off by the 16384-byte key-name block, [Pictures] (1090):");
    const qsizetype at = plain.indexOf(heading);
    ASSERT_GE(at, 0) << plain.right(2000).toStdString();
    // Takes the 1090 lines after the heading and compares them, trimmed of their indentation, with
    // the lost names in order.
    QStringList listed =
        plain.mid(at + heading.size()).split(u'\n', Qt::SkipEmptyParts).mid(0, lost.size());
    for (QString& line : listed) line = line.trimmed();
    EXPECT_EQ(listed, lost);
}

TEST_F(InspectTest, TextFormAndUsage) {
    // An absolute path to a saver with no settings file: the defaults are expected, ImageInterval
    // 3 and 123 enabled effects.
    const QString text = QString::fromUtf8(Inspect({Dir.filePath(QStringLiteral("Nothing"))}));
    EXPECT_TRUE(text.contains(QStringLiteral("SettingsFileName: ") +
                              Dir.filePath(QStringLiteral("Nothing.002"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ImageInterval = 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("EnabledEffects (123):"))) << text.toStdString();
    int status = -1;
    // No arguments is a usage error, exit status 2.
    Inspect({}, &status);
    EXPECT_EQ(status, 2);
}

// A settings file that is not read says why, in both forms; a readable one says nothing.
TEST_F(InspectTest, SettingsFileThatIsNotReadGivesItsReason) {
    QByteArray big = "[Set]\r\nImageInterval=7\r\n";
    // 16 MiB of ';' after the header puts the file just over the 16 MiB limit.
    big += QByteArray(16 * 1024 * 1024, ';');
    WriteFile(QStringLiteral("Big.002"), big);
    WriteFile(QStringLiteral("Small.002"), "[Set]\r\nImageInterval=7\r\n");
    struct Case {
        const char* saver;
        const char* reason; // empty: none
    };
    for (const Case& c : {Case{"Big", "larger than 16 MiB"}, Case{"Small", ""}}) {
        const QString exe = Dir.filePath(QLatin1String(c.saver));
        const QJsonObject o =
            QJsonDocument::fromJson(Inspect({exe, QStringLiteral("--json")})).object();
        const QString reason = QLatin1String(c.reason);
        const QString problem =
            o[QStringLiteral("SettingsFileProblem")].toString(QStringLiteral("?"));
        EXPECT_TRUE(reason.isEmpty() ? problem.isEmpty() : problem.contains(reason))
            << c.saver << ": " << problem.toStdString();
        // A file that is not read gives the default interval 3; the one read gives its own 7.
        EXPECT_EQ(o[QStringLiteral("ImageInterval")].toInt(), reason.isEmpty() ? 7 : 3) << c.saver;
        const QString text = QString::fromUtf8(Inspect({exe}));
        EXPECT_EQ(text.contains(QStringLiteral("SettingsFileProblem: ")), !reason.isEmpty())
            << text.toStdString();
        // For Small the reason is empty, so this check always holds there; only Big's message is
        // really looked for.
        EXPECT_TRUE(text.contains(reason)) << text.toStdString();
    }
}

TEST_F(InspectTest, OwnOptionsAreShownInTheirSection) {
    struct Case {
        QByteArray file;
        bool exifOrientation, extraFormats;
    };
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
        const qsizetype section = text.indexOf(QStringLiteral("\n[imagesaver]\n"));
        ASSERT_GE(section, 0) << text.toStdString();
        const std::pair<const char*, bool> options[] = {{"ExifOrientation", c.exifOrientation},
                                                        {"ExtraFormats", c.extraFormats}};
        // The section's index points at the newline before "[imagesaver]", so searching from one
        // past it finds the newline ending the heading, where the first key's line must begin.
        qsizetype lineStart = text.indexOf(u'\n', section + 1); // the keys in table order
        for (const auto& [key, value] : options) {
            ASSERT_TRUE(o[QLatin1String(key)].isBool()) << key;
            EXPECT_EQ(o[QLatin1String(key)].toBool(), value) << key;
            const QString line = QStringLiteral("\n  %1 = %2\n")
                                     .arg(QLatin1String(key),
                                          value ? QStringLiteral("true") : QStringLiteral("false"));
            EXPECT_EQ(text.indexOf(line, section), lineStart) << key << text.toStdString();
            // Moves to the newline that ends the line just matched, which is where the next key's
            // line must start, so the keys must stand directly one after another in table order.
            lineStart += line.size() - 1;
        }
    }
}
