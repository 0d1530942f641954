// The saver's settings dialog: the main window in run modes 1 and 2. It loads its controls
// from `Settings` when shown, and OK stores them back and writes the settings file. Closing
// it by either button or the title bar ends the program (the application quits when its last
// window closes).
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TClickLabel;
class TFlatColorComboBox;
class TFlatSpinEditInteger;
class TFlatStyle;

class TDistributeConfigForm : public QDialog {
    Q_OBJECT
public:
    // Hands an address to the desktop; returns whether it was opened.
    using TUrlOpener = std::function<bool(const QUrl&)>;

    explicit TDistributeConfigForm(QWidget* parent = nullptr);
    ~TDistributeConfigForm() override;

    // Replaces QDesktopServices::openUrl, so tests see what would be opened.
    void SetUrlOpener(TUrlOpener opener) { FOpenUrl = std::move(opener); }

    // The event handlers, public so that tests and the program entry can drive them.
    void FormShow();
    void ShowCursorCheckClick();
    void _BtnOKClick();  // OK
    void Button1Click(); // Cancel
    void _TextWebsiteClick(const QLabel* clicked);

    // The caption the form has at design time; FormShow appends the saver's title to it.
    static constexpr const char* kDesignCaption = "Image Saver Setting";
    // The building tool's address shown in the "Powered by" line (disabled, never opened).
    static constexpr const char* kBuilderWebsite = "www.pellax.com";
    static constexpr int kClientWidth = 413;
    static constexpr int kClientHeight = 322;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void DecorateControls();
    void SetTabOrders();
    void ConnectHandlers();
    // Each fixed caption gets the largest font size, up to its design size, at which it fits
    // its control with the fonts at hand.
    void FitTexts();
    void FitPoweredByLine();
    // The controls' values into Settings: what OK does before it writes the file.
    void StoreControls();
    template <class T> T* Control(const char* name) const;

    std::unique_ptr<TFlatStyle> FFlatStyle;
    TUrlOpener FOpenUrl;

    // The controls under their design names, which are also their object names.
    QLabel* title_label = nullptr; // the saver's title (ScrName)
    QLabel* AuthorLabel = nullptr;
    TClickLabel* WebsiteLabel = nullptr;
    QTabWidget* PageControl1 = nullptr; // the pages: Options, Exit Conditions, Readme
    TFlatColorComboBox* BackcolorCb = nullptr;
    TFlatSpinEditInteger* IntervalEdit = nullptr;
    TFlatSpinEditInteger* SpeedEdit = nullptr;
    QRadioButton* OriginalRadio = nullptr;
    QRadioButton* StretchRadio = nullptr;
    QRadioButton* NormalizeRadio = nullptr;
    QRadioButton* RandomizeRadio = nullptr;
    QCheckBox* PlayMusicCheck = nullptr;
    QCheckBox* CaptionCheck = nullptr;
    QCheckBox* MouseMoveCheck = nullptr;
    QCheckBox* MousePressCheck = nullptr;
    QCheckBox* KeyboardCheck = nullptr;
    QCheckBox* ShowCursorCheck = nullptr;
    QLabel* AlertLabel = nullptr;
    QPlainTextEdit* Memo1 = nullptr; // the Readme page's text
    QLabel* _TextPellax = nullptr; // the "Powered by" line, always disabled
    TClickLabel* _TextWebsite = nullptr;
    QPushButton* _BtnOK = nullptr;  // OK: stores, writes and closes
    QPushButton* Button1 = nullptr; // Cancel: closes without storing
};

// Creates and shows the settings dialog as the program's main window (run modes 1 and 2). The
// caller owns the window and runs the event loop; the dialog closes itself on OK (after the
// settings are written), on Cancel and from the title bar, never on Escape. With
// Qt::WA_DeleteOnClose set by the caller, closing deletes it.
QWidget* CreateSettingsDialog();
