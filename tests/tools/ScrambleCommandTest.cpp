// imagesaver-tool scramble, run as the real program.
#include "show/Descrambler.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Only the exit status is returned; stderr is copied out only when err is non-null.
int RunScramble(const QStringList& args, QString* err = nullptr) {
    const TToolRun run = RunImagesaverTool(QStringLiteral("scramble"), args);
    if (err) *err = run.Err;
    return run.Status;
}

TEST(ScrambleCommand, WritesTheMaskedCopyAndUndoesItTheSameWay) {
    QTemporaryDir dir;
    QByteArray plain;
    // Builds 4096 bytes of i mod 251, so every byte value from 0 to 250 occurs and the pattern
    // does not repeat on a power-of-two boundary.
    for (int i = 0; i < 4096; ++i) plain.append(char(i % 251));
    QFile in(dir.filePath("Beach.JPG"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(plain);
    in.close();
    ASSERT_EQ(RunScramble({dir.filePath("Beach.JPG"), dir.filePath("s.JPG")}), 0);
    const QByteArray scrambled = ReadBytes(dir.filePath("s.JPG"));
    ASSERT_EQ(scrambled.size(), plain.size());
    // Each byte must equal the input byte XOR ScrambleMask, so the copy has the same length and
    // every byte is masked, none skipped.
    for (int i = 0; i < plain.size(); ++i)
        ASSERT_EQ(uint8_t(scrambled[i]), uint8_t(plain[i] ^ char(ScrambleMask))) << i;
    // Scrambling the scrambled copy must give back the input, because XOR with the same mask
    // undoes itself.
    ASSERT_EQ(RunScramble({dir.filePath("s.JPG"), dir.filePath("back.JPG")}), 0);
    EXPECT_EQ(ReadBytes(dir.filePath("back.JPG")), plain);
}

TEST(ScrambleCommand, RefusesBadArgumentsWithAClearError) {
    QTemporaryDir dir;
    QFile in(dir.filePath("a.bmp"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("BM");
    in.close();
    // A FIFO with no writer: read without waiting, it is no file to scramble.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.bmp")).constData(), 0600), 0);
    struct Row {
        QStringList args;
        int status;
        const char* says;
    };
    // A missing input, a FIFO and an output inside a folder that does not exist each exit with 1.
    // The same path given twice, or a lone argument, are usage errors that exit with 2.
    const Row rows[] = {
        {{dir.filePath("missing.bmp"), dir.filePath("out.bmp")}, 1, "Cannot read"},
        {{dir.filePath("fifo.bmp"), dir.filePath("out.bmp")}, 1, "Cannot read"},
        {{dir.filePath("a.bmp"), dir.filePath("no/folder/out.bmp")}, 1, "Cannot write"},
        {{dir.filePath("a.bmp"), dir.filePath("a.bmp")}, 2, "different files"},
        {{dir.filePath("a.bmp")}, 2, "usage"},
    };
    for (const Row& row : rows) {
        QString err;
        EXPECT_EQ(RunScramble(row.args, &err), row.status) << row.says;
        EXPECT_TRUE(err.contains(row.says)) << err.toStdString();
    }
    // Checked after all rows, including the row that names a.bmp as both input and output.
    EXPECT_EQ(ReadBytes(dir.filePath("a.bmp")), QByteArray("BM")) << "IN is never overwritten";
}

} // namespace
