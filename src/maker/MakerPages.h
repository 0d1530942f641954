// The pages of the maker's window, each over the one document.
#pragma once

#include "maker/MediaListModel.h"
#include "maker/SaverDocument.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QWidget>
#include <memory>

class TThumbnailCache;
class TEffectGrid;
class TRunOrvelscreen;

// The "Add pictures" dialog's filter: every ending the saver has a decoder for.
QString PictureFileFilter();

// A thumbnail's label for a cell `width` pixels wide: the name on one line when it fits, else
// on two, the first broken after a blank where one falls in it, the second elided in the
// middle when the rest is still too long (so names that differ at their end stay apart).
QString ThumbnailLabel(const QString& name, const QFontMetrics& metrics, int width);

// Pictures: the thumbnail grid, adding files and folders, removing, "Scramble pictures".
class TPicturesPage : public QWidget {
    Q_OBJECT
public:
    TPicturesPage(TSaverDocument* document, QWidget* parent = nullptr);
    TMediaListModel* Model() const { return FModel; }
    QListView* View() const { return FView; }
    TThumbnailCache* Thumbnails() const { return FThumbnails; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddFiles();
    void AddFolder();
    void RemoveSelected();
    void ShowEmptyHint();

    TSaverDocument* FDocument;
    TThumbnailCache* FThumbnails;
    TMediaListModel* FModel;
    QListView* FView;
    QLabel* FEmptyHint;
};

// Music: the list, its options and a play button for one piece.
class TMusicPage : public QWidget {
    Q_OBJECT
public:
    TMusicPage(TSaverDocument* document, QWidget* parent = nullptr);
    ~TMusicPage() override;
    TMediaListModel* Model() const { return FModel; }

private:
    void PlaySelected();

    TMediaListModel* FModel;
    QListView* FView;
};

// Transitions: speed, reversing, and the effect grid with all / none.
class TTransitionsPage : public QWidget {
    Q_OBJECT
public:
    TTransitionsPage(TSaverDocument* document, QWidget* parent = nullptr);
    TEffectGrid* Grid() const { return FGrid; }

private:
    TEffectGrid* FGrid;
};

// The caption's look with the settings as they are now, drawn by the show's own code for a
// picture named Sunset.jpg.
class TCaptionSample : public QWidget {
    Q_OBJECT
public:
    explicit TCaptionSample(TSaverDocument* document, QWidget* parent = nullptr);
    ~TCaptionSample() override;
    QSize sizeHint() const override { return {360, 120}; }
    // The caption text the show would draw now.
    QString Text();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TSaverDocument* FDocument;
    QWidget* FHost;
    std::unique_ptr<TRunOrvelscreen> FDriver;
};

QWidget* MakeCaptionPage(TSaverDocument* document, QWidget* parent);
