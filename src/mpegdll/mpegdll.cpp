// The MP3 decoding and playing library: one process-wide player over libmpg123 and
// libout123. See mpegdll.h for the contract of each entry point.
#define MPEGDLL_BUILD
#include "mpegdll.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mpg123.h>
#include <mutex>
#include <out123.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Real sound outputs only: libout123's "dummy" would swallow the sound at full speed and
// "jack" may try to start a server. Without any of these, Play fails with error 5.
constexpr const char* SoundDrivers = "pulse,alsa,oss";
// A read that keeps answering "no data" without ending the stream ends it after this many
// tries, so a broken stream can never keep the playing thread spinning.
constexpr int MaxEmptyReads = 64;

// Callbacks of a stream opened with StreamFlag 1.
struct TStreamIo {
    TMpegOpenStream OpenStream = nullptr;
    TMpegCloseStream CloseStream = nullptr;
    TMpegRestartStream RestartStream = nullptr;
    TMpegReadStream ReadStream = nullptr;
    TMpegSeekStream SeekStream = nullptr;
    TMpegGetStreamSize GetStreamSize = nullptr;
    void* Context = nullptr;
    void* StreamContext = nullptr;
    bool Nonseekable = false;
};

// The one player. Fields marked [GUI] belong to the controlling thread; the playing thread
// owns Decoder and Output while Mode is playing or paused; Lock guards Mode and the requests.
struct TPlayer {
    bool Ready = false; // [GUI] init succeeded
    mpg123_handle* Decoder = nullptr;
    out123_handle* Output = nullptr;
    int32_t Error = mpegNoError; // [GUI] code of the last call

    bool IsStream = false; // [GUI] the open stream reads through Io
    TStreamIo Io;
    // Samples per second and channels of the open stream; the playing thread follows a format
    // change in mid-stream while the controlling thread reads positions.
    std::atomic<long> Rate{0};
    std::atomic<int> Channels{0};
    int32_t Bitrate = 0; // kbit/s of the first frame
    int32_t Layer = 0;
    int64_t LengthSamples = 0; // 0 when unknown

    int32_t DeviceCode = 0; // [GUI] output for the next start
    std::string OutFilename;
    int Nice = 0; // nice value of the playing thread

    bool HavePlayed = false;      // [GUI] Play succeeded once on this stream
    int64_t StartSample = 0;      // [GUI] where the last Play started
    int64_t EndSample = -1;       // where play ends; -1 at the end of the stream
    uint8_t* EndedFlag = nullptr; // set to 1 when play reaches its end

    std::mutex Lock;
    std::condition_variable Wake;
    int32_t Mode = mpegClosed;  // [Lock]
    bool StopRequest = false;   // [Lock]
    bool PauseRequest = false;  // [Lock]
    bool WorkerHolding = false; // [Lock] the playing thread waits in a pause
    int64_t SeekRequest = -1;   // [Lock] sample to seek to, -1 none
    std::atomic<int64_t> PlayedSamples{0};
    std::thread Worker;

    ~TPlayer();
};

TPlayer P;

int32_t ModeNow() {
    std::lock_guard lock(P.Lock);
    return P.Mode;
}

void SetMode(int32_t mode) {
    std::lock_guard lock(P.Lock);
    P.Mode = mode;
}

int64_t MsToSamples(int64_t ms) {
    const long rate = P.Rate;
    return rate > 0 ? ms * rate / 1000 : 0;
}

int32_t SamplesToMs(int64_t samples) {
    const long rate = P.Rate;
    if (rate <= 0 || samples <= 0) return 0;
    const int64_t ms = samples * 1000 / rate;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// Thread priority number -> nice value, by ranges of the Windows numbers.
int NiceFor(int32_t priority) {
    if (priority <= -15) return 19;
    if (priority <= -2) return 10;
    if (priority == -1) return 5;
    if (priority == 0) return 0;
    if (priority == 1) return -5;
    if (priority < 15) return -10;
    return -20;
}

// ---- stream callbacks as libmpg123 reader functions --------------------------------------

mpg123_ssize_t ReadIo(void* handle, void* buffer, size_t bytes) {
    auto* io = static_cast<TStreamIo*>(handle);
    if (!io->ReadStream) return -1;
    const int32_t want = bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
    int32_t got = 0;
    uint8_t ok = 0;
    io->ReadStream(io->Context, io->StreamContext, buffer, want, &got, &ok);
    if (!ok || got < 0) return -1;
    return got > want ? want : got;
}

off_t SeekIo(void* handle, off_t offset, int whence) {
    auto* io = static_cast<TStreamIo*>(handle);
    if (io->Nonseekable || !io->SeekStream || offset < INT32_MIN || offset > INT32_MAX) return -1;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    int32_t result = -1;
    io->SeekStream(io->Context, io->StreamContext, static_cast<int32_t>(offset), whence, &result);
    return result < 0 ? -1 : result;
}

// ---- playing thread ----------------------------------------------------------------------

// Waits while paused; answers false when play must stop. Called with Lock held.
bool WaitWhilePaused(std::unique_lock<std::mutex>& lock, bool& outputPaused) {
    while (P.PauseRequest && !P.StopRequest) {
        if (!outputPaused) {
            out123_pause(P.Output);
            outputPaused = true;
        }
        P.WorkerHolding = true;
        P.Wake.notify_all(); // Pause returns once playing really holds
        P.Wake.wait(lock);
    }
    P.WorkerHolding = false;
    if (P.StopRequest) return false;
    if (outputPaused) {
        out123_continue(P.Output);
        outputPaused = false;
    }
    return true;
}

void ApplySeekRequest() {
    if (P.SeekRequest < 0) return;
    const off_t at = mpg123_seek(P.Decoder, P.SeekRequest, SEEK_SET);
    if (at >= 0) P.PlayedSamples = at;
    P.SeekRequest = -1;
}

// A new format in mid-stream: the output follows it. False when the device refuses it.
bool FollowFormat() {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(P.Decoder, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (rate == P.Rate && channels == P.Channels) return true;
    out123_drain(P.Output);
    out123_stop(P.Output);
    P.Rate = rate;
    P.Channels = channels;
    return out123_start(P.Output, rate, channels, MPG123_ENC_SIGNED_16) == OUT123_OK;
}

// Plays until the end of the stream, EndSample, a decoding or device failure, or a stop.
void PlayLoop() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), P.Nice); // refusal ignored
    std::vector<unsigned char> buffer(mpg123_outblock(P.Decoder));
    bool outputPaused = false, ended = false;
    int emptyReads = 0;
    for (;;) {
        {
            std::unique_lock lock(P.Lock);
            if (!WaitWhilePaused(lock, outputPaused)) break;
            ApplySeekRequest();
        }
        const int channels = P.Channels;
        const int frameBytes = 2 * (channels > 0 ? channels : 1);
        if (P.EndSample >= 0 && P.PlayedSamples >= P.EndSample) {
            ended = true;
            break;
        }
        size_t done = 0;
        const int result = mpg123_read(P.Decoder, buffer.data(), buffer.size(), &done);
        if (result == MPG123_NEW_FORMAT && !FollowFormat()) {
            ended = true;
            break;
        }
        if (P.EndSample >= 0) {
            const int64_t left = (P.EndSample - P.PlayedSamples) * frameBytes;
            if (static_cast<int64_t>(done) > left) done = static_cast<size_t>(left);
        }
        done -= done % frameBytes;
        if (done > 0) {
            emptyReads = 0;
            if (out123_play(P.Output, buffer.data(), done) < done) {
                ended = true; // the device gave up: treat as the end
                break;
            }
            P.PlayedSamples += static_cast<int64_t>(done) / frameBytes;
        } else if (result == MPG123_OK && ++emptyReads > MaxEmptyReads) {
            ended = true;
            break;
        }
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            ended = true; // MPG123_DONE, or an error that ends the stream here
            break;
        }
    }
    if (ended)
        out123_drain(P.Output);
    else
        out123_drop(P.Output);
    out123_close(P.Output);
    if (ended) {
        {
            std::lock_guard lock(P.Lock);
            P.Mode = mpegEnded;
        }
        P.Wake.notify_all(); // a Pause waiting for the hold
        if (P.EndedFlag) std::atomic_ref<uint8_t>(*P.EndedFlag).store(1);
    }
}

// Ends the playing thread, if any, and waits for it.
void JoinWorker() {
    {
        std::lock_guard lock(P.Lock);
        P.StopRequest = true;
        P.PauseRequest = false;
    }
    P.Wake.notify_all();
    if (P.Worker.joinable()) P.Worker.join();
    std::lock_guard lock(P.Lock);
    P.StopRequest = false;
    P.SeekRequest = -1;
}

bool EndsWithWav(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return tail == ".wav";
}

bool OpenOutput() {
    int opened = OUT123_ERR;
    if (P.DeviceCode == 0)
        opened = out123_open(P.Output, SoundDrivers, nullptr);
    else if (P.DeviceCode == 2 && !P.OutFilename.empty())
        opened = out123_open(P.Output, EndsWithWav(P.OutFilename) ? "wav" : "raw",
                             P.OutFilename.c_str());
    if (opened != OUT123_OK) return false;
    if (out123_start(P.Output, P.Rate, P.Channels, MPG123_ENC_SIGNED_16) != OUT123_OK) {
        out123_close(P.Output);
        return false;
    }
    return true;
}

// Starts the playing thread from the decoder's current position.
bool StartWorker() {
    if (!OpenOutput()) {
        P.Error = mpegOutputError;
        return false;
    }
    if (P.EndedFlag) std::atomic_ref<uint8_t>(*P.EndedFlag).store(0);
    SetMode(mpegPlaying);
    try {
        P.Worker = std::thread(PlayLoop);
    } catch (...) {
        out123_close(P.Output);
        SetMode(mpegStopped);
        P.Error = mpegInternalError;
        return false;
    }
    return true;
}

// Moves the decoder to a sample; false when the stream cannot get there.
bool SeekDecoder(int64_t sample) {
    if (P.PlayedSamples == sample) return true;
    const off_t at = mpg123_seek(P.Decoder, sample, SEEK_SET);
    if (at < 0) return false;
    P.PlayedSamples = at;
    return true;
}

// Reads the first frame's format and the stream's length; false when no frame is found.
bool ReadStreamFacts() {
    int encoding = 0;
    long rate = 0;
    int channels = 0;
    if (mpg123_getformat(P.Decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0)
        return false;
    P.Rate = rate;
    P.Channels = channels;
    mpg123_frameinfo info{};
    if (mpg123_info(P.Decoder, &info) == MPG123_OK) {
        P.Bitrate = info.bitrate;
        P.Layer = info.layer;
    }
    P.LengthSamples = 0;
    if (!P.IsStream || !P.Io.Nonseekable) {
        if (mpg123_scan(P.Decoder) == MPG123_OK) {
            const off_t length = mpg123_length(P.Decoder);
            P.LengthSamples = length > 0 ? length : 0;
        }
        if (mpg123_seek(P.Decoder, 0, SEEK_SET) < 0) return false;
    }
    P.PlayedSamples = 0;
    return true;
}

void CloseStream() {
    JoinWorker();
    if (ModeNow() != mpegClosed) {
        mpg123_close(P.Decoder);
        if (P.IsStream && P.Io.CloseStream) P.Io.CloseStream(P.Io.Context, P.Io.StreamContext);
    }
    P.IsStream = false;
    P.Io = TStreamIo{};
    P.HavePlayed = false;
    P.EndedFlag = nullptr;
    P.Rate = 0;
    P.Channels = 0;
    P.Bitrate = P.Layer = 0;
    P.LengthSamples = 0;
    P.PlayedSamples = 0;
    SetMode(mpegClosed);
}

void Shutdown() {
    if (!P.Ready) return;
    CloseStream();
    mpg123_delete(P.Decoder);
    out123_del(P.Output);
    P.Decoder = nullptr;
    P.Output = nullptr;
    P.Ready = false;
}

TPlayer::~TPlayer() {
    Shutdown();
}

// Every entry point but init and LastError starts with this: error 0, or 2 before init.
bool Begin() {
    P.Error = P.Ready ? mpegNoError : mpegIncorrectMode;
    return P.Ready;
}

bool BeginWithStream() {
    if (!Begin()) return false;
    if (ModeNow() == mpegClosed) {
        P.Error = mpegIncorrectMode;
        return false;
    }
    return true;
}

bool SetUpDecoder() {
    if (mpg123_init() != MPG123_OK) return false;
    int err = MPG123_OK;
    P.Decoder = mpg123_new(nullptr, &err);
    P.Output = out123_new();
    if (!P.Decoder || !P.Output) return false;
    mpg123_param(P.Decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    out123_param2(P.Output, OUT123_FLAGS, OUT123_QUIET, 0, nullptr);
    // Always signed 16-bit samples, at the stream's own rate and channels.
    mpg123_format_none(P.Decoder);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(P.Decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return true;
}

} // namespace

extern "C" {

int32_t init() {
    P.Error = mpegNoError;
    if (P.Ready) return 1;
    if (!SetUpDecoder()) {
        if (P.Decoder) mpg123_delete(P.Decoder);
        if (P.Output) out123_del(P.Output);
        P.Decoder = nullptr;
        P.Output = nullptr;
        P.Error = mpegInternalError;
        return 0;
    }
    P.Ready = true;
    return 1;
}

void deinit() {
    P.Error = mpegNoError;
    Shutdown();
}

void Open(const char* FileName, int32_t StreamFlag, TMpegOpenStream OpenStream,
          TMpegCloseStream CloseStreamFn, TMpegRestartStream RestartStream,
          TMpegReadStream ReadStream, TMpegSeekStream SeekStream, TMpegGetStreamSize GetStreamSize,
          void* Context) {
    if (!Begin()) return;
    CloseStream();
    int opened = MPG123_ERR;
    if (StreamFlag == 1) {
        P.IsStream = true;
        P.Io = TStreamIo{OpenStream,    CloseStreamFn, RestartStream, ReadStream, SeekStream,
                         GetStreamSize, Context,       nullptr,       false};
        if (OpenStream) {
            uint8_t nonseekable = 0;
            OpenStream(Context, &nonseekable, &P.Io.StreamContext);
            P.Io.Nonseekable = nonseekable != 0;
        }
        if (ReadStream &&
            mpg123_replace_reader_handle(P.Decoder, ReadIo, SeekIo, nullptr) == MPG123_OK)
            opened = mpg123_open_handle(P.Decoder, &P.Io);
        int32_t size = -1;
        if (GetStreamSize) GetStreamSize(Context, P.Io.StreamContext, &size);
        if (opened == MPG123_OK && size > 0) mpg123_set_filesize(P.Decoder, size);
    } else if (FileName && *FileName) {
        mpg123_replace_reader(P.Decoder, nullptr, nullptr); // plain file reading again
        opened = mpg123_open(P.Decoder, FileName);
    }
    if (opened == MPG123_OK) SetMode(mpegStopped);
    if (opened != MPG123_OK || !ReadStreamFacts()) {
        if (opened == MPG123_OK || P.IsStream) {
            // The stream callbacks saw OpenStream: CloseStream ends it.
            SetMode(mpegStopped);
            CloseStream();
        }
        P.Error = mpegInputError;
    }
}

void Pause(int32_t Continue) {
    if (!Begin()) return;
    const bool resume = (Continue & 0xFF) != 0;
    {
        std::lock_guard lock(P.Lock);
        if (P.Mode != (resume ? mpegPaused : mpegPlaying)) {
            P.Error = mpegIncorrectMode;
            return;
        }
        P.PauseRequest = !resume;
        P.Mode = resume ? mpegPlaying : mpegPaused;
    }
    P.Wake.notify_all();
    if (!resume) { // the position stands still from here on
        std::unique_lock lock(P.Lock);
        P.Wake.wait(lock, [] { return P.WorkerHolding || P.Mode != mpegPaused; });
    }
}

void Restart() {
    if (!BeginWithStream()) return;
    if (!P.HavePlayed) {
        P.Error = mpegIncorrectMode;
        return;
    }
    JoinWorker();
    SetMode(mpegStopped);
    bool rewound = SeekDecoder(P.StartSample);
    if (!rewound && P.IsStream && P.Io.RestartStream) {
        // A non-seekable stream starts over through its own restart, then decodes afresh.
        uint8_t ok = 0;
        P.Io.RestartStream(P.Io.Context, P.Io.StreamContext, &ok);
        if (ok) {
            mpg123_close(P.Decoder);
            rewound = mpg123_open_handle(P.Decoder, &P.Io) == MPG123_OK && ReadStreamFacts() &&
                      (P.StartSample == 0 || SeekDecoder(P.StartSample));
        }
    }
    if (!rewound) {
        P.Error = mpegNonSeekable;
        return;
    }
    StartWorker();
}

void Stop() {
    if (!Begin()) return;
    const int32_t mode = ModeNow();
    if (mode != mpegPlaying && mode != mpegPaused) {
        P.Error = mpegIncorrectMode;
        return;
    }
    JoinWorker();
    SetMode(mpegStopped);
}

void SetPriority(int32_t Priority) {
    if (!Begin()) return;
    P.Nice = NiceFor(Priority);
}

void SetOutputDevice(int32_t DeviceCode, const char* FileName) {
    if (!Begin()) return;
    if (DeviceCode != 0 && DeviceCode != 2) {
        P.Error = mpegOutputError;
        return;
    }
    P.DeviceCode = DeviceCode;
    P.OutFilename = FileName ? FileName : "";
}

int32_t Play(int32_t StartPos, int32_t EndPos, uint8_t* EndedFlag) {
    if (!BeginWithStream()) return 1;
    const int32_t mode = ModeNow();
    if (mode == mpegPlaying || mode == mpegPaused) {
        P.Error = mpegIncorrectMode;
        return 1;
    }
    JoinWorker(); // a thread that played to the end
    const int64_t start = MsToSamples(StartPos > 0 ? StartPos : 0);
    if (!SeekDecoder(start)) {
        P.Error = mpegNonSeekable;
        return 1;
    }
    P.StartSample = start;
    P.EndSample = EndPos > 0 ? MsToSamples(EndPos) : -1;
    P.EndedFlag = EndedFlag;
    if (!StartWorker()) return 1;
    P.HavePlayed = true;
    return 0;
}

void Close() {
    if (!Begin()) return;
    CloseStream();
}

int32_t GetFrequency() {
    return BeginWithStream() ? static_cast<int32_t>(P.Rate) : 0;
}

int32_t GetBitrate() {
    return BeginWithStream() ? P.Bitrate : 0;
}

int32_t GetLayer() {
    return BeginWithStream() ? P.Layer : 0;
}

int32_t GetPlayerMode() {
    return Begin() ? ModeNow() : mpegClosed;
}

int32_t GetCurrentPos() {
    return BeginWithStream() ? SamplesToMs(P.PlayedSamples) : 0;
}

int32_t GetLength() {
    return BeginWithStream() ? SamplesToMs(P.LengthSamples) : 0;
}

void ResetPlayerMode() {
    if (!Begin()) return;
    std::lock_guard lock(P.Lock);
    if (P.Mode == mpegEnded) P.Mode = mpegStopped;
}

void Seek(int32_t Pos) {
    if (!BeginWithStream()) return;
    if (P.IsStream && P.Io.Nonseekable) {
        P.Error = mpegNonSeekable;
        return;
    }
    const int64_t sample = MsToSamples(Pos > 0 ? Pos : 0);
    {
        std::lock_guard lock(P.Lock);
        if (P.Mode == mpegPlaying || P.Mode == mpegPaused) {
            P.SeekRequest = sample; // the playing thread owns the decoder now
            return;
        }
    }
    if (!SeekDecoder(sample)) P.Error = mpegNonSeekable;
}

int32_t LastError() {
    return P.Error;
}

} // extern "C"
