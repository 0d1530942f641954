// A stand-in decoding library for the component's tests: it decodes nothing, logs every
// call with its arguments, and lets the test end play, inject error codes, and (by compile
// definitions) drop "Seek", fail init, or have Play answer non-zero.
#define MPEGDLL_BUILD
#include "mpegdll/mpegdll.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {
std::string Log;
std::string FailCall; // the call that sets FailCode as its error
int32_t FailCode = 0;
int32_t Error = 0;
int32_t Mode = mpegClosed;
uint8_t* EndedFlag = nullptr;

void Call(const std::string& entry) {
    Log += entry + ";";
    const std::string name = entry.substr(0, entry.find('('));
    Error = name == FailCall ? FailCode : 0;
}
} // namespace

extern "C" {
// Test hooks.
MPEGDLL_EXPORT const char* FakeLog() {
    return Log.c_str();
}
MPEGDLL_EXPORT void FakeClearLog() {
    Log.clear();
}
MPEGDLL_EXPORT void FakeFail(const char* call, int32_t code) {
    FailCall = call;
    FailCode = code;
}
MPEGDLL_EXPORT void FakeFinish() {
    Mode = mpegEnded;
    if (EndedFlag) std::atomic_ref<uint8_t>(*EndedFlag).store(1);
}

int32_t init() {
    Call("init");
#ifdef FAKE_INIT_FAILS
    Error = mpegInternalError;
    return 0x100; // true only in a byte above the low one: still false
#else
    return 1;
#endif
}
void deinit() {
    Call("deinit");
}
void Open(const char* FileName, int32_t StreamFlag, TMpegOpenStream, TMpegCloseStream,
          TMpegRestartStream, TMpegReadStream, TMpegSeekStream, TMpegGetStreamSize, void*) {
    Call("Open(" + std::string(FileName ? FileName : "") + "," + std::to_string(StreamFlag) + ")");
    if (Error == 0) Mode = mpegStopped;
}
void Pause(int32_t Continue) {
    Call("Pause(" + std::to_string(Continue) + ")");
    Mode = Continue ? mpegPlaying : mpegPaused;
}
void Restart() {
    Call("Restart");
    Mode = mpegPlaying;
}
void Stop() {
    Call("Stop");
    Mode = mpegStopped;
}
void SetPriority(int32_t Priority) {
    Call("SetPriority(" + std::to_string(Priority) + ")");
}
void SetOutputDevice(int32_t DeviceCode, const char* FileName) {
    Call("SetOutputDevice(" + std::to_string(DeviceCode) + "," + FileName + ")");
}
int32_t Play(int32_t StartPos, int32_t EndPos, uint8_t* Ended) {
    Call("Play(" + std::to_string(StartPos) + "," + std::to_string(EndPos) + ")");
    EndedFlag = Ended;
#ifdef FAKE_PLAY_NONZERO
    return 1;
#else
    if (Error == 0) Mode = mpegPlaying;
    return Error == 0 ? 0 : 1;
#endif
}
void Close() {
    Call("Close");
    Mode = mpegClosed;
    EndedFlag = nullptr;
}
int32_t GetFrequency() {
    return 44100;
}
int32_t GetBitrate() {
    return 128;
}
int32_t GetLayer() {
    return 3;
}
int32_t GetPlayerMode() {
    Call("GetPlayerMode");
    return Mode;
}
int32_t GetCurrentPos() {
    Call("GetCurrentPos");
    return Mode == mpegEnded ? 1000 : 250;
}
int32_t GetLength() {
    Call("GetLength");
    return 1000;
}
void ResetPlayerMode() {}
#ifndef FAKE_NO_SEEK
void Seek(int32_t) {}
#endif
int32_t LastError() {
    return Error;
}
}
