#include "app/ProgramEntry.h"

#include "app/ModeWindows.h"
#include "platform/DisplayPlatform.h"
#include "platform/ForegroundWindow.h"
#include "platform/ProfileFile.h"
#include "platform/SystemFolder.h"
#include "platform/XScreenSaver.h"
#include "settings/SaverSettings.h"
#include "show/PictureLoader.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdio>

TSaverMode SaverMode = TSaverMode::Default;
uint32_t ParentWindow = 0;
uint32_t PreviousForegroundWindow = 0;

namespace {

// The password-change service of the "MPR.DLL" module, C linkage.
using TPwdChangePasswordA = int32_t (*)(const char* registryKeyName, uint32_t parentWindow,
                                        uint32_t reserved1, uint32_t reserved2);

constexpr const char* kUsage =
    "Usage: imagesaver [/c | /s | /p WINDOW | /a WINDOW | --help | --version]\n"
    "Shows the pictures of its saver folder as a screen saver, with the settings of the file\n"
    "beside it (its own name + \".002\").\n"
    "\n"
    "  (nothing), /c   the settings dialog\n"
    "  /s              the full-screen show (any other first argument too, -root included)\n"
    "  /p WINDOW       the preview inside the X11 window WINDOW (decimal or 0x hexadecimal)\n"
    "  /a WINDOW       the password change, owned by WINDOW\n"
    "  --window-id ID  with /s or -root: the show inside XScreenSaver's window ID\n"
    "  --help          this text\n"
    "  --version       the version\n";

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// After the full-screen show, the window that had the foreground at start gets it back. A
// hack inside XScreenSaver's window never had the foreground: the daemon owns the screen and
// gives it back, and a request from here could take it from where the user has moved it since
// (the settings program ends its preview whenever another is chosen).
void RestoreForeground(int argc, char** argv) {
    if (SaverMode == TSaverMode::FullScreen && PreviousForegroundWindow != 0 &&
        XScreenSaverWindow(ArgumentsOf(argc, argv)) == 0)
        SetForegroundWindow(PreviousForegroundWindow);
}

// Modes 1 to 4: the mode's window is the main window; closing it ends the event loop.
int RunModeWindow(int argc, char** argv) {
    TQtStart start("imagesaver", SaverMode, argc, argv);
    if (!start.Ready()) return 1;
    QApplication app(start.Argc(), start.Argv());
    start.QtConnected();
    QPointer<QWidget> window = CreateModeWindow(SaverMode, ParentWindow);
    if (!window) return 0; // no window: the loop would return at once
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, &app, &QCoreApplication::quit);
    app.exec();
    delete window; // still there when the loop was ended another way
    RestoreForeground(argc, argv);
    // A picture still being decoded for a show that has ended is not waited for.
    EndWithoutWaitingForDecodes(0);
    return 0;
}

// The advice of a bare program: on the error output in every mode, and in a window of its own
// in the settings modes (1 and 2), where the user may have started it from a menu or a file
// manager and sees no terminal. Returns the process's exit status.
int AdviseBareProgram(int argc, char** argv) {
    const QString advice = BareProgramAdvice();
    std::fputs(advice.toLocal8Bit().constData(), stderr);
    if (SaverMode != TSaverMode::Default && SaverMode != TSaverMode::Configure) return 1;
    TQtStart start("imagesaver", SaverMode, argc, argv);
    if (!start.Ready()) return 1;
    QApplication app(start.Argc(), start.Argv());
    start.QtConnected();
    QMessageBox box(QMessageBox::Information, QStringLiteral("imagesaver: no saver here"),
                    advice, QMessageBox::Close);
    box.exec();
    return 0;
}

} // namespace

bool IsBareProgram() {
    return SaverName == u"imagesaver" && !QFileInfo::exists(SettingsFileName);
}

QString BareProgramAdvice() {
    const QString demo = QStringLiteral(IMAGESAVER_DEMO_DIR);
    return QStringLiteral(
               "imagesaver: no saver here: %1 is no settings file, so this is the program\n"
               "every saver runs, not a saver of its own.\n"
               "A saver is a folder with this program under the saver's name and its settings\n"
               "file NAME.002. Make one with the maker (imagesaver-maker), or with\n"
               "  imagesaver-tool new ~/Savers/Holiday --pictures ~/Pictures\n"
               "  ~/Savers/Holiday/Holiday /s\n"
               "Or make the demo saver from its pictures and music in %2:\n"
               "  imagesaver-tool new ~/Savers/Demo --pictures %2 --music %2/demo-tune.ogg\n"
               "  ~/Savers/Demo/Demo /s\n")
        .arg(SettingsFileName, demo);
}

TInfoRequest InfoRequest(const QStringList& arguments) {
    if (arguments.isEmpty()) return TInfoRequest::None;
    if (arguments.first() == u"--help") return TInfoRequest::Help;
    if (arguments.first() == u"--version") return TInfoRequest::Version;
    return TInfoRequest::None;
}

void ParseCommandLine(const QStringList& arguments) {
    SaverMode = TSaverMode::Default;
    ParentWindow = 0;
    PreviousForegroundWindow = 0;
    if (arguments.isEmpty()) return;
    const QString first = arguments.first();
    const char16_t letter = first.size() > 1 ? first[1].unicode() : 0;
    const bool hasSecond = arguments.size() >= 2;
    switch (letter >= u'a' && letter <= u'z' ? letter - (u'a' - u'A') : letter) {
    case u'A':
        if (hasSecond) {
            SaverMode = TSaverMode::PasswordChange;
            ReadParentWindow(arguments);
        }
        break;
    case u'C':
        SaverMode = TSaverMode::Configure;
        break;
    case u'P':
        if (hasSecond) {
            SaverMode = TSaverMode::Preview;
            ReadParentWindow(arguments);
        }
        break;
    default:
        SaverMode = TSaverMode::FullScreen;
        PreviousForegroundWindow = GetForegroundWindow();
        break;
    }
}

void ReadParentWindow(const QStringList& arguments) {
    int32_t window = 0;
    if (arguments.size() < 2 || !ParseProfileInteger(arguments[1], window)) window = 0;
    ParentWindow = uint32_t(window);
}

int32_t ChangeSaverPassword() {
    int32_t result = -1;
    try {
        TSystemModule module(QStringLiteral("MPR.DLL"));
        if (auto change =
                reinterpret_cast<TPwdChangePasswordA>(module.Export("PwdChangePasswordA")))
            result = change("SCRSAVE", ParentWindow, 0, 0);
    } catch (...) {
        // The result stays what it was when the failure came.
    }
    return result;
}

int RunProgram(int argc, char** argv) {
    switch (InfoRequest(ArgumentsOf(argc, argv))) {
    case TInfoRequest::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case TInfoRequest::Version:
        std::printf("imagesaver %s\n", IMAGESAVER_VERSION);
        return 0;
    case TInfoRequest::None:
        break;
    }
    ParseCommandLine(ArgumentsOf(argc, argv));
    LoadSettings();
    if (IsBareProgram()) return AdviseBareProgram(argc, argv);
    if (SaverMode == TSaverMode::PasswordChange) {
        // With ParentWindow 0 there is no form of this mode: the process just ends.
        if (ParentWindow != 0) ChangeSaverPassword();
        return 0;
    }
    return RunModeWindow(argc, argv);
}
