/*
 * Shows every effect from 1 to 127 as a small looping preview, grouped by family, each with a
 * check box that turns the effect on or off in the document. One grid timer advances all tiles. A
 * tile builds its TOrvelscreen only once it is first visible, and then swaps back and forth
 * between two pictures. The tiles hold references to the grid's FPictures and FDimmedPictures, so
 * ChoosePictures changes the contents of those arrays in place and restarts every tile. The
 * document's Reset and Changed signals update the check boxes and the picture pair. FShowing stops
 * those updates from being written back as edits.
 */
#include "maker/EffectGrid.h"

#include "install/SettingAssignment.h"
#include "transition/EffectTable.h"
#include "transition/EffectWords.h"
#include "transition/Orvelscreen.h"
#include "platform/WinTypes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The thumbnail cache is built with this size too, so thumbnails arrive already fitted to a tile.
const QSize kPreviewSize(80, 60);
constexpr int kTickMs = 80;      // 12.5 frames a second
constexpr int kProgressStep = 5; // percent per frame: a transition takes 20 frames
constexpr int kHoldTicks = 8;    // frames the finished picture stands before the next one
// Effect i of a family goes to row i / 6, column i % 6; for example, the seventh effect (i = 6)
// starts row 1 at column 0.
constexpr int kColumns = 6;
// Pictures of the saver looked at for the previews' pair: past these, broken files in a row
// leave the stock pair.
constexpr int kPictureTries = 8;

// A thumbnail where the show puts a picture: centred, on the background colour.
QImage Centred(const QImage& thumbnail, TColor background) {
    // The thumbnail is offset by half the spare space on each axis; for example, an 80x45
    // thumbnail is drawn at (0, 7).
    QImage image(kPreviewSize, QImage::Format_RGB32);
    image.fill(ColorToQColor(background));
    QPainter p(&image);
    p.drawImage((kPreviewSize.width() - thumbnail.width()) / 2,
                (kPreviewSize.height() - thumbnail.height()) / 2, thumbnail);
    return image;
}

} // namespace

// Two clearly different drawn pictures, so a transition is visible before the saver has pictures
// of its own. The first is a sky gradient with a sun and a green ground band; the second is orange
// with purple stripes 8 px wide every 16 px and a white diagonal.
QImage StockPreviewPicture(bool second) {
    QImage image(kPreviewSize, QImage::Format_RGB32);
    QPainter p(&image);
    if (!second) {
        QLinearGradient sky(0, 0, 0, kPreviewSize.height());
        sky.setColorAt(0, QColor(30, 80, 200));
        sky.setColorAt(1, QColor(150, 200, 255));
        p.fillRect(image.rect(), sky);
        p.setBrush(QColor(255, 220, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(56, 20), 12, 12);
        p.fillRect(0, 44, kPreviewSize.width(), 16, QColor(40, 140, 60));
    } else {
        p.fillRect(image.rect(), QColor(240, 120, 30));
        for (int x = 0; x < kPreviewSize.width(); x += 16)
            p.fillRect(x, 0, 8, kPreviewSize.height(), QColor(120, 30, 90));
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(0, 0, kPreviewSize.width(), kPreviewSize.height());
    }
    return image;
}

// One effect's preview: the component in manual mode, its progress driven by the grid.
class TEffectTile : public QWidget {
public:
    // The picture arrays are kept by reference, so the grid must keep both arrays alive for as
    // long as its tiles exist, and must only ever replace their contents.
    TEffectTile(int effect, const std::array<QImage, 2>& pictures,
                const std::array<QImage, 2>& dimmed, QWidget* parent)
        : QWidget(parent), Effect(effect), Pictures(pictures), DimmedPictures(dimmed) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        Holder = new QWidget(this);
        Holder->setFixedSize(kPreviewSize);
        Check = new QCheckBox(QString::number(effect), this);
        Check->setObjectName(QStringLiteral("effect-%1").arg(effect));
        Check->setAccessibleName(EffectName(effect));
        setToolTip(EffectName(effect));
        layout->addWidget(Holder);
        layout->addWidget(Check);
    }

    // True when a frame was drawn.
    bool Advance() {
        // Once running, the component covers the holder, which then has no region of its own.
        const QWidget* shown = Screen ? static_cast<QWidget*>(Screen) : Holder;
        // A hidden or scrolled-out tile draws nothing and is not counted. Since Start runs only
        // here, a tile that is never seen never creates a component.
        if (!isVisible() || shown->visibleRegion().isEmpty()) return false;
        if (!Screen) Start();
        // Each cycle is 20 frames of progress followed by 8 held ticks, with Next called on the
        // eighth. That is 28 ticks per picture, about 2.24 s at 80 ms a tick.
        if (Hold > 0) {
            --Hold;
            if (Hold == 0) Next();
            return false;
        }
        // Capping at 100 keeps the test below true even if the step does not divide 100 evenly.
        Progress = std::min(100, Progress + kProgressStep);
        Screen->SetProgress(Progress);
        if (Progress == 100) {
            Screen->StopTransition();
            Hold = kHoldTicks;
        }
        return true;
    }

    // An unticked effect plays its pictures dimmed, from its next frame.
    void SetDimmed(bool dimmed) {
        if (dimmed == Dimmed) return;
        Dimmed = dimmed;
        Restart();
    }
    // Starts over from the first picture at the next frame.
    void Restart() {
        // With Screen gone, the next visible Advance calls Start again, which begins from picture
        // 0. Hold is cleared so the new component does not inherit a pause.
        delete Screen;
        Screen = nullptr;
        Hold = 0;
    }

    const int Effect;
    QCheckBox* Check;
    // Set only for effects in DefaultEffects. When it is empty, a press does nothing except pass
    // the event on.
    std::function<void()> Clicked;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && Clicked) Clicked();
        QWidget::mousePressEvent(event);
    }

private:
    void Start() {
        // The component is parented to the holder and sized to cover it, which is why Advance
        // checks the component's region once it exists.
        Screen = new TOrvelscreen(Holder);
        Screen->SetAutoSize(false);
        Screen->resize(kPreviewSize);
        Screen->SetManual(true);
        // Style 0 runs to 100 and stops at once, so picture 0 is already the standing frame when
        // Next starts the effect towards picture 1.
        Screen->SetStyle(0);
        Screen->show(); // a hidden component composes no frame
        Screen->SetPicture(Shown(0));
        Screen->StartTransition();
        Screen->SetProgress(100);
        Screen->StopTransition();
        // Second is set to true so that Next picks index 1 first.
        Second = true;
        Next();
    }
    // Prepares the transition to the other picture.
    void Next() {
        Screen->SetStyle(TShowStyle(Effect));
        // Second flips on every call, so the pictures alternate 1, 0, 1, ... after the first one.
        Screen->SetPicture(Shown(Second ? 1 : 0));
        Second = !Second;
        Screen->StartTransition();
        Progress = 0;
    }

    // The array is read at call time, so a new pair or a change in dimming applies from the next
    // Start or Next.
    const QImage& Shown(int which) const { return (Dimmed ? DimmedPictures : Pictures)[size_t(which)]; }

    const std::array<QImage, 2>& Pictures; // the grid's pair
    const std::array<QImage, 2>& DimmedPictures;
    bool Dimmed = false;
    QWidget* Holder;
    TOrvelscreen* Screen = nullptr;
    int Progress = 0;
    int Hold = 0;
    bool Second = false;
};

// Families are listed in the order their first effect appears. Numbers that have no table entry go
// under "Other". The list is rebuilt on every call.
QList<TEffectFamily> EffectFamilies() {
    QList<TEffectFamily> families;
    for (int n = 1; n <= 127; ++n) {
        const TEffectEntry* entry = EffectEntry(n);
        const QString name = entry ? QString::fromLatin1(entry->Family) : QStringLiteral("Other");
        auto it = std::find_if(families.begin(), families.end(),
                               [&](const TEffectFamily& f) { return f.Name == name; });
        if (it == families.end())
            families.append({name, {n}});
        else
            it->Effects.append(n);
    }
    return families;
}

TEffectGrid::TEffectGrid(TSaverDocument* document, QWidget* parent)
    : QWidget(parent), FDocument(document), FThumbnails(kPreviewSize),
      FPictures{StockPreviewPicture(false), StockPreviewPicture(true)},
      FDimmedPictures{DimmedPicture(FPictures[0]), DimmedPicture(FPictures[1])} {
    auto* layout = new QVBoxLayout(this);
    for (const TEffectFamily& family : EffectFamilies()) {
        auto* box = new QGroupBox(EffectFamilyWords(family.Name.toLatin1().constData()), this);
        auto* boxLayout = new QVBoxLayout(box);
        auto* buttons = new QHBoxLayout;
        auto* all = new QPushButton(tr("All"), box);
        auto* none = new QPushButton(tr("None"), box);
        all->setObjectName(QStringLiteral("all-") + family.Name);
        none->setObjectName(QStringLiteral("none-") + family.Name);
        const QString name = family.Name;
        connect(all, &QPushButton::clicked, this, [this, name] { SelectFamily(name, true); });
        connect(none, &QPushButton::clicked, this, [this, name] { SelectFamily(name, false); });
        buttons->addWidget(all);
        buttons->addWidget(none);
        buttons->addStretch();
        boxLayout->addLayout(buttons);
        auto* grid = new QGridLayout;
        for (int i = 0; i < family.Effects.size(); ++i) {
            const int effect = family.Effects[i];
            auto* tile = new TEffectTile(effect, FPictures, FDimmedPictures, box);
            // An effect outside DefaultEffects still shows and animates, but its box is disabled
            // and its tooltip gives the reason.
            if (DefaultEffects().test(size_t(effect)))
                tile->Clicked = [this, effect] { emit EffectChosen(effect); };
            else {
                tile->Check->setEnabled(false);
                tile->setToolTip(EffectName(effect) + u'\n' + WhyNeverShown(effect));
            }
            connect(tile->Check, &QCheckBox::toggled, this,
                    [this, effect](bool on) { SetEffect(effect, on); });
            grid->addWidget(tile, i / kColumns, i % kColumns);
            FTiles.push_back(tile);
        }
        boxLayout->addLayout(grid);
        layout->addWidget(box);
    }
    // A Reset reloads both the check boxes and the picture pair. Changed reloads only the one its
    // key concerns.
    connect(document, &TSaverDocument::Reset, this, [this] {
        ShowEffects();
        ChoosePictures();
    });
    connect(document, &TSaverDocument::Changed, this, [this](const QString& key) {
        if (key == QLatin1String("Transitions")) ShowEffects();
        if (key == QLatin1String("Pictures") || key == QLatin1String("BackgroundColor"))
            ChoosePictures();
    });
    // Each finished decode, successful or failed, reruns ChoosePictures, which waits while any
    // picture it looked at is still decoding.
    connect(&FThumbnails, &TThumbnailCache::Ready, this, &TEffectGrid::ChoosePictures);
    connect(&FThumbnails, &TThumbnailCache::Failed, this, &TEffectGrid::ChoosePictures);
    ShowEffects();
    ChoosePictures();
    FTimer.setInterval(kTickMs);
    connect(&FTimer, &QTimer::timeout, this, &TEffectGrid::Tick);
    FTimer.start();
}

TEffectGrid::~TEffectGrid() = default;

void TEffectGrid::Tick() {
    // FFrames counts the frames drawn across all tiles together.
    for (TEffectTile* tile : FTiles)
        if (tile->Advance()) ++FFrames;
}

// The saver's pictures in the show's order: each decoded thumbnail is taken, a file that does
// not decode is passed over, and one still decoding keeps the pair as it is until it is done
// (Ready or Failed comes back here).
void TEffectGrid::ChoosePictures() {
    const TColor background = FDocument->Values().BackgroundColor;
    QList<QImage> own;
    // At most eight paths are tried. For example, if A fails and B and C decode, the pair is B, C;
    // if fewer than two decode, the stock pair is used.
    for (const QString& path : FDocument->ResolvedPictures(kPictureTries)) {
        const bool scrambled = FDocument->IsScrambledPicture(path);
        const QImage thumbnail = FThumbnails.Thumbnail(path, scrambled);
        if (!thumbnail.isNull())
            own << Centred(thumbnail, background);
        else if (!FThumbnails.HasFailed(path, scrambled))
            return;
        if (own.size() == 2) break;
    }
    const std::array<QImage, 2> chosen =
        own.size() == 2 ? std::array<QImage, 2>{own[0], own[1]}
                        : std::array<QImage, 2>{StockPreviewPicture(false), StockPreviewPicture(true)};
    // An unchanged pair returns here, so a repeated Ready signal does not restart every preview.
    if (chosen == FPictures) return;
    FPictures = chosen;
    FDimmedPictures = {DimmedPicture(chosen[0]), DimmedPicture(chosen[1])};
    for (TEffectTile* tile : FTiles) tile->Restart();
}

QCheckBox* TEffectGrid::EffectCheck(int effect) const {
    for (TEffectTile* tile : FTiles)
        if (tile->Effect == effect) return tile->Check;
    return nullptr;
}

void TEffectGrid::ShowEffects() {
    // setChecked emits toggled, which calls SetEffect. This flag makes SetEffect ignore those
    // calls, so loading the document's set does not write it back one effect at a time.
    FShowing = true;
    const TEffectSet effects = FDocument->Effects();
    for (TEffectTile* tile : FTiles) {
        const bool on = effects.test(size_t(tile->Effect));
        tile->Check->setChecked(on);
        tile->SetDimmed(!on);
    }
    FShowing = false;
}

void TEffectGrid::SetEffect(int effect, bool on) {
    if (FShowing) return;
    TEffectSet effects = FDocument->Effects();
    effects.set(size_t(effect), on);
    FDocument->SetEffects(effects);
}

// Replaces the whole set without reading the document: on sets every bit and off clears them all.
void TEffectGrid::SelectAll(bool on) {
    TEffectSet effects;
    if (on) effects.set();
    FDocument->SetEffects(effects);
}

// Only the named family's bits change. A name no family has leaves the set as it was, but it is
// still passed to SetEffects.
void TEffectGrid::SelectFamily(const QString& family, bool on) {
    TEffectSet effects = FDocument->Effects();
    for (const TEffectFamily& f : EffectFamilies())
        if (f.Name == family)
            for (int n : f.Effects) effects.set(size_t(n), on);
    FDocument->SetEffects(effects);
}
