// TMPEGPlayer: a non-visual component that plays MP3 files or application-fed streams
// through the decoding library mpegdll (src/mpegdll/mpegdll.h), loaded at run time, and
// reports the playing position and the end of play from a polling timer.
//
// Everything runs on the GUI thread; the library plays on its own thread and only sets
// EndedFlag, which TimerTick polls. Every error the library reports is raised as TMPEGError
// with a fixed message; the component never retries.
#pragma once

#include "mpegdll/mpegdll.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QTimer;

class TMPEGError : public std::runtime_error {
public:
    TMPEGError(const QString& Message, uint8_t Code);
    QString Message() const { return QString::fromUtf8(what()); }
    uint8_t ErrorCode;
};

// Thread priority of the library's playing; PriorityValue numbers in MPEGPlay.cpp.
enum TPlayPriority : uint8_t {
    Idle,
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    Highest,
    TimeCritical
};
enum TOutputDevice : uint8_t { wavemapper, pcmfile };

// Error codes of TMPEGError beyond the library's 0..5.
inline constexpr uint8_t MpegErrorNoStream = 254; // "Can't play non-specified stream"

// Messages for the library's codes 0..5. A code above 5 is reported with the message of
// code 1 and its own (low byte) code.
extern const char* const ErrorMessages[6];

using TOpenStreamEvent = std::function<void(bool& Nonseekable, void*& Context)>;
using TCloseStreamEvent = std::function<void(void* Context)>;
using TRestartStreamEvent = std::function<void(void* Context, bool& res)>;
using TGetStreamSizeEvent = std::function<void(void* Context, int32_t& res)>;
using TSeekStreamEvent =
    std::function<void(void* Context, int32_t numbytes, int32_t MoveMethod, int32_t& res)>;
using TReadStreamEvent =
    std::function<void(void* Context, void* read_buffer, int32_t nNumberOfBytesToRead,
                       int32_t& nNumberOfBytesRead, bool& res)>;
using TPosUpdateEvent = std::function<void(int32_t Pos, int32_t Len)>;
// The player's own notification, called with the player as Sender.
using TPlayerNotifyEvent = std::function<void(QObject* Sender)>;

class TMPEGPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMPEGPlayer(QObject* Owner = nullptr);
    // Stops and closes a stream that is still open, so the library never writes EndedFlag
    // of a freed component; the library stays loaded and initialised.
    ~TMPEGPlayer() override;

    void LoadDecoder();
    void Open();
    void Play();
    void Pause(bool Value); // true pauses, false resumes
    void Stop();
    void Restart();
    void Close();
    int32_t GetPlayerMode();
    int32_t GetCurrentPos(); // milliseconds
    int32_t GetLength();     // milliseconds
    void TimerTick(QObject* Sender);

    bool FromStream() const { return FFromStream; }
    void SetFromStream(bool Value) { FFromStream = Value; }
    TPlayPriority PlayerPriority() const;
    void SetPlayerPriority(TPlayPriority Value);
    bool UseTimer() const { return FUseTimer; }
    void SetUseTimer(bool Value) { FUseTimer = Value; }
    int32_t TimerFreq() const { return FTimerFreq; }
    void SetTimerFreq(int32_t Value);
    bool AutoPlay() const { return FAutoPlay; }
    void SetAutoPlay(bool Value) { FAutoPlay = Value; }
    QString StreamName() const { return FStreamName; }
    void SetStreamName(const QString& Value);
    TOutputDevice OutputDevice() const { return DeviceCode != 0 ? pcmfile : wavemapper; }
    void SetOutputDevice(TOutputDevice Value);
    QString OutFilename() const { return FOutFilename; }
    void SetOutFilename(const QString& Value) { FOutFilename = Value; }
    QString PathToDLL() const { return FPathToDLL; }
    void SetPathToDLL(const QString& Value) { FPathToDLL = Value; }
    int32_t StartPos() const { return FStartPos; }
    void SetStartPos(int32_t Value) { FStartPos = Value; }
    int32_t EndPos() const { return FEndPos; }
    void SetEndPos(int32_t Value) { FEndPos = Value; }
    int32_t PlayedXTimes() const { return FPlayedXTimes; }

    // State a caller may look at (tests, diagnostics).
    bool Loaded() const { return DecoderHandle; }
    bool IsOpened() const { return Opened; }
    bool IsPlaying() const { return Playing; }
    bool IsPaused() const { return Paused; }
    bool Ended() const;
    int32_t LastErrorCode() const { return FLastErrorCode; }
    QTimer* Timer() const { return PositionTimer; }
    // The file LoadDecoder loads for a PathToDLL, or the bare name when it is empty.
    static QString LibraryPath(const QString& PathToDLL);

    TOpenStreamEvent OnOpenStream;
    TCloseStreamEvent OnCloseStream;
    TRestartStreamEvent OnRestartStream;
    TGetStreamSizeEvent OnGetStreamSize;
    TSeekStreamEvent OnSeekStream;
    TReadStreamEvent OnReadStream;
    TPosUpdateEvent OnPosUpdate;
    TPlayerNotifyEvent OnPlayEnd;

private:
    struct TEntryPoints {
        TMpegInit init;
        TMpegDeinit deinit;
        TMpegOpen Open;
        TMpegPause Pause;
        TMpegRestart Restart;
        TMpegStop Stop;
        TMpegSetPriority SetPriority;
        TMpegSetOutputDevice SetOutputDevice;
        TMpegPlay Play;
        TMpegClose Close;
        TMpegGetInt GetFrequency;
        TMpegGetInt GetBitrate;
        TMpegGetInt GetLayer;
        TMpegGetInt GetPlayerMode;
        TMpegGetInt GetCurrentPos;
        TMpegGetInt GetLength;
        TMpegResetPlayerMode ResetPlayerMode;
        TMpegSeek Seek;
        TMpegLastError LastError;
    };
    static_assert(sizeof(TEntryPoints) == 19 * sizeof(void*));

    void RequireLoaded() const;
    void Check();
    void StartTimer();
    static void StreamOpen(void* Sender, uint8_t* Nonseekable, void** Context);
    static void StreamClose(void* Sender, void* Context);
    static void StreamRestart(void* Sender, void* Context, uint8_t* res);
    static void StreamRead(void* Sender, void* Context, void* Buffer, int32_t ToRead, int32_t* Read,
                           uint8_t* res);
    static void StreamSeek(void* Sender, void* Context, int32_t numbytes, int32_t MoveMethod,
                           int32_t* res);
    static void StreamSize(void* Sender, void* Context, int32_t* res);

    bool FFromStream = false;
    bool FUseTimer = false;
    int32_t FTimerFreq = 0;
    bool FAutoPlay = false;
    QString FStreamName;
    QString FOutFilename;
    QString FPathToDLL;
    int32_t FStartPos = 0;
    int32_t FEndPos = 0;
    int32_t FPlayedXTimes = 0;

    QLibrary Library;
    bool DecoderHandle = false; // the library is loaded, complete and initialised
    int32_t DeviceCode = 0;     // 0 sound device, 2 PCM file
    bool Opened = false;
    bool Playing = false;
    bool Paused = false;
    uint8_t EndedFlag = 0; // written by the library's playing thread
    int32_t PriorityValue = 0;
    QTimer* PositionTimer = nullptr;
    int32_t StreamLength = 0;
    TEntryPoints Fn{};
    int32_t FLastErrorCode = 0;
};
