#include "music/MediaPlayer.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <gst/gst.h>

namespace {

// Real sound outputs in the order tried. A sink counts when it can open its device; without
// any, Open fails instead of playing into a fake sink at full speed.
constexpr const char* SinkNames[] = {"pulsesink", "alsasink"};

bool GstReady() {
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
    return ready;
}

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

[[noreturn]] void Fail(const char* what) {
    throw EMediaPlayerError(what);
}

} // namespace

TMediaPlayer::TMediaPlayer(QObject* Owner) : QObject(Owner) {}

TMediaPlayer::~TMediaPlayer() {
    Close();
}

int TMediaPlayer::SyncHandler(GstBus*, GstMessage* Message, void* Self) {
    // Runs on a GStreamer thread: only hands the news to the GUI thread.
    auto* self = static_cast<TMediaPlayer*>(Self);
    const GstMessageType type = GST_MESSAGE_TYPE(Message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
        const unsigned generation = self->Generation;
        const TMPNotifyValues value = type == GST_MESSAGE_EOS ? nvSuccessful : nvFailure;
        QMetaObject::invokeMethod(
            self, [self, generation, value] { self->PlayFinished(generation, value); },
            Qt::QueuedConnection);
    }
    return GST_BUS_DROP; // nobody pops the bus: keep nothing queued on it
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
    Pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* audio = MakeAudioSink();
    GstElement* video = gst_element_factory_make("fakesink", nullptr);
    if (!Pipeline || !audio) {
        g_free(uri);
        if (audio) gst_object_unref(audio);
        if (video) gst_object_unref(video);
        Close();
        Fail("no playbin or no sound output");
    }
    g_object_set(Pipeline, "uri", uri, "audio-sink", audio, nullptr);
    if (video) g_object_set(Pipeline, "video-sink", video, nullptr);
    g_free(uri);
    GstBus* bus = gst_element_get_bus(Pipeline);
    gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&SyncHandler), this, nullptr);
    gst_object_unref(bus);

    // Decode up to the first sound: a file nothing can decode fails here, not in Play.
    gst_element_set_state(Pipeline, GST_STATE_PAUSED);
    GstState state = GST_STATE_NULL;
    const GstStateChangeReturn result = gst_element_get_state(
        Pipeline, &state, nullptr, static_cast<GstClockTime>(OpenTimeoutMs) * GST_MSECOND);
    if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC ||
        state != GST_STATE_PAUSED) {
        Close();
        Fail("the file cannot be played");
    }
    FMode = mpStopped;
}

void TMediaPlayer::Play() {
    if (!Pipeline) Fail("nothing open");
    if (FMode == mpPlaying) return;
    ++Generation;
    if (AtEnd) gst_element_seek_simple(Pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
    AtEnd = false;
    if (gst_element_set_state(Pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        Fail("playing cannot start");
    FMode = mpPlaying;
}

void TMediaPlayer::Stop() {
    if (!Pipeline || FMode != mpPlaying) return;
    ++Generation; // an end of stream still on its way belongs to the aborted play
    gst_element_set_state(Pipeline, GST_STATE_PAUSED);
    FMode = mpStopped;
    // As a play command that is interrupted: the abort is reported afterwards, from the
    // event loop, even when Close follows at once.
    QMetaObject::invokeMethod(
        this, [this] { Notify(nvAborted); }, Qt::QueuedConnection);
}

void TMediaPlayer::Close() {
    ++Generation;
    if (Pipeline) {
        gst_element_set_state(Pipeline, GST_STATE_NULL); // joins the streaming threads
        GstBus* bus = gst_element_get_bus(Pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(Pipeline);
        Pipeline = nullptr;
    }
    FMode = mpNotReady;
    AtEnd = false;
}

void TMediaPlayer::PlayFinished(unsigned PlayGeneration, TMPNotifyValues Value) {
    if (PlayGeneration != Generation || FMode != mpPlaying) return;
    FMode = mpStopped;
    AtEnd = Value == nvSuccessful;
    Notify(Value);
}

void TMediaPlayer::Notify(TMPNotifyValues Value) {
    FNotifyValue = Value;
    if (OnNotify) OnNotify(this);
}
