// Turning imagesaver-idle on and off for the user's sessions (imagesaver-tool idle).
//
// On: the choice (the saver's executable and the delay) goes into
// ${XDG_CONFIG_HOME:-$HOME/.config}/imagesaver/idle.ini, which imagesaver-idle reads when it
// is started without arguments. Then, where a systemd user manager runs, the user unit
// imagesaver-idle.service (installed by the package, part of graphical-session.target) is
// enabled and started; elsewhere, or when the manager refuses it, an XDG autostart entry
// ${XDG_CONFIG_HOME}/autostart/imagesaver-idle.desktop starts it with the next session.
//
// Off takes away exactly what On added: idle.ini, the autostart entry or the unit's enabling,
// and every folder On made for them (when nothing else has been put there since). idle.ini
// records which way was taken and which folders were made, so that Off needs nothing else.
// Turning on again while on first turns off, so that the record stays the first one's.
#pragma once

#include "install/SaverFiles.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

inline constexpr const char* kIdleUnitName = "imagesaver-idle.service";

// What imagesaver-idle watches for: the saver's executable (absolute) and the delay as typed.
struct TIdleChoice {
    QString Saver;
    QString After;
};

// ${XDG_CONFIG_HOME:-$HOME/.config}
QString UserConfigHome();
// ${XDG_CONFIG_HOME:-$HOME/.config}/imagesaver/idle.ini
QString IdleConfigPath();
// ${XDG_CONFIG_HOME:-$HOME/.config}/autostart/imagesaver-idle.desktop
QString IdleAutostartPath();

// The choice idle.ini holds; nothing with the reason when there is none or it is incomplete.
std::optional<TIdleChoice> ReadIdleChoice(QString* why);

// The systemd user manager as turning on and off needs it; tests give their own.
struct TUserManager {
    // True where a user manager runs for this user.
    std::function<bool()> Running;
    // Runs `systemctl --user ARGS`; false with what it said when it fails.
    std::function<bool(const QStringList& args, QString* why)> Systemctl;
};
// The real one: its private socket in $XDG_RUNTIME_DIR and systemctl on the PATH.
TUserManager SystemUserManager();

// `idleProgram` is the imagesaver-idle executable the autostart entry runs.
bool TurnIdleOn(const TIdleChoice& choice, const QString& idleProgram,
                const TUserManager& manager, const TReport& report, QString* error);
// imagesaver-idle in the folder of the programs (beside imagesaver).
QString IdleProgramIn(const QString& programFolder);

// Turns on for a saver folder or its executable (as SaverExecutable reads `saver`) after the
// delay `after` as typed ("90s", "5m", "1h"): what `imagesaver-tool idle SAVER --after D` and
// the maker's "Use as my screen saver" do. False with the reason for a bad delay or saver.
bool TurnIdleOnFor(const QString& saver, const QString& after, const QString& idleProgram,
                   const TUserManager& manager, const TReport& report, QString* error);

// Nothing to take away (never turned on) is no error: it says so.
bool TurnIdleOff(const TUserManager& manager, const TReport& report, QString* error);
