// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <future>
#include <map>

// The folder with the checked-in fixtures (tests/data).
inline QString TestDataDir() {
    return QStringLiteral(IMAGESAVER_TEST_DATA);
}
// The build folder (executables, libmpegdll.so).
inline QString BuildDir() {
    return QStringLiteral(IMAGESAVER_BUILD_DIR);
}

// A display number with no X server behind it (no socket of that number exists); empty when
// none is free.
QString SilentXDisplay();

// The one QApplication of a test program (offscreen unless QT_QPA_PLATFORM says otherwise):
// the running one when the program made its own, else made on first use.
class QApplication;
QApplication& TestApplication();

// What a run of a program gave: its exit status (-1 when it crashed, did not start or did not
// end in time) and what it printed.
struct TToolRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// Runs `imagesaver-tool COMMAND ARGS...` from the build folder with no display (the tool needs
// none), the variables of `extra` set on top of this process's environment.
TToolRun RunImagesaverTool(const QString& command, const QStringList& args,
                           const QProcessEnvironment& extra = {}, const QString& workingDir = {},
                           int timeoutMs = 120000);

// A file's bytes, empty when it cannot be read. Writing makes the file's folder when it is
// missing, and fails the calling test when it can't write.
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// A HEIC (`ending` "heic" or "heif": heif-enc, HEVC inside) or AVIF ("avif": avifenc) made by
// the encoders of libheif and libavif from `source`, the bytes of a JPEG or PNG picture
// (`sourceEnding` "jpg" or "png"). Nearly lossless; what each encoder does with an EXIF block
// of the source is its own (the tests that depend on it say so); `options` go to the encoder
// too. Empty, and the calling test failed, when the encoder fails.
QByteArray PhotoEncoded(const QByteArray& source, const char* sourceEnding, const char* ending,
                        const QStringList& options = {});

// Bytes of heap that this process's allocations hold now (the sanitizer's allocator's count in
// the sanitizer build, glibc's otherwise): what a loop that should keep nothing may compare.
size_t HeapBytesInUse();
// Every folder and file under `root` (hidden ones too), by relative path: a folder as
// "<folder>", a file as its bytes.
std::map<QString, QByteArray> FolderTree(const QString& root);

// Sets (or, with a null value, unsets) an environment variable for the life of the object.
class TEnv {
public:
    TEnv(const char* name, const QByteArray& value);
    ~TEnv();
    TEnv(const TEnv&) = delete;
    TEnv& operator=(const TEnv&) = delete;

private:
    const char* FName;
    QByteArray FOld;
};

// The text as UTF-16 with its byte order mark, code unit by code unit (lone surrogates too).
QByteArray Utf16WithBom(QStringView text, bool bigEndian);

// Opens the write end of a FIFO without waiting, so that a reader waiting for a writer goes on.
void FreeFifoReaders(const QString& fifo);

// True when the work ends within a minute. Otherwise frees whoever waits on the FIFO until it
// ends (so that the test can go on) and returns false.
template <typename T> bool EndsWithoutFifoWriter(std::future<T>& work, const QString& fifo) {
    if (work.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return true;
    for (int i = 0; i < 100; ++i) {
        FreeFifoReaders(fifo);
        if (work.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) break;
    }
    return false;
}
