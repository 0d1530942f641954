/*
 * Builds the maker's main window around one TSaverDocument that every page, the preview and the
 * side buttons share, and runs the program around it. File commands first pass through MaybeSave,
 * then replace or write the document. Opening and saving do their work through RunAnswering, so
 * the window keeps handling events; UpdateBusy turns the pages, side column and file actions off
 * whenever the document reports ReadingChanged or SavingChanged. Saves go through WriteAnswering,
 * which shares the atomic FCancelling with the Cancel button and closeEvent, and then Saved, which
 * reports the outcome and records the settings path in the recent list kept in QSettings.
 */
#include "maker/MakerWindow.h"

#include "idle/Duration.h"
#include "maker/EffectGrid.h"
#include "maker/LivePreview.h"
#include "maker/MakerHelp.h"
#include "maker/MakerPages.h"
#include "maker/RunAnswering.h"
#include "maker/SaverFolderWriter.h"
#include "maker/SaverInstall.h"
#include "maker/SettingForms.h"
#include "show/PictureLoader.h"
#include "platform/DisplayPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Remember trims the recent list to this many entries, dropping the oldest after a new one is
// prepended.
constexpr int kRecentCount = 8;
// The property of a page that holds its manual section's heading.
constexpr char kManualSection[] = "manualSection";
// The QSettings key under which the recent list is stored as a string list; RecentSavers and
// Remember both go through it.
const QString kRecentKey = QStringLiteral("recentSavers");

// A form page that scrolls rather than holds the window larger than a small screen allows;
// screen readers name the scroll area as the page.
QScrollArea* Scrolled(QWidget* page, const QString& name) {
    // With setWidgetResizable(true) the page fills the area's width, and scroll bars appear only
    // when the page's minimum size is larger than the space the window leaves it.
    auto* scroll = new QScrollArea;
    scroll->setAccessibleName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

// A fresh QSettings on each call, with its organization and application names given here rather
// than taken from the application, so every reader and writer reaches the same store.
QSettings MakerSettings() {
    return QSettings(QStringLiteral("imagesaver"), QStringLiteral("imagesaver-maker"));
}

} // namespace

// Walks up from the cleaned path to the first ancestor that exists, prepending each missing one,
// so `missing` is shallowest first: for /h/Savers/MySaver with only /h present it holds /h/Savers,
// then /h/Savers/MySaver. Creation stops at the first mkdir that fails, so FMade lists only
// folders this object made.
TFolderForDialog::TFolderForDialog(const QString& folder) {
    QStringList missing;
    for (QString f = QDir::cleanPath(folder); !QFileInfo::exists(f); f = QFileInfo(f).path())
        missing.prepend(f);
    for (const QString& f : std::as_const(missing)) {
        if (!QDir().mkdir(f)) break;
        FMade << f;
    }
}

// Walks FMade from its end, so a child is removed before its parent; once one folder stays, its
// parents cannot be empty either, so stopping there loses nothing.
TFolderForDialog::~TFolderForDialog() {
    for (auto f = FMade.crbegin(); f != FMade.crend(); ++f)
        if (!QDir().rmdir(*f)) break; // not empty: what holds it stays
}

// The document comes first because each page takes it; the pages are parented to FPages, and the
// order of the addPage calls below is the tab order.
TMakerWindow::TMakerWindow(QWidget* parent) : QMainWindow(parent) {
    FDocument = new TSaverDocument(this);
    FPages = new QTabWidget(this);
    FPictures = new TPicturesPage(FDocument, FPages);
    FTransitions = new TTransitionsPage(FDocument, FPages);
    FMusic = new TMusicPage(FDocument, FPages);
    // Each page names the section of the manual page that F1 shows for it.
    const auto addPage = [this](QWidget* page, const QString& title, const char* section) {
        page->setProperty(kManualSection, QString::fromLatin1(section));
        FPages->addTab(page, title);
    };
    // The scroll area, not the form, becomes the tab's widget, so addPage stores the manual
    // section on the scroll area, which is what ShowPageHelp reads through currentWidget().
    const auto addFormPage = [&addPage](QWidget* form, const QString& title, const char* section) {
        addPage(Scrolled(form, title), title, section);
    };
    addPage(FPictures, tr("Pictures"), "Pictures");
    addPage(FTransitions, tr("Transitions"), "Transitions");
    addFormPage(new TSettingsForm(FDocument, ShowRows()), tr("Show"), "Show");
    // Made without a parent: QScrollArea::setWidget in Scrolled takes it over.
    addFormPage(MakeCaptionPage(FDocument, nullptr), tr("Caption"), "Caption");
    addPage(FMusic, tr("Music"), "Music");
    addFormPage(new TSettingsForm(FDocument, ExitRows()), tr("Exit"), "Exit");
    addFormPage(new TSettingsForm(FDocument, AboutRows()), tr("About"), "About");

    auto* side = FSide = new QWidget(this);
    FPreview = new TLivePreview(FDocument, side);
    auto* fullScreen = new QPushButton(tr("Full screen"), side);
    fullScreen->setObjectName(QStringLiteral("fullScreen"));
    auto* install = new QPushButton(tr("Install as screen saver"), side);
    install->setObjectName(QStringLiteral("install"));
    auto* useIdle = new QPushButton(tr("Use as my screen saver"), side);
    useIdle->setObjectName(QStringLiteral("useAsScreenSaver"));
    useIdle->setToolTip(tr("Starts the show whenever the session is idle for the delay, on any "
                           "desktop (imagesaver-idle)."));
    FIdleDelay = new QSpinBox(side);
    FIdleDelay->setObjectName(QStringLiteral("idleDelay"));
    // One minute up to one day (24 * 60 = 1440 minutes).
    FIdleDelay->setRange(1, 24 * 60);
    FIdleDelay->setValue(5);
    FIdleDelay->setPrefix(tr("after "));
    FIdleDelay->setSuffix(tr(" min idle"));
    FIdleDelay->setAccessibleName(tr("Idle time before the show, in minutes"));
    FInUse = new QLabel(side);
    FInUse->setObjectName(QStringLiteral("screenSaverInUse"));
    FInUse->setWordWrap(true);
    FInUse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* copy = new QCheckBox(tr("Copy pictures and music into the saver folder"), side);
    copy->setObjectName(QStringLiteral("copyMedia"));
    // The box starts from the document's value, and each toggle writes straight into the
    // document's field.
    copy->setChecked(FDocument->CopyMedia);
    connect(copy, &QCheckBox::toggled, this, [this](bool on) { FDocument->CopyMedia = on; });
    auto* portable = new QCheckBox(tr("Portable: copy the program into a new saver folder"), side);
    portable->setObjectName(QStringLiteral("portable"));
    portable->setToolTip(tr("For a machine without imagesaver. Otherwise the saver links to the "
                            "installed program, and upgrades reach it."));
    portable->setChecked(FDocument->Portable);
    connect(portable, &QCheckBox::toggled, this,
            [this](bool on) { FDocument->Portable = on; });
    FMessages = new QPlainTextEdit(side);
    FMessages->setObjectName(QStringLiteral("messages"));
    FMessages->setAccessibleName(tr("Messages"));
    FMessages->setReadOnly(true);
    FMessages->setTabChangesFocus(true); // Tab leaves it: no keyboard trap
    // Only the newest 500 lines are kept; older ones drop off the top.
    FMessages->setMaximumBlockCount(500);
    auto* messagesLabel = new QLabel(tr("&Messages"), side);
    messagesLabel->setObjectName(QStringLiteral("messagesLabel"));
    messagesLabel->setBuddy(FMessages);
    auto* clearMessages = new QPushButton(tr("Clear"), side);
    clearMessages->setObjectName(QStringLiteral("clearMessages"));
    connect(clearMessages, &QPushButton::clicked, FMessages, &QPlainTextEdit::clear);
    auto* messagesBar = new QHBoxLayout;
    messagesBar->addWidget(messagesLabel);
    messagesBar->addStretch();
    messagesBar->addWidget(clearMessages);
    connect(FPictures->Model(), &TMediaListModel::Said, this, &TMakerWindow::Say);
    // Picking an effect in the grid plays it in the live preview.
    connect(FTransitions->Grid(), &TEffectGrid::EffectChosen, FPreview, &TLivePreview::PlayEffect);
    connect(fullScreen, &QPushButton::clicked, this, &TMakerWindow::RunFullScreen);
    connect(install, &QPushButton::clicked, this, &TMakerWindow::Install);
    connect(useIdle, &QPushButton::clicked, this, &TMakerWindow::UseAsScreenSaver);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(FPreview, 3);
    sideLayout->addWidget(fullScreen);
    sideLayout->addWidget(install);
    auto* idleRow = new QHBoxLayout;
    idleRow->addWidget(useIdle, 1);
    idleRow->addWidget(FIdleDelay);
    sideLayout->addLayout(idleRow);
    sideLayout->addWidget(FInUse);
    sideLayout->addWidget(copy);
    sideLayout->addWidget(portable);
    sideLayout->addLayout(messagesBar);
    sideLayout->addWidget(FMessages, 1);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(FPages);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);
    MakeMenus();
    connect(FDocument, &TSaverDocument::DirtyChanged, this, &TMakerWindow::UpdateTitle);
    connect(FDocument, &TSaverDocument::Reset, this, &TMakerWindow::UpdateTitle);
    // A save may give the saver its folder; an open or a new saver changes it.
    connect(FDocument, &TSaverDocument::DirtyChanged, this, &TMakerWindow::UpdateScreenSaverUse);
    connect(FDocument, &TSaverDocument::Reset, this, &TMakerWindow::UpdateScreenSaverUse);
    FSaveProgress = new QProgressBar(this);
    FSaveProgress->setObjectName(QStringLiteral("saveProgress"));
    // %v and %m are QProgressBar's placeholders for the value and the maximum, which
    // WriteAnswering's progress callback sets.
    FSaveProgress->setFormat(tr("Saving: %v of %m files"));
    FCancelSave = new QPushButton(tr("Cancel"), this);
    FCancelSave->setObjectName(QStringLiteral("cancelSave"));
    FCancelSave->setToolTip(tr("Stop saving and leave the saver folder as it was"));
    // Only sets the atomic flag; the write, running away from the GUI thread, is what acts on it.
    connect(FCancelSave, &QPushButton::clicked, this, [this] { FCancelling = true; });
    statusBar()->addPermanentWidget(FSaveProgress, 1);
    statusBar()->addPermanentWidget(FCancelSave);
    FSaveProgress->hide();
    FCancelSave->hide();
    connect(FDocument, &TSaverDocument::ReadingChanged, this, &TMakerWindow::UpdateBusy);
    connect(FDocument, &TSaverDocument::SavingChanged, this, &TMakerWindow::UpdateBusy);
    // Run once here so the title and the in-use label describe the new, empty document before any
    // signal arrives.
    UpdateTitle();
    UpdateScreenSaverUse();
    resize(1100, 720);
}

TMakerWindow::~TMakerWindow() = default;

// Turning off FPages and FSide as wholes covers every control on them; menu actions are not
// children of either, so the file actions and undo/redo are handled one by one.
void TMakerWindow::UpdateBusy() {
    const bool busy = FDocument->IsBusy();
    for (QWidget* w : {static_cast<QWidget*>(FPages), FSide}) w->setEnabled(!busy);
    for (QAction* a : std::as_const(FFileActions)) a->setEnabled(!busy);
    // Nothing is undone meanwhile: a read replaces the document, a save writes it as it is.
    QUndoStack* steps = FDocument->UndoStack();
    // Finds the actions by the object names MakeMenus gives them, so those names must stay in
    // step.
    findChild<QAction*>(QStringLiteral("undo"))->setEnabled(!busy && steps->canUndo());
    findChild<QAction*>(QStringLiteral("redo"))->setEnabled(!busy && steps->canRedo());
    UpdateTitle();
}

// FFileActions is filled from file->actions() before the last separator and Quit are added, so
// Quit stays usable while busy; the Recent savers submenu's action is collected with the rest.
void TMakerWindow::MakeMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New"), QKeySequence::New, this, &TMakerWindow::NewSaver);
    file->addAction(tr("&Open saver..."), QKeySequence::Open, this, &TMakerWindow::OpenDialog)
        ->setObjectName(QStringLiteral("openSaver"));
    file->addAction(tr("Open saver &folder..."), this, &TMakerWindow::OpenFolderDialog)
        ->setObjectName(QStringLiteral("openSaverFolder"));
    FRecentMenu = file->addMenu(tr("Recent savers"));
    connect(FRecentMenu, &QMenu::aboutToShow, this, &TMakerWindow::FillRecentMenu);
    file->addSeparator();
    file->addAction(tr("&Save"), QKeySequence::Save, this, &TMakerWindow::SaveSaver);
    file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, &TMakerWindow::SaveSaverAs);
    for (QAction* a : file->actions())
        if (!a->isSeparator()) FFileActions << a;
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* undo = FDocument->UndoStack()->createUndoAction(this, tr("&Undo"));
    undo->setShortcuts(QKeySequence::Undo);
    undo->setObjectName(QStringLiteral("undo"));
    QAction* redo = FDocument->UndoStack()->createRedoAction(this, tr("&Redo"));
    // Redo gets both common shortcuts instead of the platform's standard set.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                        QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redo->setObjectName(QStringLiteral("redo"));
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* pageHelp =
        help->addAction(tr("&Help for this page"), QKeySequence::HelpContents, this,
                        &TMakerWindow::ShowPageHelp);
    pageHelp->setObjectName(QStringLiteral("pageHelp"));
    help->addAction(tr("&About imagesaver-maker"), this, [this] {
        QMessageBox::about(this, tr("About imagesaver-maker"),
                           tr("imagesaver-maker %1: makes and edits imagesaver screen savers.")
                               .arg(QStringLiteral(IMAGESAVER_VERSION)));
    });
}

// The help window is made on the first F1 and reused afterwards; the tab text loses any '&'
// mnemonic marker before it is passed on as a title.
void TMakerWindow::ShowPageHelp() {
    if (!FHelp) FHelp = new THelpWindow(this);
    const int page = FPages->currentIndex();
    FHelp->ShowSection(FPages->currentWidget()->property(kManualSection).toString(),
                       FPages->tabText(page).remove(u'&'));
}

// Later steps build on earlier ones: reading replaces the name, saving wraps it, read-only is
// appended last. Saving a read-only "Beach" gives "Saving Beach... (read-only)[*] -
// imagesaver-maker", and Qt shows "[*]" as '*' only while setWindowModified is true.
void TMakerWindow::UpdateTitle() {
    QString name = FDocument->HasFile() ? FDocument->Name() : tr("New saver");
    if (FDocument->IsReading()) name = tr("Reading...");
    if (FDocument->IsSaving()) name = tr("Saving %1...").arg(name);
    if (FDocument->FileState() == TSaverFileState::ReadOnly) name += tr(" (read-only)");
    setWindowTitle(QStringLiteral("%1[*] - imagesaver-maker").arg(name));
    setWindowModified(FDocument->IsDirty());
}

void TMakerWindow::Say(const QString& message) {
    FMessages->appendPlainText(message);
}

void TMakerWindow::NewSaver() {
    if (!MaybeSave()) return;
    // The log is cleared as well, since it spoke of the saver just left.
    FDocument->New();
    FMessages->clear();
}

// A saver is named by its settings file: the dialog picks that file.
void TMakerWindow::OpenDialog() {
    if (!MaybeSave()) return;
    const QString file = QFileDialog::getOpenFileName(this, tr("Open a saver"), QString(),
                                                      tr("Saver settings (*.002)"));
    if (!file.isEmpty()) OpenSaver(file);
}

void TMakerWindow::OpenFolderDialog() {
    if (!MaybeSave()) return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Open a saver folder"));
    // The folder goes to OpenSaver, where ChooseSaverFile asks which saver when the folder holds
    // several.
    if (!folder.isEmpty()) OpenSaver(folder);
}

// The settings file to open for `path`: a folder with several asks which; empty when the
// user cancels.
QString TMakerWindow::ChooseSaverFile(const QString& path) {
    // A file path is returned unchanged, and so is a folder with zero or one settings file:
    // reading the folder is then left to ReadSaverAt.
    if (!QFileInfo(path).isDir()) return path;
    const QStringList names = RunAnswering([path] { return SaverFilesIn(path); });
    if (names.size() < 2) return path;
    bool ok = false;
    // The list is not editable, and the first name is preselected.
    const QString name = QInputDialog::getItem(
        this, tr("Open saver"), tr("%1 holds several savers. Open which?").arg(path), names, 0,
        false, &ok);
    // Cancel gives an empty string, which makes OpenSaver give up.
    return ok ? QDir(path).filePath(name) : QString();
}

// The folder's listing and the file are read off the GUI thread: the window answers
// meanwhile, with its pages and file commands off (a saver folder may hold 100,000 pictures,
// and a settings file list them all).
bool TMakerWindow::OpenSaver(const QString& path) {
    // Reading is marked before ChooseSaverFile, so the pages are off while the folder is listed
    // too, and it is unmarked before the empty check so a cancelled choice cannot leave the window
    // disabled.
    FDocument->SetReading(true);
    const QString file = ChooseSaverFile(path);
    const TSaverFileRead read =
        file.isEmpty() ? TSaverFileRead() : RunAnswering([file] { return ReadSaverAt(file); });
    FDocument->SetReading(false);
    if (file.isEmpty()) return false;
    QString error;
    // A failed open goes both to the log and to a dialog, and the recent list is left as it was.
    if (!FDocument->Open(read, &error)) {
        Say(error);
        QMessageBox::warning(this, tr("Open saver"), error);
        return false;
    }
    // The document's settings path is remembered rather than `path`, so a saver opened by its
    // folder is listed by its settings file.
    Remember(FDocument->SettingsPath());
    // What was said about the saver shown before does not concern this one.
    FMessages->clear();
    const QString note = FDocument->FileNote();
    Say(note.isEmpty() ? tr("Opened %1").arg(FDocument->SettingsPath())
                       : tr("Opened %1: %2").arg(FDocument->SettingsPath(), note));
    return true;
}

// The window first, so that it is there while a large saver is read.
void TMakerWindow::ShowWithSaver(const QString& path) {
    show();
    if (!path.isEmpty())
        QTimer::singleShot(0, this, [this, path] { OpenSaver(path); });
}

bool TMakerWindow::SaveSaver() {
    // A saver with no file yet goes to Save As; a folder without settings needs a Yes, and the
    // dialog defaults to No.
    if (!FDocument->HasFile()) return SaveSaverAs();
    if (FDocument->FileState() == TSaverFileState::NoSettings &&
        QMessageBox::question(
            this, tr("Save saver"),
            tr("%1 holds no settings. Replace it with this saver's settings?")
                .arg(FDocument->SettingsPath()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return false;
    QString error;
    // The document decides what to write, and the lambda does the writing through WriteAnswering.
    return Saved(FDocument->Save(&error, [this](TSaverWrite& w, QString* e) {
                     return WriteAnswering(w, e);
                 }),
                 error);
}

// The write sees nothing of the window: progress comes back as queued calls, Cancel as a
// flag it reads before each file.
bool TMakerWindow::WriteAnswering(TSaverWrite& w, QString* error) {
    // Cleared first, so a Cancel pressed during an earlier save does not stop this one.
    FCancelling = false;
    // A range of 0 to 0 makes QProgressBar show a busy indicator.
    FSaveProgress->setRange(0, 0); // busy until the write knows how many files it places
    FSaveProgress->show();
    FCancelSave->show();
    w.Copy = MediaCopy;
    w.Cancelled = [this] { return FCancelling.load(); };
    // The progress callback captures only the bar, not the window; QueuedConnection runs setRange
    // and setValue on the bar's thread. For done 10 and total 250 the bar reads "Saving: 10 of 250
    // files".
    QProgressBar* bar = FSaveProgress;
    w.Progress = [bar](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            bar,
            [bar, done, total] {
                bar->setRange(0, int(total));
                bar->setValue(int(done));
            },
            Qt::QueuedConnection);
    };
    QString why;
    // Capturing `w` and `why` by reference holds because RunAnswering hands back the write's
    // result, so the write has finished when it returns.
    const bool ok = RunAnswering([&w, &why] { return WriteSaverFolder(w, &why); });
    // `error` may be null; the reason is then dropped.
    if (error) *error = why;
    FSaveProgress->hide();
    FCancelSave->hide();
    return ok;
}

bool TMakerWindow::Saved(bool ok, const QString& error) {
    // A cancelled save is told apart by its error text equalling kSaveCancelled, and only logged:
    // no dialog.
    if (!ok && error == kSaveCancelled) {
        Say(error);
        return false;
    }
    if (!ok) {
        Say(error);
        QMessageBox::warning(this, tr("Save saver"), error);
        return false;
    }
    // Only a successful save reaches the recent list.
    Remember(FDocument->SettingsPath());
    Say(tr("Saved %1").arg(FDocument->SettingsPath()));
    return true;
}

bool TMakerWindow::SaveSaverAs() {
    // A saver is named by its settings file; the folder holding it is the saver folder.
    QString suggested = FDocument->SettingsPath();
    if (suggested.isEmpty())
        suggested = QDir::homePath() + QStringLiteral("/Savers/MySaver/MySaver.002");
    // `folder` lives until this function returns, after SaveAs has run, so the folders it made are
    // removed only if the dialog was cancelled or the save left them empty.
    const TFolderForDialog folder(QFileInfo(suggested).path());
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Save saver as"), suggested,
                                                        tr("Saver settings (*.002)"));
    if (chosen.isEmpty()) return false;
    const QFileInfo info(chosen);
    QString error;
    // The chosen file's folder becomes the saver folder and its complete base name the saver's
    // name: /h/Savers/Beach/Beach.002 gives /h/Savers/Beach and Beach; x.tar.002 gives x.tar.
    return Saved(FDocument->SaveAs(info.absolutePath(), info.completeBaseName(), &error,
                                   [this](TSaverWrite& w, QString* e) {
                                       return WriteAnswering(w, e);
                                   }),
                 error);
}

// Save is the default answer, and its result is returned, so a failed or cancelled save also stops
// whatever asked.
bool TMakerWindow::MaybeSave() {
    if (!FDocument->IsDirty()) return true;
    const auto answer = QMessageBox::question(
        this, tr("Unsaved changes"), tr("The saver has changes that are not saved. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Discard) return true;
    return SaveSaver();
}

void TMakerWindow::closeEvent(QCloseEvent* event) {
    // A running save is cancelled, not left half done: the window stays and says so.
    if (FDocument->IsSaving()) {
        // The user must close again once the save has stopped.
        FCancelling = true;
        event->ignore();
        return;
    }
    if (MaybeSave())
        event->accept();
    else
        event->ignore();
}

// The saved saver as the system starts it.
void TMakerWindow::RunFullScreen() {
    // The show runs from the saved folder, so unsaved changes or a missing file trigger a save
    // first, and a save that fails or is cancelled ends here. The program is started with /s and
    // the saver folder as its working folder.
    if ((FDocument->IsDirty() || !FDocument->HasFile()) && !SaveSaver()) return;
    const QString program = FDocument->ExecutablePath();
    // Reset first, so a failed start leaves 0.
    FFullScreenPid = 0;
    if (!QProcess::startDetached(program, {QStringLiteral("/s")}, FDocument->Folder(),
                                 &FFullScreenPid))
        Say(tr("Cannot start %1").arg(program));
}

void TMakerWindow::Install() {
    // Installing works from the saved saver, so it is saved first as for Full screen.
    if ((FDocument->IsDirty() || !FDocument->HasFile()) && !SaveSaver()) return;
    Say(tr("Installing %1 as a screen saver...").arg(FDocument->Name()));
    if (InstallAsScreenSaver(*FDocument, [this](const QString& line) { Say(line); }))
        Say(tr("Installed: choose it in xscreensaver-settings."));
    UpdateScreenSaverUse();
}

void TMakerWindow::UseAsScreenSaver() {
    if ((FDocument->IsDirty() || !FDocument->HasFile()) && !SaveSaver()) return;
    // The delay goes on in the form "<minutes>m": a box showing 5 gives "5m".
    const QString after = QStringLiteral("%1m").arg(FIdleDelay->value());
    Say(tr("Making %1 the screen saver after %2 idle...").arg(FDocument->Name(), after));
    if (::UseAsScreenSaver(*FDocument, after, [this](const QString& line) { Say(line); }))
        Say(tr("Done: it starts whenever the session is idle for %1.").arg(after));
    UpdateScreenSaverUse();
}

void TMakerWindow::UpdateScreenSaverUse() {
    // The delay is synced only when the idle runner uses this saver; otherwise the box keeps
    // whatever the user set. Rounding up: 90000 ms gives (90000 + 59999) / 60000 = 2, 60000 ms
    // gives 1.
    const TScreenSaverUse use = ScreenSaverUseOf(*FDocument);
    FInUse->setText(use.Words());
    if (!use.IdleThis) return;
    // The delay in whole minutes, rounded up, as the box counts it.
    if (const std::optional<qint64> ms = ParseDuration(use.IdleAfter))
        FIdleDelay->setValue(int((*ms + 59999) / 60000));
}

QStringList TMakerWindow::RecentSavers() {
    // Read fresh on each call, so it sees what Remember last stored.
    return MakerSettings().value(kRecentKey).toStringList();
}

// Duplicates are removed before the prepend: remembering A in [B, A, C] gives [A, B, C].
void TMakerWindow::Remember(const QString& settingsPath) {
    QStringList recent = RecentSavers();
    recent.removeAll(settingsPath);
    recent.prepend(settingsPath);
    while (recent.size() > kRecentCount) recent.removeLast();
    MakerSettings().setValue(kRecentKey, recent);
}

// The menu is rebuilt each time it opens, so it reflects opens and saves made since; each action
// captures its path by value and asks about unsaved changes only when picked.
void TMakerWindow::FillRecentMenu() {
    FRecentMenu->clear();
    for (const QString& path : RecentSavers()) {
        FRecentMenu->addAction(path, this, [this, path] {
            if (MaybeSave()) OpenSaver(path);
        });
    }
    // An empty list shows a disabled placeholder rather than an empty submenu.
    if (FRecentMenu->isEmpty()) FRecentMenu->addAction(tr("(none)"))->setEnabled(false);
}

QString MakerInfoText(const QStringList& args) {
    // Only the first argument after the program name is looked at; any other first argument falls
    // through to the window, which opens it as a saver path.
    if (args.size() < 2) return {};
    if (args[1] == QLatin1String("--version"))
        return QStringLiteral("imagesaver-maker %1\n").arg(QStringLiteral(IMAGESAVER_VERSION));
    if (args[1] == QLatin1String("--help"))
        return QStringLiteral(
            "Usage: imagesaver-maker [SAVER_FOLDER | NAME.002]\n"
            "Makes and edits imagesaver screen savers: pictures, transitions, captions, music.\n"
            "With a saver folder or its settings file, opens that saver; else starts a new one.\n"
            "\n"
            "  --help      print this text and end\n"
            "  --version   print the version and end\n"
            "\n"
            "The same from the command line: imagesaver-tool new FOLDER --pictures PATH ...\n");
    return {};
}

void InstallMakerTranslations(const QLocale& locale) {
    // Kept for the life of the process, as the application holds them.
    static QTranslator maker, qt;
    // Both are removed before loading, so a second call replaces the first call's languages; load
    // searches for the locale's languages as imagesaver-maker_<language> in the :/i18n resource.
    for (QTranslator* t : {&maker, &qt}) QCoreApplication::removeTranslator(t);
    if (maker.load(locale, QStringLiteral("imagesaver-maker"), QStringLiteral("_"),
                   QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&maker);
    // Qt's own texts (the file dialog's buttons), where the system has them.
    if (qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}

int RunMaker(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // Checked before any display is set up, so --help and --version work without one.
    if (const QString info = MakerInfoText(args); !info.isEmpty()) {
        std::fputs(info.toLocal8Bit().constData(), stdout);
        return 0;
    }
    // The maker's windows run where the settings dialog does: on any display that answers.
    TQtStart start("imagesaver-maker", TSaverMode::Default, argc, argv);
    // Nothing else can run without a display, so status 1 ends the program here.
    if (!start.Ready()) return 1;
    QApplication app(start.Argc(), start.Argv());
    start.QtConnected();
    InstallMakerTranslations(QLocale::system());
    QApplication::setApplicationName(QStringLiteral("imagesaver-maker"));
    QGuiApplication::setDesktopFileName(QStringLiteral(IMAGESAVER_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(IMAGESAVER_APP_ID)));
    QApplication::setApplicationVersion(QStringLiteral(IMAGESAVER_VERSION));
    int status = 0;
    {
        // In its own scope, so the window and its preview are destroyed before
        // EndWithoutWaitingForDecodes runs.
        TMakerWindow window;
        window.ShowWithSaver(args.size() > 1 ? args[1] : QString());
        status = app.exec();
    }
    // A picture the preview still decodes is not waited for.
    EndWithoutWaitingForDecodes(status);
    return status;
}
