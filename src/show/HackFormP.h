// The show as an XScreenSaver hack: the slideshow, captions and all, inside the window the
// daemon made for it (one process per monitor), filling that window exactly and following its
// size. The daemon owns input, cursor, locking and the end of the show, so this form watches
// no input, leaves the cursor alone, checks no password and shows no closing message. It ends
// on SIGTERM or when its window goes. Of the processes of one saver folder only the one that
// takes the music lock plays the music.
#pragma once

#include "show/RunOrvelscreen.h"

#include <QSize>
#include <QWidget>
#include <cstdint>
#include <memory>

class TForeignEmbedding;
class TForeignWindowWatch;
class TTimer;

class THackForm : public QWidget {
    Q_OBJECT
public:
    // HostWindow: the daemon's X11 window id. A window that does not exist (or is gone before
    // the show starts) ends the program at once with status 0 and shows nothing: a hack must
    // never map a window of its own.
    explicit THackForm(uint32_t hostWindow, QWidget* parent = nullptr);
    ~THackForm() override;

    // Whether the form lives inside the host window.
    bool Embedded() const { return FEmbedding != nullptr; }
    // Whether this process plays the saver's music: it holds the music lock.
    bool PlaysMusic() const { return FPlaysMusic; }

    void setVisible(bool visible) override;

    std::unique_ptr<TRunOrvelscreen> Driver;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void StartMusic();
    void HostResized(QSize size);
    // SIGTERM or the host's end: music and show stopped, event loop ended.
    void EndShow();

    uint32_t FHostWindow;
    std::unique_ptr<TForeignEmbedding> FEmbedding;
    bool FHostMissing = false;
    bool FShown = false;
    bool FPlaysMusic = false;
    TTimer* FMusicRetry = nullptr; // asks for the music lock again while another holds it
    std::unique_ptr<TForeignWindowWatch> FWatch;
};
