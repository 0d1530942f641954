/*
 * Wraps the mpegdll library, which is loaded at run time. LoadDecoder loads it, resolves its 19
 * entry points into Fn, calls init and builds the position timer. Open, Play, Pause, Stop, Restart
 * and Close forward to the library and then call Check, which turns the library's error code into
 * a TMPEGError. The flags Opened, Playing, Paused and FPlayedXTimes mirror the library's mode, and
 * the EndedFlag byte is written by the library's playing thread and read atomically here. The
 * timer polls the position and reports the end; the static Stream* functions pass the library's
 * stream callbacks on to the component's handlers.
 */
#include "music/MPEGPlay.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <array>
#include <atomic>

// Indexed by the library's error code, except that slot 0 is the "not loaded" message, because
// Raise(0) is used for load and lookup failures.
const char* const ErrorMessages[6] = {
    "MPEG library not loaded", "Internal decoder error",       "Incorrect mode",
    "Input stream error",      "Input stream is non-seekable", "Output device failure",
};

namespace {

constexpr const char* CantLoadMessage = "Can't load MPEG library";
constexpr const char* NoStreamMessage = "Can't play non-specified stream";
constexpr const char* LibraryFile = "libmpegdll.so";
constexpr const char* LibraryBareName = "mpegdll";

// PriorityValue for each TPlayPriority: Windows thread priority numbers.
constexpr std::array<int32_t, 7> PriorityValues = {-15, -2, -1, 0, 1, 2, 15};

[[noreturn]] void Raise(int32_t code) {
    // A code outside 0..5 gets message 1 but keeps its own value in ErrorCode; for example, code 7
    // gives "Internal decoder error" with ErrorCode 7.
    const int index = code >= 0 && code <= 5 ? code : 1;
    throw TMPEGError(QString::fromLatin1(ErrorMessages[index]), static_cast<uint8_t>(code));
}

} // namespace

TMPEGError::TMPEGError(const QString& Message, uint8_t Code)
    : std::runtime_error(Message.toStdString()), ErrorCode(Code) {}

TMPEGPlayer::TMPEGPlayer(QObject* Owner) : QObject(Owner) {}

TMPEGPlayer::~TMPEGPlayer() {
    if (PositionTimer) PositionTimer->stop();
    if (DecoderHandle && Opened) {
        Fn.Close();
        // The error is read but not raised, since a destructor must not throw.
        Fn.LastError();
    }
}

// An empty path gives the bare name "mpegdll". Otherwise backslashes become slashes and a
// separator is added: "C:\libs" gives "C:/libs/libmpegdll.so", and "C:" gives "C:libmpegdll.so".
QString TMPEGPlayer::LibraryPath(const QString& PathToDLL) {
    if (PathToDLL.isEmpty()) return QString::fromLatin1(LibraryBareName);
    QString path = PathToDLL;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A path ending in a colon (a bare drive on Windows) takes the file name directly.
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char(':')))
        path += QLatin1Char('/');
    return path + QLatin1String(LibraryFile);
}

void TMPEGPlayer::LoadDecoder() {
    // The bare name is looked for beside the executable first, as Windows does, then in
    // the system's library search path.
    QString path = LibraryPath(FPathToDLL);
    if (FPathToDLL.isEmpty() && QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + "/" + LibraryFile;
        if (QFileInfo::exists(beside)) path = beside;
    }
    Library.setFileName(path);
    if (!Library.load()) throw TMPEGError(QString::fromLatin1(CantLoadMessage), 0);

    // The slots follow the order of MpegDllExports, and the casts below rely on those indices. The
    // first name that fails to resolve unloads the library and raises code 0.
    std::array<QFunctionPointer, 19> f{};
    for (size_t i = 0; i < f.size(); ++i) {
        f[i] = Library.resolve(MpegDllExports[i]);
        if (!f[i]) {
            Library.unload();
            DecoderHandle = false;
            Raise(0);
        }
    }
    Fn.init = reinterpret_cast<TMpegInit>(f[0]);
    Fn.deinit = reinterpret_cast<TMpegDeinit>(f[1]);
    Fn.Open = reinterpret_cast<TMpegOpen>(f[2]);
    Fn.Pause = reinterpret_cast<TMpegPause>(f[3]);
    Fn.Restart = reinterpret_cast<TMpegRestart>(f[4]);
    Fn.Stop = reinterpret_cast<TMpegStop>(f[5]);
    Fn.SetPriority = reinterpret_cast<TMpegSetPriority>(f[6]);
    Fn.SetOutputDevice = reinterpret_cast<TMpegSetOutputDevice>(f[7]);
    Fn.Play = reinterpret_cast<TMpegPlay>(f[8]);
    Fn.Close = reinterpret_cast<TMpegClose>(f[9]);
    Fn.GetFrequency = reinterpret_cast<TMpegGetInt>(f[10]);
    Fn.GetBitrate = reinterpret_cast<TMpegGetInt>(f[11]);
    Fn.GetLayer = reinterpret_cast<TMpegGetInt>(f[12]);
    Fn.GetPlayerMode = reinterpret_cast<TMpegGetInt>(f[13]);
    Fn.GetCurrentPos = reinterpret_cast<TMpegGetInt>(f[14]);
    Fn.GetLength = reinterpret_cast<TMpegGetInt>(f[15]);
    Fn.ResetPlayerMode = reinterpret_cast<TMpegResetPlayerMode>(f[16]);
    Fn.Seek = reinterpret_cast<TMpegSeek>(f[17]);
    Fn.LastError = reinterpret_cast<TMpegLastError>(f[18]);

    // Only the low byte of init's result counts. On failure DecoderHandle stays false, so every
    // later call fails in RequireLoaded even though the library is loaded.
    if ((Fn.init() & 0xFF) == 0) {
        FLastErrorCode = Fn.LastError();
        DecoderHandle = false; // the library stays loaded
        Raise(FLastErrorCode > 0 ? FLastErrorCode : 0);
    }
    DecoderHandle = true;

    // A reload replaces the old timer. Its interval is 0 when the timer is disabled, and
    // StartTimer never starts a timer with interval 0.
    delete PositionTimer;
    PositionTimer = new QTimer(this);
    PositionTimer->setInterval(FUseTimer ? FTimerFreq : 0);
    connect(PositionTimer, &QTimer::timeout, this, [this] {
        // An error here cannot travel through the event loop: it ends the polling.
        try {
            TimerTick(this);
        } catch (...) {
            PositionTimer->stop();
        }
    });
    StreamLength = 0;
}

void TMPEGPlayer::RequireLoaded() const {
    if (!DecoderHandle) Raise(0);
}

// The library resets its code to 0 at each call, so a positive value here is the failure of the
// call just made.
void TMPEGPlayer::Check() {
    FLastErrorCode = Fn.LastError();
    if (FLastErrorCode > 0) Raise(FLastErrorCode);
}

void TMPEGPlayer::Open() {
    RequireLoaded();
    if (Opened) Close();
    // Cleared before the library's Open so that a failing Open leaves the component closed.
    Opened = false;
    if (FFromStream) {
        // The component itself is the Context, which is how the static Stream* functions find it
        // again.
        Fn.Open(nullptr, 1, StreamOpen, StreamClose, StreamRestart, StreamRead, StreamSeek,
                StreamSize, this);
    } else {
        if (FStreamName.isEmpty())
            throw TMPEGError(QString::fromLatin1(NoStreamMessage), MpegErrorNoStream);
        // The whole name is passed: a name cut to a fixed buffer could open another file.
        const QByteArray name = QFile::encodeName(FStreamName);
        Fn.Open(name.constData(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    Check();
    Opened = true;
    // 1 means opened but not yet played; Play uses a count above 1 to choose Restart.
    FPlayedXTimes = 1;
    StreamLength = GetLength();
    if (FAutoPlay) Play();
}

void TMPEGPlayer::Play() {
    RequireLoaded();
    // A paused player continues from where it stopped; it does not start over.
    if (Paused) {
        Pause(false);
        return;
    }
    if (Playing) return;
    if (!Opened) {
        Open();
        if (Playing) return; // AutoPlay started it: a second start would restart it at once
    }
    // Restart reuses the library's last StartPos, EndPos, output and EndedFlag. Because of that,
    // FStartPos, FEndPos and the output device are handed over only on the first Play after Open.
    if (FPlayedXTimes > 1) {
        Restart();
        return;
    }
    Fn.SetPriority(PriorityValue);
    Check();
    const QByteArray out = QFile::encodeName(FOutFilename);
    Fn.SetOutputDevice(DeviceCode, out.constData());
    Check();
    // The library keeps this address and writes to it from its playing thread, so EndedFlag must
    // stay a member of the component and not be moved.
    const int32_t result = Fn.Play(FStartPos, FEndPos, &EndedFlag);
    FLastErrorCode = Fn.LastError();
    if (FLastErrorCode > 0 || result != 0) Raise(FLastErrorCode > 0 ? FLastErrorCode : 0);
    Playing = true;
    ++FPlayedXTimes;
    StartTimer();
}

void TMPEGPlayer::StartTimer() {
    if (FUseTimer && PositionTimer && PositionTimer->interval() != 0) {
        PositionTimer->start();
        // The immediate tick reports the position without waiting for a full interval.
        TimerTick(this);
    }
}

bool TMPEGPlayer::Ended() const {
    // Read through atomic_ref because the library's playing thread stores this byte.
    return std::atomic_ref<const uint8_t>(EndedFlag).load() != 0;
}

void TMPEGPlayer::Pause(bool Value) {
    RequireLoaded();
    // When nothing is playing, or play has ended, a request to continue is ignored silently and a
    // request to pause raises "incorrect mode".
    if (!Playing || Ended()) {
        Paused = false;
        if (Value) Raise(mpegIncorrectMode);
        return;
    }
    // The library's argument means "continue", so it is the inverse of Value.
    Fn.Pause(Value ? 0 : 1);
    Check();
    Paused = Value;
}

void TMPEGPlayer::Stop() {
    // Checked before RequireLoaded, so an unloaded player that is not playing reports code 2
    // rather than 0.
    if (!Playing || Ended()) Raise(mpegIncorrectMode);
    RequireLoaded();
    Fn.Stop();
    Check();
    Playing = false;
    Paused = false;
}

void TMPEGPlayer::Restart() {
    RequireLoaded();
    if (!Opened) Raise(mpegIncorrectMode);
    // Cleared before the library starts again so that the timer does not see the previous end at
    // once.
    std::atomic_ref<uint8_t>(EndedFlag).store(0);
    Fn.Restart();
    Check();
    Playing = true;
    ++FPlayedXTimes;
    StartTimer();
}

void TMPEGPlayer::Close() {
    RequireLoaded();
    // The flags are cleared before the library call, so the component counts as closed even if
    // Close fails.
    Opened = Paused = Playing = false;
    FPlayedXTimes = 0;
    Fn.Close();
    Check();
}

int32_t TMPEGPlayer::GetPlayerMode() {
    RequireLoaded();
    const int32_t mode = Fn.GetPlayerMode();
    Check();
    return mode;
}

int32_t TMPEGPlayer::GetCurrentPos() {
    RequireLoaded();
    const int32_t pos = Fn.GetCurrentPos();
    Check();
    return pos;
}

int32_t TMPEGPlayer::GetLength() {
    RequireLoaded();
    const int32_t length = Fn.GetLength();
    Check();
    return length;
}

void TMPEGPlayer::TimerTick(QObject*) {
    if (!Opened || !Playing) {
        if (PositionTimer) PositionTimer->stop();
        return;
    }
    int32_t pos = GetCurrentPos();
    // A position beyond the known length is reported as 0. For a non-seekable stream the length is
    // 0, so every position, for example 1500, is reported as 0.
    if (pos > StreamLength) pos = 0;
    if (OnPosUpdate) OnPosUpdate(pos, StreamLength);
    // The flag is cleared only when OnPlayEnd is set. Without a handler, Ended stays true, and
    // Pause and Stop keep raising until Restart clears it.
    if (Ended()) {
        if (PositionTimer) PositionTimer->stop();
        Playing = false;
        if (OnPlayEnd) {
            std::atomic_ref<uint8_t>(EndedFlag).store(0);
            OnPlayEnd(this);
        }
    }
}

// Reverse lookup in the table; a value not found there reads as Normal.
TPlayPriority TMPEGPlayer::PlayerPriority() const {
    for (size_t i = 0; i < PriorityValues.size(); ++i)
        if (PriorityValues[i] == PriorityValue) return static_cast<TPlayPriority>(i);
    return Normal;
}

void TMPEGPlayer::SetPlayerPriority(TPlayPriority Value) {
    // An index outside the table is ignored. The last index, 6, maps to 15, which is time
    // critical.
    if (static_cast<size_t>(Value) >= PriorityValues.size()) return;
    PriorityValue = PriorityValues[Value];
    // Applied at once only when the library is loaded; otherwise the next Play passes the value.
    if (DecoderHandle) {
        Fn.SetPriority(PriorityValue);
        Check();
    }
}

void TMPEGPlayer::SetTimerFreq(int32_t Value) {
    FTimerFreq = Value;
    // Zero turns the timer off, but a nonzero value does not turn it back on. The interval itself
    // is set only in LoadDecoder.
    if (Value == 0) FUseTimer = false;
}

void TMPEGPlayer::SetStreamName(const QString& Value) {
    FStreamName = Value;
    // Closing means the next Play opens the new name.
    if (Opened) Close();
}

void TMPEGPlayer::SetOutputDevice(TOutputDevice Value) {
    // pcmfile without a file name falls back to the sound device. FOutFilename must therefore be
    // set before this call, and the code only reaches the library at the next first Play.
    DeviceCode = Value == pcmfile && !FOutFilename.isEmpty() ? 2 : 0;
}

// ---- stream functions: the library calls them with the component as first argument ------
// They run on the library's threads: a handler's exception must not leave them, so it turns
// into the answer a missing handler gives.

void TMPEGPlayer::StreamOpen(void* Sender, uint8_t* Nonseekable, void** Context) {
    auto* self = static_cast<TMPEGPlayer*>(Sender);
    // Without a handler the stream context is null.
    if (!self->OnOpenStream) {
        *Context = nullptr;
        return;
    }
    bool nonseekable = *Nonseekable != 0;
    void* context = *Context;
    try {
        self->OnOpenStream(nonseekable, context);
    } catch (...) {
        // A throwing handler gives a null context, but the nonseekable value is still written
        // back.
        context = nullptr;
    }
    *Nonseekable = nonseekable;
    *Context = context;
}

void TMPEGPlayer::StreamClose(void* Sender, void* Context) {
    auto* self = static_cast<TMPEGPlayer*>(Sender);
    try {
        if (self->OnCloseStream) self->OnCloseStream(Context);
    } catch (...) {
    }
}

void TMPEGPlayer::StreamRestart(void* Sender, void* Context, uint8_t* res) {
    auto* self = static_cast<TMPEGPlayer*>(Sender);
    // With no handler, or a throwing one, the answer is false, which the library treats as a
    // failed restart (error 4).
    bool result = false;
    try {
        if (self->OnRestartStream) self->OnRestartStream(Context, result);
    } catch (...) {
        result = false;
    }
    *res = result;
}

void TMPEGPlayer::StreamRead(void* Sender, void* Context, void* Buffer, int32_t ToRead,
                             int32_t* Read, uint8_t* res) {
    auto* self = static_cast<TMPEGPlayer*>(Sender);
    bool result = false;
    try {
        // The byte count is written straight into the library's *Read. A false result is a read
        // error; true with 0 bytes is the end of the stream.
        if (self->OnReadStream) self->OnReadStream(Context, Buffer, ToRead, *Read, result);
    } catch (...) {
        result = false;
    }
    *res = result;
}

void TMPEGPlayer::StreamSeek(void* Sender, void* Context, int32_t numbytes, int32_t MoveMethod,
                             int32_t* res) {
    auto* self = static_cast<TMPEGPlayer*>(Sender);
    // Without a handler every seek answers -1.
    if (!self->OnSeekStream) {
        *res = -1;
        return;
    }
    try {
        self->OnSeekStream(Context, numbytes, MoveMethod, *res);
    } catch (...) {
        *res = -1;
    }
}

void TMPEGPlayer::StreamSize(void* Sender, void* Context, int32_t* res) {
    auto* self = static_cast<TMPEGPlayer*>(Sender);
    // Without a handler the size is -1.
    if (!self->OnGetStreamSize) {
        *res = -1;
        return;
    }
    try {
        self->OnGetStreamSize(Context, *res);
    } catch (...) {
        *res = -1;
    }
}
