// The 127 transition effects as small animated previews, drawn by the transition component
// itself, grouped by family, each with its check box. Only previews on screen animate, all
// from one shared timer, so the grid stays cheap however many effects it holds.
#pragma once

#include "maker/SaverDocument.h"
#include "maker/Thumbnails.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

class QCheckBox;
class TEffectTile;

// Effect numbers by family, families in the order of their first effect.
struct TEffectFamily {
    QString Name;
    QList<int> Effects;
};
QList<TEffectFamily> EffectFamilies();

// The pair the previews pass between while the saver has fewer than two pictures of its own:
// different enough in colour and shape that every effect's movement shows.
QImage StockPreviewPicture(bool second);

class TEffectGrid : public QWidget {
    Q_OBJECT
public:
    explicit TEffectGrid(TSaverDocument* document, QWidget* parent = nullptr);
    ~TEffectGrid() override;

    // All effects the show may use, none, or one family's on or off.
    void SelectAll(bool on);
    void SelectFamily(const QString& family, bool on);
    QCheckBox* EffectCheck(int effect) const;
    // Frames drawn so far by all previews (each tick draws one per visible preview).
    qint64 FramesDrawn() const { return FFrames; }
    // Advances every visible preview by one frame (the shared timer's work).
    void Tick();
    // The picture the previews pass from (0) and to (1): the first two ticked pictures of the
    // saver that decode, centred on its background colour at the previews' size; the stock
    // pair while it has fewer than two.
    QImage PreviewPicture(int which) const { return FPictures[size_t(which)]; }

signals:
    // A preview was clicked (not its check box): the effect to play large.
    void EffectChosen(int effect);

private:
    void ShowEffects();
    void SetEffect(int effect, bool on);
    // Takes the pair as the saver's pictures are now; the previews start over with a new one.
    void ChoosePictures();

    TSaverDocument* FDocument;
    std::vector<TEffectTile*> FTiles;
    TThumbnailCache FThumbnails;
    std::array<QImage, 2> FPictures;
    std::array<QImage, 2> FDimmedPictures; // what an unticked effect's preview plays
    QTimer FTimer;
    qint64 FFrames = 0;
    bool FShowing = false;
};
