// mpegdll: the MP3 decoding and playing library that TMPEGPlayer loads at run time
// (libmpegdll.so). Decoding is libmpg123's, output libout123's. Every function is exported
// unmangled under the name below; TMPEGPlayer resolves all 19 by name.
//
// One stream at a time, process-wide. Calls come from one controlling thread (the GUI
// thread); playing runs on a thread of the library's own, started by Play and Restart, which
// opens, feeds, pauses and closes the output itself. init loads libout123's output modules
// for the life of the process (libout123 would unload each after its use, and ALSA's library
// with it, while other users of ALSA in the process go on).
//
// A sound device may stop answering (a hanging sound server). No call waits on it longer than
// a quarter of a second: Play for the output to open, Pause for playing to hold, Stop, Close,
// Restart and deinit for the playing thread to end. A playing thread still held by its
// device then is left to it: it ends by itself once the device lets it go, and touches
// neither the player nor the EndedFlag byte again.
//
// Units and sentinels
//   - Positions and lengths (GetCurrentPos, GetLength, Seek, Play's StartPos/EndPos) are in
//     milliseconds of sound from the start of the stream. GetLength is 0 when the length is
//     unknown (a non-seekable stream).
//   - Player modes (GetPlayerMode): 0 nothing open, 1 open and stopped, 2 paused, 3 playing,
//     4 played to the end (EndPos or the end of the stream was reached).
//   - Booleans are returned and passed as 32-bit values whose low byte counts.
//
// Errors: every call first sets the error code to 0 and then to the code of its own failure;
// LastError reads it (a failure on the playing thread never changes it: a decoding error in
// the middle of a stream ends play as if the stream had ended there).
//   0 none
//   1 internal decoder error: libmpg123 or libout123 could not be set up, out of memory
//   2 incorrect mode: the call does not fit the player's mode (Stop while not playing,
//     Pause while neither playing nor paused, Play while playing or paused, Restart before
//     any Play, Open before init succeeded)
//   3 input stream error: the file cannot be opened or read, or holds no MPEG audio frame
//   4 input stream is non-seekable: Seek, or Restart of a stream whose RestartStream failed
//   5 output device failure: no sound device could be opened, the PCM file cannot be
//     written, or an unknown device code
//
// Output (SetOutputDevice; takes effect at the next Play or Restart)
//   - device code 0: the default sound device: libout123's PulseAudio, ALSA or OSS output,
//     tried in that order. A machine without any gives error 5 at Play, never a wait. A
//     device that does not answer while Play waits is taken as playing; should it fail
//     later, play ends there as when a device fails in mid-play (mode 4, EndedFlag set).
//   - device code 2: the PCM file named by the second argument, rewritten by each start of
//     play: a WAV file when its name ends with ".wav" (any letter case), else raw headerless
//     PCM. Samples are signed 16-bit, native byte order, interleaved, at the stream's own
//     rate and channel count.
//
// Play(StartPos, EndPos, EndedFlag): plays from StartPos to EndPos (EndPos <= 0: to the end
// of the stream) and returns 0 once playing runs on its thread, 1 on failure. When play
// reaches its end (not when it is stopped) the library stores 1 in the byte *EndedFlag and
// the mode becomes 4; the byte must stay valid until Stop, Close or the next Play/Restart.
// Restart plays the open stream again from the last StartPos with the last EndPos, output and
// EndedFlag (clearing the byte first). Pause(0) pauses, Pause(1) continues.
//
// Streams: Open with StreamFlag 1 reads through the six callbacks instead of a file. Each
// gets the Context given to Open as its first argument. OpenStream and GetStreamSize are
// called by Open; ReadStream and SeekStream by Open and, while playing, on the playing
// thread; RestartStream by Restart; CloseStream by Close (and by Open replacing the stream).
// SeekStream's MoveMethod is 0 from the start, 1 from the current position, 2 from the end;
// it answers the new position or -1. A ReadStream answering res false is a read error; res
// true with 0 bytes read is the end of the stream. A stream said to be non-seekable is never
// asked to seek.
//
// SetPriority takes a thread priority number (-15 idle .. 0 normal .. 15 time critical) and
// gives the playing thread the matching nice value; a raise that the system refuses is
// ignored. GetFrequency (Hz), GetBitrate (kbit/s) and GetLayer (1..3) describe the open
// stream (0 and error 2 when none is open). ResetPlayerMode turns mode 4 back into 1. deinit
// stops and closes everything; init may follow again.
#pragma once

#include <cstdint>

extern "C" {

typedef void (*TMpegOpenStream)(void* Context, uint8_t* Nonseekable, void** StreamContext);
typedef void (*TMpegCloseStream)(void* Context, void* StreamContext);
typedef void (*TMpegRestartStream)(void* Context, void* StreamContext, uint8_t* Result);
typedef void (*TMpegReadStream)(void* Context, void* StreamContext, void* Buffer,
                                int32_t BytesToRead, int32_t* BytesRead, uint8_t* Result);
typedef void (*TMpegSeekStream)(void* Context, void* StreamContext, int32_t NumBytes,
                                int32_t MoveMethod, int32_t* Result);
typedef void (*TMpegGetStreamSize)(void* Context, void* StreamContext, int32_t* Result);

// The 19 entry points, as types for run-time lookup.
typedef int32_t (*TMpegInit)();
typedef void (*TMpegDeinit)();
typedef void (*TMpegOpen)(const char* FileName, int32_t StreamFlag, TMpegOpenStream,
                          TMpegCloseStream, TMpegRestartStream, TMpegReadStream, TMpegSeekStream,
                          TMpegGetStreamSize, void* Context);
typedef void (*TMpegPause)(int32_t Continue);
typedef void (*TMpegRestart)();
typedef void (*TMpegStop)();
typedef void (*TMpegSetPriority)(int32_t Priority);
typedef void (*TMpegSetOutputDevice)(int32_t DeviceCode, const char* FileName);
typedef int32_t (*TMpegPlay)(int32_t StartPos, int32_t EndPos, uint8_t* EndedFlag);
typedef void (*TMpegClose)();
typedef int32_t (*TMpegGetInt)(); // GetFrequency, GetBitrate, GetLayer, GetPlayerMode, ...
typedef void (*TMpegResetPlayerMode)();
typedef void (*TMpegSeek)(int32_t Pos);
typedef int32_t (*TMpegLastError)();

// The entry points themselves are declared only for the library and for code that links it
// directly (its tests, its fuzz target: define MPEGDLL_DIRECT); everyone else resolves them
// at run time and must not see global functions called Open, Stop or Close.
#if defined(MPEGDLL_BUILD) || defined(MPEGDLL_DIRECT)
#ifdef MPEGDLL_BUILD
#define MPEGDLL_EXPORT __attribute__((visibility("default")))
#else
#define MPEGDLL_EXPORT
#endif
MPEGDLL_EXPORT int32_t init();
MPEGDLL_EXPORT void deinit();
MPEGDLL_EXPORT void Open(const char* FileName, int32_t StreamFlag, TMpegOpenStream OpenStream,
                         TMpegCloseStream CloseStream, TMpegRestartStream RestartStream,
                         TMpegReadStream ReadStream, TMpegSeekStream SeekStream,
                         TMpegGetStreamSize GetStreamSize, void* Context);
MPEGDLL_EXPORT void Pause(int32_t Continue);
MPEGDLL_EXPORT void Restart();
MPEGDLL_EXPORT void Stop();
MPEGDLL_EXPORT void SetPriority(int32_t Priority);
MPEGDLL_EXPORT void SetOutputDevice(int32_t DeviceCode, const char* FileName);
MPEGDLL_EXPORT int32_t Play(int32_t StartPos, int32_t EndPos, uint8_t* EndedFlag);
MPEGDLL_EXPORT void Close();
MPEGDLL_EXPORT int32_t GetFrequency();
MPEGDLL_EXPORT int32_t GetBitrate();
MPEGDLL_EXPORT int32_t GetLayer();
MPEGDLL_EXPORT int32_t GetPlayerMode();
MPEGDLL_EXPORT int32_t GetCurrentPos();
MPEGDLL_EXPORT int32_t GetLength();
MPEGDLL_EXPORT void ResetPlayerMode();
MPEGDLL_EXPORT void Seek(int32_t Pos);
MPEGDLL_EXPORT int32_t LastError();
#endif
}

// Library error codes (LastError).
enum TMpegErrorCode : int32_t {
    mpegNoError = 0,
    mpegInternalError = 1,
    mpegIncorrectMode = 2,
    mpegInputError = 3,
    mpegNonSeekable = 4,
    mpegOutputError = 5,
};

// Player modes (GetPlayerMode).
enum TMpegPlayerMode : int32_t {
    mpegClosed = 0,
    mpegStopped = 1,
    mpegPaused = 2,
    mpegPlaying = 3,
    mpegEnded = 4,
};

// The names TMPEGPlayer resolves, in its lookup order.
inline constexpr const char* MpegDllExports[19] = {
    "init",        "deinit",          "Open",          "Pause",     "Restart",         "Stop",
    "SetPriority", "SetOutputDevice", "Play",          "Close",     "GetFrequency",    "GetBitrate",
    "GetLayer",    "GetPlayerMode",   "GetCurrentPos", "GetLength", "ResetPlayerMode", "Seek",
    "LastError"};
