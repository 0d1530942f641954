// The slideshow driver: turns one transition picture component into a slideshow. A timer
// tick picks the next picture, builds its caption, loads it, picks an effect and starts the
// transition; the component's completion turns the timer on again, so "ImageInterval" is the
// time a picture stands after its transition. Every failure is swallowed: the show goes on
// with what it has.
#pragma once

#include "show/PictureLoader.h"
#include "transition/Orvelscreen.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

class TTimer;
class QWidget;

// EffectSpeed -> the component's Step (percent per frame) and Delay (ms per frame).
struct TSpeedEntry {
    int32_t EffectSpeed;
    uint16_t Step;
    uint16_t Delay;
};
inline constexpr TSpeedEntry SpeedTable[] = {
    {1, 10, 1}, {2, 6, 20}, {3, 4, 30}, {4, 2, 30}, {5, 1, 30},
};
// The row for EffectSpeed, or nullptr: then Step and Delay stay as they are.
const TSpeedEntry* FindSpeed(int32_t effectSpeed);

// Milliseconds of an "ImageInterval" in seconds, as a 32-bit product (wrapping).
int32_t IntervalMilliseconds(int32_t seconds);

class TRunOrvelscreen {
public:
    // Host owns and parents the component. Never throws: the driver comes back as far as its
    // creation got. `screen`: the screen the host stands for in small (the component's
    // ScreenSize), empty for none.
    static std::unique_ptr<TRunOrvelscreen> Create(QWidget* host, bool previewMode,
                                                   QSize screen = {});
    ~TRunOrvelscreen();
    TRunOrvelscreen(const TRunOrvelscreen&) = delete;
    TRunOrvelscreen& operator=(const TRunOrvelscreen&) = delete;

    void ApplySettings();
    // Handler of IntervalTimer: ShowNext once the picture it will choose is decoded. Until
    // then the tick waits with the timer left on; the timer turned off ends the wait. A
    // picture known not to load (missing, or its decode failed) is passed over at once for
    // the one after it in the show's order, for at most TickTryBudget ms and once round the
    // list per tick; after a tick that ended on a picture that failed, the next tick tries
    // only one (so a list of nothing but broken pictures costs what one try a tick costs).
    void IntervalTick();
    void ShowNext();
    // A tick now, also while a transition runs (it is cut short): the timer goes on first, so
    // that a tick waiting for the loader ends when the picture is decoded.
    void TickNow();
    void NextPicture();
    void BuildCaptionText();
    void NextEffect();
    void TransitionComplete(TCustomOrvelscreen* sender);
    // Stops the show where it stands: the interval timer first, so that nothing starts anew,
    // then the running transition.
    void Halt();

    // The component; its host frees it, so it may be gone before the driver.
    QPointer<TOrvelscreen> Viewer;
    std::unique_ptr<TTimer> IntervalTimer;
    QString CurrentFile;        // full path of the picture chosen last; empty at start
    int32_t SequenceIndex = -1; // index of the picture taken last in list order
    bool PreviewMode = false;
    // The effect the next transition plays instead of one drawn from the enabled set, then
    // cleared; 0: none chosen (the maker plays an effect the user clicks).
    int32_t ChosenEffect = 0;
    // Decodes the picture the next tick will choose while the current one stands.
    std::unique_ptr<TPictureLoader> Loader;

private:
    TRunOrvelscreen() = default;
    void CreateSteps(QWidget* host, bool previewMode, QSize screen);
    // The index NextPicture takes next; advances sequenceIndex and draws as NextPicture does.
    int32_t ChooseIndex(int32_t& sequenceIndex) const;
    // The request for the picture the next NextPicture will choose, if nothing else draws from
    // the generator before; the generator and SequenceIndex are left as they were.
    std::optional<TPictureRequest> NextRequest() const;
    TPictureRequest RequestFor(const QString& fileName) const;
    void Prefetch();
    // Hands CurrentFile's decoded picture to Viewer when the loader has it for the control as
    // it is now; false when it must be loaded here.
    bool LoadPrefetched();

    // Whether the picture the next NextPicture chooses is known not to load; `request` is
    // NextRequest's.
    bool NextPictureFails(const std::optional<TPictureRequest>& request) const;
    bool MaySkip() const;
    // Passes over the picture NextPicture would choose, as a tick that failed on it would.
    void SkipPicture(const std::optional<TPictureRequest>& request);

    bool TickWaiting = false;    // a tick waits for the loader
    QElapsedTimer TickClock;     // since the running tick began; invalid between ticks
    int32_t TickSkipped = 0;     // pictures the running tick passed over
    int32_t TickSkipLimit = 0;   // at most this many (once round the list less one)
    bool LastTickFailed = false; // the last tick ended on a picture that did not load
};

// Milliseconds a tick may spend passing over pictures that do not load.
inline constexpr int TickTryBudget = 1000;

// True when every entry equals every other (exact, case-sensitive); true for 0 or 1 entries.
bool AllEntriesEqual(const QStringList& list);
