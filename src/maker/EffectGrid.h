// The 127 transition effects as small animated previews, drawn by the transition component
// itself, grouped by family, each with its check box. Only previews on screen animate, all
// from one shared timer, so the grid stays cheap however many effects it holds.
#pragma once

#include "maker/SaverDocument.h"

#include <QTimer>
#include <QWidget>
#include <vector>

class QCheckBox;
class TEffectTile;

// Effect numbers by family, families in the order of their first effect.
struct TEffectFamily {
    QString Name;
    QList<int> Effects;
};
QList<TEffectFamily> EffectFamilies();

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

private:
    void ShowEffects();
    void SetEffect(int effect, bool on);

    TSaverDocument* FDocument;
    std::vector<TEffectTile*> FTiles;
    QTimer FTimer;
    qint64 FFrames = 0;
    bool FShowing = false;
};
