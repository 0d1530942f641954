// The slideshow as the saver will show it, inside the maker's window: the real driver as the
// full-screen show runs it, on the screen the saver will run on made small (its shape, black
// beside it; pictures and caption at their share of it), fed with the document's settings as
// they are now. Settings the driver reads at each picture reach it at once; those it reads
// only when created restart it.
#pragma once

#include "maker/SaverDocument.h"
#include "show/RunOrvelscreen.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class TLivePreview : public QWidget {
    Q_OBJECT
public:
    explicit TLivePreview(TSaverDocument* document, QWidget* parent = nullptr);
    ~TLivePreview() override;

    // The running driver; replaced by each restart.
    TRunOrvelscreen* Driver() const { return FDriver.get(); }
    int Restarts() const { return FRestarts; }
    // Whether a change of this key needs a new driver.
    static bool ReadAtCreation(const QString& key);

    QSize sizeHint() const override { return {400, 300}; }
    // The screen the saver will run on, in device pixels: the desktop's primary screen.
    static QSize ShowScreen();

protected:
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void Restart();
    // Shows the next picture now, entering with `effect` at the saver's speed; the show then
    // goes on with its own effects.
    void PlayEffect(int effect);

private:
    void Changed(const QString& key);
    void Stop();

    // The maker's window frees its children in the order it made them, the document before
    // this preview; a restart falling due after that finds it null.
    QPointer<TSaverDocument> FDocument;
    QWidget* FScreen; // the screen's place: its shape, as large as fits, centred
    std::unique_ptr<TRunOrvelscreen> FDriver;
    QTimer FRestartSoon; // several changes in a row make one restart
    int FRestarts = 0;
};

// Puts the document's settings where the show reads them (Settings, SaverFolder); the first
// keeps the media lists the show has.
void ApplyValuesToShow(const TSaverDocument& document);
void ApplyToShow(const TSaverDocument& document);
