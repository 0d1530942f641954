// The preview: the slideshow in preview mode inside a window of another program (the host
// names it on the command line), following the host's size. No music, no input watch, no
// caption, cursor left alone.
// Without a host window it is an ordinary window at its design place and size.
#pragma once

#include "show/RunOrvelscreen.h"

#include <QWidget>
#include <cstdint>
#include <memory>

class TForeignEmbedding;
class TForeignWindowWatch;

class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    // ParentWindow: the host's X11 window id, 0 for none. A host window that does not exist
    // (or is gone before the preview shows) ends the program at once with status 0: there is
    // nothing to draw into, and a window of its own would appear where nobody asked for one.
    explicit TPreviewForm(uint32_t parentWindow, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Whether the form lives inside the host window.
    bool Embedded() const { return FEmbedding != nullptr; }

    void setVisible(bool visible) override;

    std::unique_ptr<TRunOrvelscreen> Driver;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateParams();
    void FormCreate();
    void FitToHost();
    void FormShow();
    void HostGone();

    uint32_t FParentWindow;
    std::unique_ptr<TForeignEmbedding> FEmbedding;
    bool FHostMissing = false;
    bool FShown = false;
    int FLeft = 0, FTop = 0; // the client area's place in the host (the frame outside it)
    std::unique_ptr<TForeignWindowWatch> FWatch;
};
