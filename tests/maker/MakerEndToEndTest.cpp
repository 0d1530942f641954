/*
 * Checks one saver from making to reading back: the maker window is given three demo pictures and
 * a test MP3, one picture is moved, and the document is saved into a temporary folder. The
 * external imagesaver tool's "inspect --json" then reads the saved saver, and its picture and
 * music lists are compared with the expected copies and with the document's own resolved pictures.
 */
#include "maker/MakerPages.h"
#include "maker/MakerWindow.h"
#include "maker/SaverFolderWriter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Collects each element of a JSON array as text; a value that is not an array yields an empty
// list.
QStringList Strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray()) list << v.toString();
    return list;
}

// A saver made in the window from three pictures and an MP3, saved, and read back by the
// tool that reads a saver folder as the saver does.
TEST(MakerEndToEndTest, SavedSaverListsWhatTheMakerShows) {
    TestApplication();
    SetDefaultProgramFolder(BuildDir());
    QTemporaryDir dir;
    const QString demo = QDir(TestDataDir()).filePath(QStringLiteral("../../samples/demo/"));
    const QStringList pictures{demo + QStringLiteral("07-dusk.jpg"),
                               demo + QStringLiteral("03-dunes.gif"),
                               demo + QStringLiteral("05-night.bmp")};
    TMakerWindow window;
    window.PicturesPage()->Model()->AddPaths(pictures);
    // Moving row 2 (05-night.bmp) to row 0 gives the order night, dusk, dunes, which the saved
    // PictureList must keep.
    window.PicturesPage()->Model()->MoveRows({2}, 0);
    window.MusicPage()->Model()->AddPaths({TestDataDir() + QStringLiteral("/tone-1s.mp3")});
    ASSERT_TRUE(window.isWindowModified());
    QString error;
    const QString folder = dir.filePath(QStringLiteral("Evening"));
    ASSERT_TRUE(window.Document()->SaveAs(folder, QStringLiteral("Evening"), &error))
        << error.toStdString();

    // The saved saver is the file named "Evening" inside the folder named "Evening"; the tool's
    // stderr is printed if it fails.
    const TToolRun run = RunImagesaverTool(
        QStringLiteral("inspect"), {folder + QStringLiteral("/Evening"), QStringLiteral("--json")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QJsonObject saved = QJsonDocument::fromJson(run.Out.toUtf8()).object();
    // Saving copies the pictures into the folder's "pictures" subfolder, so the lists name the
    // copies, not the demo files.
    const QString copies = folder + QStringLiteral("/pictures/");
    EXPECT_EQ(Strings(saved[QStringLiteral("PictureList")]),
              (QStringList{copies + QStringLiteral("05-night.bmp"),
                           copies + QStringLiteral("07-dusk.jpg"),
                           copies + QStringLiteral("03-dunes.gif")}));
    EXPECT_EQ(Strings(saved[QStringLiteral("MusicList")]),
              QStringList{folder + QStringLiteral("/music/tone-1s.mp3")});
    EXPECT_TRUE(saved[QStringLiteral("DroppedEntries")].toArray().isEmpty());
    // The document resolves its pictures to the same copied paths the tool reads back.
    EXPECT_EQ(window.Document()->ResolvedPictures(), Strings(saved[QStringLiteral("PictureList")]));
}

} // namespace
