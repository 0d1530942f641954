/*
 * Shared helpers of the tests: the one QApplication, runs of imagesaver-tool, snapshots of
 * folders, reading and writing files under gtest assertions, encoding pictures with avifenc or
 * heif-enc, the heap in use, scoped environment variables, UTF-16 text with a byte order mark, and
 * a free X display number. Each function stands alone, apart from ReadBytes and WriteBytes, which
 * the others use.
 */
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's own count (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

QApplication& TestApplication() {
    // A program whose own environment made the application already shares it: Qt keeps one
    // application's state per process, and a second would be set up over the first's.
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return *running;
    // argc and argv are static because QApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "imagesaver-test";
    static char* argv[] = {name, nullptr};
    // offscreen unless the caller chose a platform, so the tests need no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created once and never deleted, so it outlives every test.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TToolRun RunImagesaverTool(const QString& command, const QStringList& args,
                           const QProcessEnvironment& extra, const QString& workingDir,
                           int timeoutMs) {
    // DISPLAY is removed and offscreen forced, then extra is applied last, so a caller can still
    // override either.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(extra);
    QProcess tool;
    tool.setProcessEnvironment(env);
    if (!workingDir.isEmpty()) tool.setWorkingDirectory(workingDir);
    tool.start(BuildDir() + QStringLiteral("/imagesaver-tool"), QStringList{command} + args);
    TToolRun run;
    // On a timeout the tool is killed and run comes back without Out, Err or Status filled in.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return run;
    }
    run.Out = QString::fromUtf8(tool.readAllStandardOutput());
    run.Err = QString::fromUtf8(tool.readAllStandardError());
    // A crash leaves Status at its default; only a normal exit records the exit code.
    if (tool.exitStatus() == QProcess::NormalExit) run.Status = tool.exitCode();
    return run;
}

// Maps each path relative to root, hidden ones included, to the file's bytes or "<folder>" for a
// directory; std::map keeps the paths sorted, so two trees compare equal with ==.
std::map<QString, QByteArray> FolderTree(const QString& root) {
    std::map<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        tree[QDir(root).relativeFilePath(info.filePath())] =
            info.isDir() ? QByteArray("<folder>") : ReadBytes(info.filePath());
    }
    return tree;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_* returns only from this function, not from the calling test, so a failure marks the test
// as failed while the caller goes on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray PhotoEncoded(const QByteArray& source, const char* sourceEnding, const char* ending,
                        const QStringList& options) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.") + QLatin1String(sourceEnding));
    const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(ending));
    WriteBytes(in, source);
    // Every ending other than avif uses heif-enc.
    const bool avif = qstrcmp(ending, "avif") == 0;
    QProcess encoder;
    // The fastest settings of each encoder: the pictures are small and drawn in flat colours.
    if (avif)
        encoder.start(QStringLiteral("avifenc"),
                      QStringList{QStringLiteral("--speed"), QStringLiteral("10"),
                                  QStringLiteral("--min"), QStringLiteral("0"),
                                  QStringLiteral("--max"), QStringLiteral("4")} +
                          options + QStringList{in, out});
    else
        encoder.start(QStringLiteral("heif-enc"),
                      QStringList{QStringLiteral("-q"), QStringLiteral("95"), QStringLiteral("-p"),
                                  QStringLiteral("preset=ultrafast")} +
                          options + QStringList{in, QStringLiteral("-o"), out});
    // An encoder that times out or fails marks the test as failed; the answer is then whatever
    // output file exists, or an empty array.
    const bool finished = encoder.waitForFinished(120000);
    EXPECT_TRUE(finished && encoder.exitCode() == 0)
        << (avif ? "avifenc: " : "heif-enc: ") << encoder.readAllStandardError().constData();
    return ReadBytes(out);
}

size_t HeapBytesInUse() {
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    // mallinfo2 reports size_t fields, unlike mallinfo's int fields, so large heaps do not wrap
    // around.
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd; // small chunks in use, and chunks mapped on their own
#endif
}

// A null value unsets the variable; FOld keeps the old value, null when it was unset, so the
// destructor restores either state.
TEnv::TEnv(const char* name, const QByteArray& value) : FName(name), FOld(qgetenv(name)) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

TEnv::~TEnv() {
    if (FOld.isNull())
        qunsetenv(FName);
    else
        qputenv(FName, FOld);
}

// Writes each UTF-16 code unit as two bytes after the byte order mark: "A" gives FE FF 00 41
// big-endian and FF FE 41 00 little-endian. Characters outside the BMP are surrogate pairs in
// QString, so they are written as two units.
QByteArray Utf16WithBom(QStringView text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

void FreeFifoReaders(const QString& fifo) {
    // Opening the write end without blocking lets a reader that waits in open of the fifo go on;
    // the open fails when no reader has the fifo open, and then nothing is done.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

// The first display from :4000 to :4099 whose X socket file is missing, or an empty string when
// every one of them is taken.
QString SilentXDisplay() {
    for (int n = 4000; n < 4100; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return QStringLiteral(":%1").arg(n);
    return {};
}
