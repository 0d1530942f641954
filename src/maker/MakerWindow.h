// The maker's main window: one saver at a time, its pages on the left, the live preview on
// the right with "Full screen", "Install as screen saver" (XScreenSaver) and "Use as my screen
// saver" (imagesaver-idle, with its delay) below it, and which of the two is in use.
#pragma once

#include "install/SaverMedia.h"
#include "maker/SaverDocument.h"

#include <QLocale>
#include <QMainWindow>
#include <atomic>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class THelpWindow;
class TLivePreview;
class TPicturesPage;
class TMusicPage;
class TTransitionsPage;

// The folders of a path that did not exist, made so that a file dialog opens where it
// suggests (it opens in the working folder when that is missing). Those still empty when
// this ends are removed again, deepest first.
class TFolderForDialog {
public:
    explicit TFolderForDialog(const QString& folder);
    ~TFolderForDialog();
    TFolderForDialog(const TFolderForDialog&) = delete;
    TFolderForDialog& operator=(const TFolderForDialog&) = delete;

private:
    QStringList FMade; // deepest last
};

class TMakerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMakerWindow(QWidget* parent = nullptr);
    ~TMakerWindow() override;

    TSaverDocument* Document() const { return FDocument; }
    TLivePreview* Preview() const { return FPreview; }
    TPicturesPage* PicturesPage() const { return FPictures; }
    TMusicPage* MusicPage() const { return FMusic; }
    TTransitionsPage* TransitionsPage() const { return FTransitions; }
    QTabWidget* Pages() const { return FPages; }
    QPlainTextEdit* Messages() const { return FMessages; }
    // The help window F1 opened; nullptr before the first.
    THelpWindow* Help() const { return FHelp; }
    // Below the pages while a save copies media: how far it is, and the button that stops it.
    QProgressBar* SaveProgress() const { return FSaveProgress; }
    QPushButton* CancelSaveButton() const { return FCancelSave; }
    // How a save copies a media file that needs no change; a test or benchmark slows it down
    // to stand for a slow disk.
    TCopyFile MediaCopy = PlainCopy;
    // The process "Full screen" started last; 0 when none started.
    qint64 FullScreenPid() const { return FFullScreenPid; }

    // Opens the saver at `path` (a folder with several asks which); true once it is open.
    bool OpenSaver(const QString& path);
    // Shows the window with the saver at `path` (empty: a new saver) opening in it, as the
    // program starts.
    void ShowWithSaver(const QString& path);
    bool SaveSaver();
    bool SaveSaverAs();
    // Asks what to do with unsaved changes; false: the user cancelled.
    bool MaybeSave();
    void Say(const QString& message);

    // Recently opened or saved settings files, newest first.
    static QStringList RecentSavers();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeMenus();
    void NewSaver();
    void OpenDialog();
    void OpenFolderDialog();
    QString ChooseSaverFile(const QString& path);
    void RunFullScreen();
    void Install();
    void UseAsScreenSaver();
    // Says which way makes the saver the screen saver now, and shows the delay in use.
    void UpdateScreenSaverUse();
    void Remember(const QString& settingsPath);
    void FillRecentMenu();
    void UpdateTitle();
    // F1: the manual page's section for the page shown.
    void ShowPageHelp();
    // Reports a save's outcome; returns ok.
    bool Saved(bool ok, const QString& error);
    // Writes the saver folder on a thread of its own while the window answers, with the
    // progress shown and Cancel on.
    bool WriteAnswering(TSaverWrite& write, QString* error);
    // Pages and file commands off while the document reads or saves.
    void UpdateBusy();

    TSaverDocument* FDocument;
    QTabWidget* FPages;
    TLivePreview* FPreview;
    TPicturesPage* FPictures;
    TMusicPage* FMusic;
    TTransitionsPage* FTransitions;
    QPlainTextEdit* FMessages;
    QSpinBox* FIdleDelay; // minutes
    QLabel* FInUse;
    QWidget* FSide;
    QProgressBar* FSaveProgress;
    QPushButton* FCancelSave;
    std::atomic<bool> FCancelling = false; // Cancel was pressed during the running save
    QMenu* FRecentMenu = nullptr;
    QList<QAction*> FFileActions; // every command of the File menu but Quit
    qint64 FFullScreenPid = 0;
    THelpWindow* FHelp = nullptr; // made on the first F1
};

// Makes the maker speak the locale's language where it has a translation (German, French),
// else English; Qt's own texts too where the system has them. Replaces what an earlier call
// installed.
void InstallMakerTranslations(const QLocale& locale);
// What --help or --version as the first argument prints; empty for any other command line.
QString MakerInfoText(const QStringList& args);
// The program: the window, with the saver named on the command line open; with no display
// that answers, one line that says so and status 1.
int RunMaker(int argc, char** argv);
