// The MP3 decoding and playing library: one process-wide player over libmpg123 and
// libout123. See mpegdll.h for the contract of each entry point.
#define MPEGDLL_BUILD
#include "mpegdll.h"

#include "platform/RegularDescriptor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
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
// The variable that names the folder of libout123's output modules instead of its own.
constexpr const char* ModuleDirVariable = "MPG123_MODDIR";
// A read that keeps answering "no data" without ending the stream ends it after this many
// tries, so a broken stream can never keep the playing thread spinning.
constexpr int MaxEmptyReads = 64;
// A sound device may stop answering (a hanging sound server); the controlling thread never
// waits on it longer than this: Play for the device to open, Pause for the playing thread to
// hold, Stop and Close for it to end. A playing thread that takes longer is left to its
// device and touches nothing of the player again.
constexpr auto DeviceWait = std::chrono::milliseconds(250);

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

// One start of play: what the playing thread shares with the controlling thread. The thread
// holds it to its end, also when the player has let it go.
struct TSession {
    bool StopRequest = false;  // [Lock]
    bool PauseRequest = false; // [Lock]
    bool Holding = false;      // [Lock] the thread waits in a pause
    int OutputState = 0;       // [Lock] 0 opening the device, 1 open, -1 failed
    bool PlayWaiting = true;   // [Lock] Play still waits for OutputState
    bool UsingPlayer = false;  // [Lock] the thread is in the decoder or the player's fields
    bool Abandoned = false;    // [Lock] the controlling thread stopped waiting for it
    bool Done = false;         // [Lock] the thread has finished
};

// The output a playing thread opens for itself, and the facts it starts from.
struct TOutputChoice {
    int32_t DeviceCode = 0;
    std::string FileName;
    int Nice = 0;
    long Rate = 0;
    int Channels = 0;
    size_t BlockBytes = 0;
};

// The one player. Fields marked [GUI] belong to the controlling thread; the playing thread
// reads the decoder and the play fields only while its session's UsingPlayer is set or under
// Lock, and never once it is abandoned.
struct TPlayer {
    bool Ready = false; // [GUI] init succeeded
    mpg123_handle* Decoder = nullptr;
    int32_t Error = mpegNoError; // [GUI] code of the last call

    bool IsStream = false; // [GUI] the open stream reads through Io
    int FileFd = -1;       // [GUI] the open file's descriptor (-1: none), which the decoder reads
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

    // Never freed: a playing thread left to a hanging device may still lock them while the
    // process ends.
    std::mutex& Lock = *new std::mutex;
    std::condition_variable& Wake = *new std::condition_variable;
    int32_t Mode = mpegClosed; // [Lock]
    int64_t SeekRequest = -1;  // [Lock] sample to seek to, -1 none
    std::atomic<int64_t> PlayedSamples{0};
    std::shared_ptr<TSession> Session; // [GUI] of the playing thread, if any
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

bool EndsWithWav(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return tail == ".wav";
}

// ---- playing thread ----------------------------------------------------------------------

// Serves pause requests; answers false when play must end. Called with Lock held; the device
// is paused and continued without it.
bool HoldWhilePaused(std::unique_lock<std::mutex>& lock, TSession& s, out123_handle* output,
                     bool& outputPaused) {
    for (;;) {
        if (s.Abandoned || s.StopRequest) return false;
        if (s.PauseRequest != outputPaused) {
            lock.unlock();
            if (outputPaused)
                out123_continue(output);
            else
                out123_pause(output);
            lock.lock();
            outputPaused = !outputPaused;
            continue;
        }
        s.Holding = s.PauseRequest;
        if (!s.Holding) return true;
        P.Wake.notify_all(); // Pause returns once playing really holds
        P.Wake.wait(lock);
    }
}

void ApplySeekRequest() {
    if (P.SeekRequest < 0) return;
    const off_t at = mpg123_seek(P.Decoder, P.SeekRequest, SEEK_SET);
    if (at >= 0) P.PlayedSamples = at;
    P.SeekRequest = -1;
}

// One decoded block: its bytes (whole sample frames), a new format the device must follow
// first, and whether play ends after it.
struct TBlock {
    size_t Bytes = 0;
    int FrameBytes = 2;
    bool NewFormat = false;
    bool Last = false;
};

// Decodes the next block into Buffer. Uses the decoder and the play fields: the caller has
// set UsingPlayer.
TBlock DecodeBlock(std::vector<unsigned char>& buffer, int& emptyReads) {
    TBlock block;
    const int channels = P.Channels;
    block.FrameBytes = 2 * (channels > 0 ? channels : 1);
    if (P.EndSample >= 0 && P.PlayedSamples >= P.EndSample) {
        block.Last = true;
        return block;
    }
    size_t done = 0;
    const int result = mpg123_read(P.Decoder, buffer.data(), buffer.size(), &done);
    if (result == MPG123_NEW_FORMAT) {
        long rate = 0;
        int newChannels = 0, encoding = 0;
        if (mpg123_getformat(P.Decoder, &rate, &newChannels, &encoding) != MPG123_OK) {
            block.Last = true;
            return block;
        }
        block.NewFormat = rate != P.Rate || newChannels != P.Channels;
        P.Rate = rate;
        P.Channels = newChannels;
    }
    if (P.EndSample >= 0) {
        const int64_t left = (P.EndSample - P.PlayedSamples) * block.FrameBytes;
        if (static_cast<int64_t>(done) > left) done = static_cast<size_t>(left);
    }
    done -= done % block.FrameBytes;
    block.Bytes = done;
    if (done > 0)
        emptyReads = 0;
    else if (result == MPG123_OK && ++emptyReads > MaxEmptyReads)
        block.Last = true;
    // MPG123_DONE, or an error that ends the stream here, after this block.
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) block.Last = true;
    return block;
}

out123_handle* OpenOutput(const TOutputChoice& choice) {
    out123_handle* output = out123_new();
    if (!output) return nullptr;
    out123_param2(output, OUT123_FLAGS, OUT123_QUIET, 0, nullptr);
    int opened = OUT123_ERR;
    if (choice.DeviceCode == 0)
        opened = out123_open(output, SoundDrivers, nullptr);
    else if (choice.DeviceCode == 2 && !choice.FileName.empty())
        opened = out123_open(output, EndsWithWav(choice.FileName) ? "wav" : "raw",
                             choice.FileName.c_str());
    if (opened == OUT123_OK) {
        if (out123_start(output, choice.Rate, choice.Channels, MPG123_ENC_SIGNED_16) == OUT123_OK)
            return output;
        out123_close(output);
    }
    out123_del(output);
    return nullptr;
}

// The end of play that reached its end (not a stopped one): the mode and the ended byte
// say so. Called with Lock held, by a thread that is not abandoned.
void ReportEnd(TSession& s) {
    if (s.StopRequest) return;
    P.Mode = mpegEnded;
    if (P.EndedFlag) std::atomic_ref<uint8_t>(*P.EndedFlag).store(1);
}

// The playing thread: opens its own output, then plays until the end of the stream,
// EndSample, a decoding or device failure, or a stop. Every call into the device is made
// without Lock and outside UsingPlayer, so the controlling thread may leave it waiting there.
void PlayLoop(std::shared_ptr<TSession> session, TOutputChoice choice) {
    TSession& s = *session;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), choice.Nice); // refusal ignored
    out123_handle* output = OpenOutput(choice);
    {
        std::lock_guard lock(P.Lock);
        s.OutputState = output ? 1 : -1;
        // A failure that Play no longer waits for ends play as a device failure later does.
        if (!output && !s.PlayWaiting && !s.Abandoned) ReportEnd(s);
        if (!output) s.Done = true;
        P.Wake.notify_all();
        if (!output) return;
    }
    std::vector<unsigned char> buffer(choice.BlockBytes);
    bool outputPaused = false, ended = false;
    int emptyReads = 0;
    for (;;) {
        {
            std::unique_lock lock(P.Lock);
            if (!HoldWhilePaused(lock, s, output, outputPaused)) break;
            ApplySeekRequest();
            s.UsingPlayer = true;
        }
        const TBlock block = DecodeBlock(buffer, emptyReads);
        {
            std::lock_guard lock(P.Lock);
            s.UsingPlayer = false;
            P.Wake.notify_all();
        }
        if (block.NewFormat) {
            out123_drain(output);
            out123_stop(output);
            if (out123_start(output, P.Rate, P.Channels, MPG123_ENC_SIGNED_16) != OUT123_OK) {
                ended = true; // the device refuses the new format
                break;
            }
        }
        if (block.Bytes > 0 && out123_play(output, buffer.data(), block.Bytes) < block.Bytes) {
            ended = true; // the device gave up: treat as the end
            break;
        }
        {
            std::lock_guard lock(P.Lock);
            if (s.Abandoned) break;
            P.PlayedSamples += static_cast<int64_t>(block.Bytes) / block.FrameBytes;
        }
        if (block.Last) {
            ended = true;
            break;
        }
    }
    if (ended)
        out123_drain(output);
    else
        out123_drop(output);
    out123_close(output);
    out123_del(output);
    std::lock_guard lock(P.Lock);
    if (ended && !s.Abandoned) ReportEnd(s);
    s.Done = true;
    P.Wake.notify_all(); // a Pause waiting for the hold, a Stop waiting for the end
}

// Ends the playing thread, if any: waits for it at most DeviceWait (and for a block being
// decoded), then leaves a thread that waits on its device to itself.
void EndWorker() {
    std::shared_ptr<TSession> s = std::move(P.Session);
    if (!s) return;
    std::unique_lock lock(P.Lock);
    s->StopRequest = true;
    s->PauseRequest = false;
    P.Wake.notify_all();
    if (!P.Wake.wait_for(lock, DeviceWait, [&] { return s->Done; })) {
        P.Wake.wait(lock, [&] { return s->Done || !s->UsingPlayer; });
        s->Abandoned = !s->Done;
    }
    P.SeekRequest = -1;
    const bool abandoned = s->Abandoned;
    lock.unlock();
    if (abandoned)
        P.Worker.detach();
    else
        P.Worker.join();
}

// Starts the playing thread from the decoder's current position, and waits at most
// DeviceWait for its device to open: a device that refuses at once is error 5, one that does
// not answer in time is taken as playing.
bool StartWorker() {
    if (P.EndedFlag) std::atomic_ref<uint8_t>(*P.EndedFlag).store(0);
    auto session = std::make_shared<TSession>();
    const TOutputChoice choice{P.DeviceCode, P.OutFilename, P.Nice,
                               P.Rate,       P.Channels,    mpg123_outblock(P.Decoder)};
    SetMode(mpegPlaying);
    try {
        P.Worker = std::thread(PlayLoop, session, choice);
    } catch (...) {
        SetMode(mpegStopped);
        P.Error = mpegInternalError;
        return false;
    }
    P.Session = session;
    std::unique_lock lock(P.Lock);
    P.Wake.wait_for(lock, DeviceWait, [&] { return session->OutputState != 0; });
    session->PlayWaiting = false;
    if (session->OutputState >= 0) return true;
    P.Mode = mpegStopped;
    lock.unlock();
    P.Session.reset();
    P.Worker.join(); // it has ended
    P.Error = mpegOutputError;
    return false;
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
    EndWorker();
    if (ModeNow() != mpegClosed) {
        mpg123_close(P.Decoder);
        if (P.IsStream && P.Io.CloseStream) P.Io.CloseStream(P.Io.Context, P.Io.StreamContext);
    }
    if (P.FileFd >= 0) ::close(P.FileFd); // the decoder reads it, but never closes it
    P.FileFd = -1;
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
    P.Decoder = nullptr;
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

// The folder libout123 loads its output modules from: MPG123_MODDIR when set, else the
// "mpg123" folder beside libout123 itself (where it is built to look); empty when unknown.
std::string OutputModuleDir() {
    if (const char* dir = getenv(ModuleDirVariable); dir && *dir) return dir;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&out123_new), &info) || !info.dli_fname) return {};
    char* library = realpath(info.dli_fname, nullptr);
    if (!library) return {};
    std::string dir(library);
    free(library);
    return dir.substr(0, dir.rfind('/')) + "/mpg123";
}

// libout123 loads the module of an output (output_<name>.so) for one open and unloads it
// again at the close, or at once when the open fails. Loaded here once, never to be unloaded,
// the modules of SoundDrivers stay for the life of the process instead: the ALSA module
// leaves its error handler in ALSA's library, which every ALSA user of the process
// (GStreamer's sink too) calls on its next error, and ALSA's library, unloaded with the
// module, lost the configuration it had parsed (about 150 KB) with every try against a
// missing sound server. A module that is not installed is skipped: libout123 lacks it too.
void KeepOutputModulesLoaded() {
    static const bool held = [] {
        const std::string dir = OutputModuleDir();
        if (dir.empty()) return false;
        const std::string drivers = SoundDrivers;
        for (size_t at = 0; at < drivers.size();) {
            const size_t end = std::min(drivers.find(',', at), drivers.size());
            const std::string module = dir + "/output_" + drivers.substr(at, end - at) + ".so";
            dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            at = end + 1;
        }
        return true;
    }();
    (void)held;
}

bool SetUpDecoder() {
    KeepOutputModulesLoaded();
    if (mpg123_init() != MPG123_OK) return false;
    int err = MPG123_OK;
    P.Decoder = mpg123_new(nullptr, &err);
    if (!P.Decoder) return false;
    mpg123_param(P.Decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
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
        P.Decoder = nullptr;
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
        // Opened here, not by the decoder: only a regular file, and a FIFO put in its place
        // does not hold the caller until a writer comes.
        P.FileFd = OpenRegularDescriptor(FileName).Fd;
        if (P.FileFd >= 0) opened = mpg123_open_fd(P.Decoder, P.FileFd);
    }
    if (opened == MPG123_OK) SetMode(mpegStopped);
    if (opened != MPG123_OK || !ReadStreamFacts()) {
        if (opened == MPG123_OK || P.IsStream) {
            // The stream callbacks saw OpenStream: CloseStream ends it.
            SetMode(mpegStopped);
            CloseStream();
        } else if (P.FileFd >= 0) {
            ::close(P.FileFd);
            P.FileFd = -1;
        }
        P.Error = mpegInputError;
    }
}

void Pause(int32_t Continue) {
    if (!Begin()) return;
    const bool resume = (Continue & 0xFF) != 0;
    std::unique_lock lock(P.Lock);
    if (P.Mode != (resume ? mpegPaused : mpegPlaying) || !P.Session) {
        P.Error = mpegIncorrectMode;
        return;
    }
    TSession& s = *P.Session;
    s.PauseRequest = !resume;
    P.Mode = resume ? mpegPlaying : mpegPaused;
    P.Wake.notify_all();
    // Paused, the position stands still from here on, unless the device holds the thread.
    if (!resume)
        P.Wake.wait_for(lock, DeviceWait,
                        [&] { return s.Holding || s.Done || P.Mode != mpegPaused; });
}

void Restart() {
    if (!BeginWithStream()) return;
    if (!P.HavePlayed) {
        P.Error = mpegIncorrectMode;
        return;
    }
    EndWorker();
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
    EndWorker();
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
    EndWorker(); // a thread that played to the end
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
