/*
 * Each timer tick asks the loader to decode the picture the next NextPicture will choose. While
 * that decode runs, the tick returns and the loader's OnReady brings it back. Pictures known not
 * to load are passed over within a time and count budget, then ShowNext loads the chosen picture,
 * preferring the decoded one, and starts a transition. The prediction works by running ChooseIndex
 * on a copy of SequenceIndex with the random seed restored afterwards, so it matches the real
 * choice only if nothing else draws from the generator in between. TransitionComplete turns the
 * timer on again and prefetches the following picture.
 */
#include "show/RunOrvelscreen.h"

#include "platform/Random.h"
#include "platform/Timer.h"
#include "settings/MediaLists.h"
#include "settings/SaverSettings.h"
#include "show/Descrambler.h"

#include <QFileInfo>
#include <QWidget>
#include <utility>

namespace {

// Only the first tick uses this; ShowNext sets every later interval from ImageInterval.
constexpr int kFirstTick = 100; // ms after creation

// The folder part of a path, separator kept ("" without one). Both separators count, as a
// settings file made on Windows may hold either.
QString FolderOf(const QString& path) {
    // Example: "C:\pics/a.jpg" has '\' at 2 and '/' at 7, so cut is 7 and the result is
    // "C:\pics/"; with no separator cut is -1 and left(0) gives "".
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.left(cut + 1);
}

QString FileNameOf(const QString& path) {
    return path.mid(FolderOf(path).size());
}

// The extension with its dot, from the last dot of the file name ("" without one).
QString ExtensionOf(const QString& path) {
    // Only the file name is searched, so a dot in a folder name ("my.dir/file") yields "";
    // "a.b.jpg" yields ".jpg".
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

// Linear search; for example 3 gives Step 4, Delay 30.
const TSpeedEntry* FindSpeed(int32_t effectSpeed) {
    for (const TSpeedEntry& row : SpeedTable)
        if (row.EffectSpeed == effectSpeed) return &row;
    return nullptr;
}

int32_t IntervalMilliseconds(int32_t seconds) {
    // The product is taken unsigned, so an overflow wraps instead of being undefined; 5 seconds
    // gives 5000.
    return int32_t(uint32_t(seconds) * 1000u);
}

// On an empty list the loop never runs, so first() is never called.
bool AllEntriesEqual(const QStringList& list) {
    for (const QString& entry : list)
        if (entry != list.first()) return false;
    return true;
}

std::unique_ptr<TRunOrvelscreen> TRunOrvelscreen::Create(QWidget* host, bool previewMode,
                                                         QSize screen) {
    std::unique_ptr<TRunOrvelscreen> driver(new TRunOrvelscreen);
    // A throw leaves the members set so far in place, which is why later methods test Viewer,
    // Loader and IntervalTimer for null.
    try {
        driver->CreateSteps(host, previewMode, screen);
    } catch (...) {
    }
    return driver;
}

void TRunOrvelscreen::CreateSteps(QWidget* host, bool previewMode, QSize screen) {
    Viewer = new TOrvelscreen(host);
    Viewer->ScreenSize = screen;
    Viewer->SetColor(0x000000);
    Viewer->SetAlign(alClient);
    Viewer->SetAutoSize(false);
    Viewer->SetBgMode(bmNone);
    Viewer->SetCenter(true);
    Viewer->SetStretch(false);
    Viewer->SetStretchFine(false);
    Viewer->show();
    // Runs after the fixed defaults above, so the settings' background colour replaces the black.
    ApplySettings();
    PreviewMode = previewMode;
    Viewer->FitPicture = true;
    if (previewMode) Viewer->PadToClient = true;
    Viewer->OnComplete = [this](TCustomOrvelscreen* sender) { TransitionComplete(sender); };
    CurrentFile.clear();
    SequenceIndex = -1;
    // OnReady resumes a waiting tick only while the timer is on, so Halt turning the timer off
    // ends the wait.
    Loader = std::make_unique<TPictureLoader>([this] {
        if (TickWaiting && IntervalTimer && IntervalTimer->Enabled()) IntervalTick();
    });
    IntervalTimer = std::make_unique<TTimer>();
    IntervalTimer->OnTimer = [this] { IntervalTick(); };
    IntervalTimer->SetInterval(kFirstTick);
    IntervalTimer->SetEnabled(true);
    // Prefetch needs the timer running, so it must follow SetEnabled.
    Prefetch();
}

TRunOrvelscreen::~TRunOrvelscreen() {
    // The host may outlive the driver for a moment; its component must not call back here.
    if (Viewer) Viewer->OnComplete = nullptr;
}

void TRunOrvelscreen::ApplySettings() {
    if (!Viewer) return;
    Viewer->FitAlways = Settings.StetchImage;
    Viewer->SetColor(Settings.BackgroundColor);
    Viewer->ExifOrientation = Settings.ExifOrientation;
    Viewer->ExtraFormats = Settings.ExtraFormats;
    Viewer->SmoothScaling = Settings.SmoothScaling;
    if (const TSpeedEntry* speed = FindSpeed(Settings.EffectSpeed)) {
        Viewer->SetStep(speed->Step);
        Viewer->SetDelay(speed->Delay);
    }
    Viewer->CaptionPosition = uint8_t(Settings.Position);
    Viewer->CaptionX = Settings.X;
    Viewer->CaptionY = Settings.Y;
    QFont font(Settings.FontName);
    // A size of 0 or less keeps the font's default size.
    if (Settings.FontSize > 0) font.setPointSize(Settings.FontSize);
    font.setBold(Settings.FontBold);
    font.setItalic(Settings.FontItalic);
    font.setUnderline(Settings.FontUnderline);
    font.setStrikeOut(Settings.FontStrikeout);
    Viewer->CaptionFont.Font = font;
    Viewer->CaptionFont.Color = Settings.FontColor;
}

void TRunOrvelscreen::IntervalTick() {
    TickWaiting = false;
    // An invalid clock marks a fresh tick; a tick resumed by OnReady keeps its clock, skip count
    // and limit, because the early return below leaves the clock valid.
    if (!TickClock.isValid()) {
        TickClock.start();
        TickSkipped = 0;
        const QStringList& list = Settings.PictureList;
        // Four distinct entries allow 3 skips; an all-equal list allows 0, since every skip would
        // choose the same file again.
        TickSkipLimit = AllEntriesEqual(list) ? 0 : int32_t(list.size()) - 1;
    }
    for (;;) {
        const std::optional<TPictureRequest> request = NextRequest();
        if (request && Loader) {
            // Start does nothing when Prefetch already asked for this request, so an earlier
            // decode is reused.
            Loader->Start(*request);
            if (Loader->Busy(*request)) {
                TickWaiting = true; // the loader's OnReady comes back here
                return;
            }
        }
        // Not Busy after Start means the request is Done, so Failed reports whether its decode
        // gave a null picture; no request means the file is missing.
        const bool fails = NextPictureFails(request);
        if (!fails || !MaySkip()) {
            LastTickFailed = fails;
            break;
        }
        // SkipPicture advances CurrentFile and the sequence for real, so the next NextRequest
        // predicts the picture after the skipped one.
        SkipPicture(request);
    }
    TickClock.invalidate();
    ShowNext();
}

void TRunOrvelscreen::TickNow() {
    if (!IntervalTimer) return;
    IntervalTimer->SetEnabled(true);
    IntervalTick();
}

bool TRunOrvelscreen::NextPictureFails(const std::optional<TPictureRequest>& request) const {
    if (!Viewer || Settings.PictureList.isEmpty()) return false;
    if (!request) return true; // no such file
    return Loader && Loader->Failed(*request);
}

bool TRunOrvelscreen::MaySkip() const {
    // After a failed tick no skip is allowed; otherwise up to TickSkipLimit skips while under
    // TickTryBudget ms.
    return !LastTickFailed && TickSkipped < TickSkipLimit && TickClock.elapsed() < TickTryBudget;
}

void TRunOrvelscreen::SkipPicture(const std::optional<TPictureRequest>& request) {
    // NextRequest restored the seed, so this real draw matches the one it predicted.
    CurrentFile = Settings.PictureList[ChooseIndex(SequenceIndex)];
    // Taking clears Done, so a later tick reaching this file asks for a fresh decode.
    if (request && Loader) Loader->Take(*request); // the failure is not kept
    ++TickSkipped;
}

void TRunOrvelscreen::ShowNext() {
    // The timer stays off through the load; for example ImageInterval 5 sets 5000 ms for later
    // ticks.
    IntervalTimer->SetEnabled(false);
    IntervalTimer->SetInterval(IntervalMilliseconds(Settings.ImageInterval));
    NextPicture();
    NextEffect();
    // A tick that started no transition (nothing loadable yet) gets no OnComplete: the timer
    // runs on, so the next tick tries the next picture, one attempt per interval. An empty
    // list has nothing to try and stays still.
    if (!Settings.PictureList.isEmpty() && !(Viewer && Viewer->Animating())) {
        IntervalTimer->SetEnabled(true);
        Prefetch();
    }
}

int32_t TRunOrvelscreen::ChooseIndex(int32_t& sequenceIndex) const {
    const QStringList& list = Settings.PictureList;
    const int32_t count = int32_t(list.size());
    // An all-equal list returns 0 without touching sequenceIndex or the generator.
    if (AllEntriesEqual(list)) return 0;
    int32_t i = 0;
    if (Settings.RandomImage) {
        // With two or more different entries the same file never comes twice in a row.
        do {
            i = Random(count);
        } while (count > 1 && list[i] == CurrentFile);
        return i;
    }
    // From -1 the first call gives 0; with 3 entries, index 2 wraps to 0.
    if (++sequenceIndex > count - 1) sequenceIndex = 0;
    return sequenceIndex;
}

std::optional<TPictureRequest> TRunOrvelscreen::NextRequest() const {
    if (!Viewer || Settings.PictureList.isEmpty()) return std::nullopt;
    // The seed is saved so the trial choice below consumes no draws.
    const uint32_t seed = RandSeed();
    int32_t sequenceIndex = SequenceIndex;
    const QString file = Settings.PictureList[ChooseIndex(sequenceIndex)];
    SetRandSeed(seed);
    // A missing path gives nullopt, which NextPictureFails counts as a failure.
    if (!QFileInfo(file).isFile()) return std::nullopt;
    return RequestFor(file);
}

TPictureRequest TRunOrvelscreen::RequestFor(const QString& fileName) const {
    // The fit is snapshotted now; if the viewer's fit or the file changes before the show, the
    // request differs and LoadPrefetched misses.
    return PictureRequest(fileName, Settings.ImageEncrypt, Viewer->FitSnapshot());
}

void TRunOrvelscreen::Prefetch() {
    // A timer that will not fire (interval 0) shows no next picture.
    if (!Loader || !IntervalTimer || !IntervalTimer->Running()) return;
    if (const std::optional<TPictureRequest> request = NextRequest()) Loader->Start(*request);
}

bool TRunOrvelscreen::LoadPrefetched() {
    if (!Loader) return false;
    // Take waits when this request's decode runs; it returns nullopt when the loader holds a
    // different request or none.
    const std::optional<QImage> picture = Loader->Take(RequestFor(CurrentFile));
    if (!picture) return false;
    // A failed decode arrives as a null image inside the optional and still counts as handled, so
    // the file is not read again on this thread.
    Viewer->LoadDecodedPicture(*picture, UpperExtension(CurrentFile));
    return true;
}

void TRunOrvelscreen::NextPicture() {
    try {
        const QStringList& list = Settings.PictureList;
        // CurrentFile advances even to a missing file; with an empty list it keeps its last value.
        if (!list.isEmpty()) CurrentFile = list[ChooseIndex(SequenceIndex)];
        if (!Viewer || CurrentFile.isEmpty() || !QFileInfo(CurrentFile).isFile()) return;
        BuildCaptionText();
        if (LoadPrefetched()) return;
        if (Settings.ImageEncrypt)
            LoadScrambledPicture(*Viewer, CurrentFile);
        else
            Viewer->LoadPictureFile(CurrentFile);
    } catch (...) {
    }
}

void TRunOrvelscreen::BuildCaptionText() {
    if (!Viewer) return;
    Viewer->CaptionText.clear();
    // The text is cleared first, so a hidden caption or a preview shows none.
    if (Settings.ForceHide || Settings.Position == cpNone || PreviewMode) return;
    QString text;
    if (Settings.IncludeFilename) {
        text = NameWithoutExt(CurrentFile);
        if (Settings.Filepath) text = FolderOf(CurrentFile) + text;
        if (Settings.FileExt) text += ExtensionOf(CurrentFile);
    }
    // The additional text goes in front of the name part, e.g. "Now: " + "a".
    if (Settings.IncludeAdditionalText) text = Settings.AddtionalText + text;
    Viewer->CaptionText = text;
    if (!text.isEmpty()) Viewer->repaint();
}

void TRunOrvelscreen::NextEffect() {
    if (Settings.PictureList.isEmpty() || !Viewer) return;
    try {
        if (Viewer->Animating()) {
            // Cut the running transition short; the picture this tick chose is replaced by
            // the one after it.
            Viewer->StopTransition();
            // Calling NextPicture again advances the choice, so the picture this tick loaded is
            // replaced by the next one.
            NextPicture();
        }
        int effect = std::exchange(ChosenEffect, 0);
        // With no effect enabled and none chosen, effect stays 0.
        if (effect == 0 && Settings.EnabledEffects.any()) {
            // Bit 0 is never set, so a set with any bit holds one of 1..127.
            do {
                // Drawing repeats until it hits an enabled bit.
                effect = 1 + Random(127);
            } while (!Settings.EnabledEffects.test(size_t(effect)));
        }
        Viewer->RandomPosition = Settings.RandomPosition;
        Viewer->SetStyle(TShowStyle(effect));
        if (Settings.AllowReverseTransition) Viewer->SetReverse(Random(3) == 0);
        if (Settings.ClearOldImage) {
            // The repaint shows the cleared screen before the transition starts.
            Viewer->ClearScreen();
            Viewer->repaint();
        }
        Viewer->StartTransition();
    } catch (...) {
    }
}

void TRunOrvelscreen::Halt() {
    if (IntervalTimer) IntervalTimer->SetEnabled(false);
    if (Viewer) Viewer->StopTransition();
}

void TRunOrvelscreen::TransitionComplete(TCustomOrvelscreen*) {
    if (IntervalTimer) IntervalTimer->SetEnabled(true);
    // The picture after this one is decoded while this one stands.
    Prefetch();
}
