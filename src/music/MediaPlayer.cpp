#include "music/MediaPlayer.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <mutex>
#include <thread>

namespace {

// Real sound outputs in the order tried. A sink counts when it can open its device; without
// any, Open fails instead of playing into a fake sink at full speed.
constexpr const char* SinkNames[] = {"pulsesink", "alsasink"};

// How long the destructor lets the control thread finish its work before leaving it behind.
constexpr auto ControlJoinWait = std::chrono::milliseconds(200);

bool GstReady() {
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    return ready;
}

// Runs on the control thread: opening a sink waits on its device.
GstElement* MakeAudioSink() {
    for (const char* name : SinkNames) {
        GstElement* sink = gst_element_factory_make(name, nullptr);
        if (!sink) continue;
        const GstStateChangeReturn opened = gst_element_set_state(sink, GST_STATE_READY);
        gst_element_set_state(sink, GST_STATE_NULL);
        if (opened == GST_STATE_CHANGE_SUCCESS) return sink;
        gst_object_unref(sink);
    }
    return nullptr;
}

// How much of a file's start is enough to know its type (as GStreamer's type finders do).
constexpr qint64 TypeProbeBytes = 64 * 1024;

// Whether the file's contents are of a type some installed decoder, demuxer or parser takes:
// what Open falls back on when the pipeline's own answer does not come in time. It reads the
// file, never a device.
bool HasDecodableType(const QString& fileName) {
    QFile file;
    if (!OpenRegularFile(file, fileName)) return false;
    const QByteArray head = file.read(TypeProbeBytes);
    if (head.isEmpty()) return false;
    GstCaps* caps = gst_type_find_helper_for_data(
        nullptr, reinterpret_cast<const guint8*>(head.constData()), gsize(head.size()), nullptr);
    if (!caps) return false;
    GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE,
                                                       GST_RANK_MARGINAL);
    GList* takers = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
    const bool decodable = takers != nullptr;
    gst_plugin_feature_list_free(takers);
    gst_plugin_feature_list_free(all);
    gst_caps_unref(caps);
    return decodable;
}

std::atomic<int> PipelineCount = 0;

void PipelineFinalized(gpointer, GObject*) {
    --PipelineCount;
}

// Open's answer when no sink opens its device; compared by address.
constexpr const char* NoSoundOutput = "no sound output";

[[noreturn]] void Fail(const char* what) {
    throw EMediaPlayerError(what);
}

// What the bus handler of one pipeline knows: the player (gone when it is freed) and the
// player's play counter at the time a message arrives.
struct TBusLink {
    QPointer<TMediaPlayer> Player;
    std::shared_ptr<std::atomic<unsigned>> Generation;
};

void FreeBusLink(gpointer link) {
    delete static_cast<TBusLink*>(link);
}

// A reference to a pipeline that a job holds while it waits in the queue.
struct TPipelineRef {
    explicit TPipelineRef(GstElement* p) : P(GST_ELEMENT(gst_object_ref(p))) {}
    TPipelineRef(const TPipelineRef& other) : P(GST_ELEMENT(gst_object_ref(other.P))) {}
    TPipelineRef& operator=(const TPipelineRef&) = delete;
    ~TPipelineRef() { gst_object_unref(P); }
    GstElement* P;
};

} // namespace

// The control thread: runs the jobs handed to it one after another. It holds the only
// references that matter to this object, so a thread stuck in a sound device can be left
// behind by a player that is freed.
struct TMediaPlayer::TControl {
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Jobs; // [Lock]
    bool Quit = false;                      // [Lock] end once the queue is empty
    bool Finished = false;                  // [Lock] the thread has ended its loop
    std::thread Thread;

    static std::shared_ptr<TControl> Start() {
        auto control = std::make_shared<TControl>();
        control->Thread = std::thread([control] { control->Run(); });
        return control;
    }

    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(Lock);
            Jobs.push_back(std::move(job));
        }
        Wake.notify_all();
    }

    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(Lock);
                Wake.wait(lock, [this] { return Quit || !Jobs.empty(); });
                if (Jobs.empty()) break;
                job = std::move(Jobs.front());
                Jobs.pop_front();
            }
            job();
        }
        std::lock_guard lock(Lock);
        Finished = true;
        Wake.notify_all();
    }

    // Lets the thread finish its queue for a short while, then leaves it to itself.
    void Shutdown() {
        std::unique_lock lock(Lock);
        Quit = true;
        Wake.notify_all();
        const bool finished = Wake.wait_for(lock, ControlJoinWait, [this] { return Finished; });
        lock.unlock();
        if (finished)
            Thread.join();
        else
            Thread.detach();
    }
};

int TMediaPlayer::LivePipelines() {
    return PipelineCount;
}

TMediaPlayer::TMediaPlayer(QObject* Owner)
    : QObject(Owner), Generation(std::make_shared<std::atomic<unsigned>>(0)) {}

TMediaPlayer::~TMediaPlayer() {
    Close();
    if (Control) Control->Shutdown();
}

int TMediaPlayer::SyncHandler(GstBus*, GstMessage* Message, void* Link) {
    // Runs on a GStreamer thread: only hands the news to the GUI thread.
    const auto* link = static_cast<const TBusLink*>(Link);
    const GstMessageType type = GST_MESSAGE_TYPE(Message);
    QCoreApplication* app = QCoreApplication::instance();
    if ((type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) && app) {
        const unsigned generation = *link->Generation;
        const TMPNotifyValues value = type == GST_MESSAGE_EOS ? nvSuccessful : nvFailure;
        QMetaObject::invokeMethod(
            app,
            [player = link->Player, generation, value] {
                if (player) player->PlayFinished(generation, value);
            },
            Qt::QueuedConnection);
    }
    // Nobody pops the bus, so nothing is left queued on it; a dropped message is the
    // handler's to release.
    gst_message_unref(Message);
    return GST_BUS_DROP;
}

void TMediaPlayer::CreatePipeline() {
    Pipeline = gst_element_factory_make("playbin", nullptr);
    if (!Pipeline) Fail("no playbin");
    ++PipelineCount;
    g_object_weak_ref(G_OBJECT(Pipeline), PipelineFinalized, nullptr);
    g_object_set(Pipeline, "uri", Uri.toUtf8().constData(), nullptr);
    if (GstElement* video = gst_element_factory_make("fakesink", nullptr))
        g_object_set(Pipeline, "video-sink", video, nullptr);
    GstBus* bus = gst_element_get_bus(Pipeline);
    gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&SyncHandler),
                             new TBusLink{this, Generation}, FreeBusLink);
    gst_object_unref(bus);
}

void TMediaPlayer::ReleasePipeline() {
    if (!Pipeline) return;
    GstElement* pipeline = Pipeline;
    Pipeline = nullptr;
    // Stopping joins the streaming threads, which may wait on the sound device.
    Control->Post([pipeline] {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    });
}

void TMediaPlayer::Open() {
    Close();
    if (!GstReady()) Fail("GStreamer is not available");
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) Fail("no such file");
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(QFile::encodeName(FileName).constData(), &error);
    if (!uri) {
        g_clear_error(&error);
        Fail("file name cannot be made a URI");
    }
    Uri = QString::fromUtf8(uri);
    g_free(uri);
    if (!Control) Control = TControl::Start();
    CreatePipeline();

    // Decode up to the first sound: a file nothing can decode fails here, not in Play.
    auto answer = std::make_shared<std::promise<const char*>>();
    std::future<const char*> prerolled = answer->get_future();
    const unsigned generation = *Generation;
    Control->Post([pipeline = TPipelineRef(Pipeline), answer, generation, current = Generation] {
        // Closed, or played before this job ran (the play job then makes the sink itself).
        if (*current != generation) return answer->set_value("superseded");
        GstElement* audio = MakeAudioSink();
        if (!audio) return answer->set_value(NoSoundOutput);
        g_object_set(pipeline.P, "audio-sink", audio, nullptr);
        gst_element_set_state(pipeline.P, GST_STATE_PAUSED);
        GstState state = GST_STATE_NULL;
        const GstStateChangeReturn result = gst_element_get_state(
            pipeline.P, &state, nullptr, static_cast<GstClockTime>(OpenTimeoutMs) * GST_MSECOND);
        const bool ok = result != GST_STATE_CHANGE_FAILURE && result != GST_STATE_CHANGE_ASYNC &&
                        state == GST_STATE_PAUSED;
        if (ok) return answer->set_value(nullptr);
        // The sound server may have gone while the file was being decoded (it restarts): then
        // no sink opens now, and the file is not to blame.
        GstElement* probe = MakeAudioSink();
        if (probe) gst_object_unref(probe);
        answer->set_value(probe ? "the file cannot be played" : NoSoundOutput);
    });
    const char* why = nullptr;
    if (prerolled.wait_for(std::chrono::milliseconds(OpenWaitMs)) == std::future_status::ready)
        why = prerolled.get();
    else if (!HasDecodableType(FileName))
        why = "the file cannot be played";
    if (why) {
        Close();
        if (why == NoSoundOutput) throw ENoSoundOutput();
        Fail(why);
    }
    FMode = mpStopped;
}

void TMediaPlayer::Play() {
    if (FMode == mpNotReady) Fail("nothing open");
    if (FMode == mpPlaying) return;
    const unsigned generation = ++*Generation;
    // The pipeline of a play that ended is gone: a new one starts from the beginning.
    if (!Pipeline) CreatePipeline();
    Control->Post([current = Generation, generation, pipeline = TPipelineRef(Pipeline),
                   player = QPointer<TMediaPlayer>(this)] {
        if (*current != generation) return;
        GstElement* sink = nullptr;
        g_object_get(pipeline.P, "audio-sink", &sink, nullptr);
        if (!sink)
            sink = MakeAudioSink(); // a pipeline made anew for this play
        else
            gst_object_unref(sink);
        if (sink) g_object_set(pipeline.P, "audio-sink", sink, nullptr);
        if (sink &&
            gst_element_set_state(pipeline.P, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [player, generation] {
                    if (player) player->PlayFinished(generation, nvFailure);
                },
                Qt::QueuedConnection);
    });
    FMode = mpPlaying;
}

void TMediaPlayer::Stop() {
    if (!Pipeline || FMode != mpPlaying) return;
    // An end still on its way belongs to the stopped play.
    const unsigned generation = ++*Generation;
    Control->Post([current = Generation, generation, pipeline = TPipelineRef(Pipeline)] {
        if (*current == generation) gst_element_set_state(pipeline.P, GST_STATE_PAUSED);
    });
    FMode = mpStopped;
    // As a play command that is interrupted: the abort is reported afterwards, from the
    // event loop, even when Close follows at once.
    QMetaObject::invokeMethod(
        this, [this] { Notify(nvAborted); }, Qt::QueuedConnection);
}

void TMediaPlayer::Close() {
    ++*Generation;
    ReleasePipeline();
    FMode = mpNotReady;
}

void TMediaPlayer::PlayFinished(unsigned PlayGeneration, TMPNotifyValues Value) {
    if (PlayGeneration != *Generation || FMode != mpPlaying) return;
    FMode = mpStopped;
    ReleasePipeline(); // the sound stream closes now, not when the next piece opens
    Notify(Value);
}

void TMediaPlayer::Notify(TMPNotifyValues Value) {
    FNotifyValue = Value;
    if (OnNotify) OnNotify(this);
}
