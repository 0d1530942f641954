// libFuzzer target: the decoding library's MP3 path, from Open through playing into a PCM
// file (a link to /dev/null) to the end of play, with the input fed through the stream
// callbacks. The first byte picks the variant: bit 0 non-seekable stream, bit 1 WAV instead
// of raw output, bit 2 play a second time through Restart, bit 3 a limited span
// (StartPos/EndPos from the next bytes).
#define MPEGDLL_DIRECT
#include "FuzzFolder.h"
#include "mpegdll/mpegdll.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct TInput {
    const uint8_t* Data;
    size_t Size;
    size_t At;
    bool Nonseekable;
};

void OpenStream(void* c, uint8_t* nonseekable, void** ctx) {
    *nonseekable = static_cast<TInput*>(c)->Nonseekable;
    *ctx = c;
}
void CloseStream(void*, void*) {}
void RestartStream(void*, void* ctx, uint8_t* res) {
    static_cast<TInput*>(ctx)->At = 0;
    *res = 1;
}
void ReadStream(void*, void* ctx, void* buf, int32_t n, int32_t* got, uint8_t* res) {
    auto* in = static_cast<TInput*>(ctx);
    const size_t k = std::min<size_t>(size_t(n), in->Size - in->At);
    memcpy(buf, in->Data + in->At, k);
    in->At += k;
    *got = int32_t(k);
    *res = 1;
}
void SeekStream(void*, void* ctx, int32_t n, int32_t method, int32_t* res) {
    auto* in = static_cast<TInput*>(ctx);
    const int64_t base = method == 0 ? 0 : method == 1 ? int64_t(in->At) : int64_t(in->Size);
    const int64_t to = base + n;
    if (to < 0 || to > int64_t(in->Size)) {
        *res = -1;
        return;
    }
    in->At = size_t(to);
    *res = int32_t(to);
}
void StreamSize(void*, void* ctx, int32_t* res) {
    *res = int32_t(static_cast<TInput*>(ctx)->Size);
}

// The PCM file of a play: a link to /dev/null under the name the output kind goes by, so
// that libout123 writes (and for WAV rewinds to patch its header) as into a file while
// nothing reaches a file system.
std::string NullOutput(const char* name) {
    static const TFuzzFolder folder{"out.raw", "out.wav"};
    std::string link = folder.File(name);
    if (symlink("/dev/null", link.c_str()) != 0) abort();
    return link;
}

// Waits for the end of play; a play that never ends is a hang and aborts the run. Plays take
// 50 us to 2 ms here. A sleep costs a timer and two switches, more than a short play on a
// virtual machine, so the wait first yields (the playing thread may share this core) and
// sleeps only once play has run half a millisecond.
void AwaitEnd(const uint8_t& ended) {
    const auto start = std::chrono::steady_clock::now();
    const auto sleepFrom = start + std::chrono::microseconds(500);
    const auto limit = start + std::chrono::seconds(10);
    while (!__atomic_load_n(&ended, __ATOMIC_ACQUIRE) && GetPlayerMode() == mpegPlaying) {
        const auto now = std::chrono::steady_clock::now();
        if (now > limit) abort();
        if (now < sleepFrom)
            sched_yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const bool ready = init() & 0xFF;
    if (!ready) abort();
    const uint8_t flags = data[0];
    int32_t start = 0, end = 0;
    if (flags & 8) {
        start = data[1] * 4;
        end = data[2] * 8;
    }
    TInput in{data + 3, size - 3, 0, (flags & 1) != 0};
    static const std::string raw = NullOutput("out.raw"), wav = NullOutput("out.wav");
    SetOutputDevice(2, ((flags & 2) ? wav : raw).c_str());
    uint8_t ended = 0; // must outlive play: the library writes it until Close
    Open(nullptr, 1, OpenStream, CloseStream, RestartStream, ReadStream, SeekStream, StreamSize,
         &in);
    if (LastError() == 0) {
        GetLength();
        GetFrequency();
        if (Play(start, end, &ended) == 0) {
            AwaitEnd(ended);
            if (flags & 4) {
                Restart();
                if (LastError() == 0) AwaitEnd(ended);
            }
        }
        GetCurrentPos();
    }
    Close();
    return 0;
}
