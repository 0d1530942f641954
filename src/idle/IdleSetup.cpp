/*
 * Turns the idle watcher on or off for later sessions and keeps a record in idle.ini of how it did
 * so. TurnIdleOn first undoes an earlier record. It then makes the config folder, writes the
 * choice, and starts the program either through the systemd user unit or through an autostart
 * entry. Finally it writes the choice again with the way taken and the folders made. TurnIdleOff
 * and the failure path both hand such a record to Undo, which reverses it. TUserManager stands
 * between this code and systemctl, so its checks and calls can be replaced.
 */
#include "idle/IdleSetup.h"

#include "idle/Duration.h"
#include "idle/IdleProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace {

// idle.ini's groups and keys. [idle] is the choice imagesaver-idle reads; [turned-on] what Off
// takes away.
constexpr const char* kSaverKey = "idle/saver";
constexpr const char* kAfterKey = "idle/after";
constexpr const char* kWayKey = "turned-on/way";
constexpr const char* kMadeKey = "turned-on/made"; // folders On made, outermost first

// The two ways of starting imagesaver-idle with the session.
constexpr const char* kUnitWay = "systemd-user-unit";
constexpr const char* kAutostartWay = "autostart";

struct TTurnedOn {
    QString Way;       // kUnitWay, kAutostartWay, or empty when not turned on
    QStringList Made;  // absolute, outermost first
};

// Makes `folder` and the folders above it that are missing; the ones it made, outermost first.
bool MakeFolder(const QString& folder, QStringList* made, QString* error) {
    // Walks up from the cleaned path until it reaches a folder that exists or the root, prepending
    // each step; with only /home/u present, /home/u/.config/imagesaver gives [/home/u/.config,
    // /home/u/.config/imagesaver].
    QStringList missing;
    for (QString f = QDir::cleanPath(folder); !QFileInfo::exists(f) && f != u"/";
         f = QFileInfo(f).path())
        missing.prepend(f);
    for (const QString& f : missing) {
        // Stops at the first folder it cannot make; the folders already made stay in `made`, so
        // the caller's Undo can remove them.
        if (!QDir().mkdir(f)) {
            *error = QStringLiteral("cannot make the folder %1").arg(f);
            return false;
        }
        *made << f;
    }
    return true;
}

// A path as one argument of a desktop entry's Exec key: quoted where it holds a character
// the key reserves, then escaped as every string value of the file is.
QString ExecArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::none_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); }))
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    QString value = u'"' + quoted + u'"';
    // The Exec value is then escaped like any string value, which doubles each backslash: /a$b
    // becomes "/a\$b" after quoting and "/a\\$b" in the file.
    return value.replace(u'\\', QStringLiteral("\\\\"));
}

QByteArray AutostartEntry(const QString& idleProgram) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=imagesaver idle watcher\n"
                          "Comment=Starts the chosen saver's show when the session is idle\n"
                          "Exec=%1\n"
                          "NoDisplay=true\n")
        .arg(ExecArgument(idleProgram))
        .toUtf8();
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // QSaveFile replaces the file only on a successful commit; a short write or a failed commit
    // leaves any earlier file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

TTurnedOn ReadTurnedOn() {
    // A missing idle.ini gives an empty record, which callers read as never turned on.
    if (!QFileInfo::exists(IdleConfigPath())) return {};
    const QSettings ini(IdleConfigPath(), QSettings::IniFormat);
    return {ini.value(QLatin1String(kWayKey)).toString(),
            ini.value(QLatin1String(kMadeKey)).toStringList()};
}

bool RemoveFile(const QString& path, const TReport& report, QString* error) {
    // A file already gone counts as removed, so Undo can run on a partial record and reports only
    // what it actually removed.
    if (!QFile::exists(path)) return true;
    if (!QFile::remove(path)) {
        *error = QStringLiteral("cannot remove %1").arg(path);
        return false;
    }
    report(QStringLiteral("removed %1").arg(path));
    return true;
}

// Takes away what `record` says was added; a folder that holds something now stays.
bool Undo(const TTurnedOn& record, const TUserManager& manager, const TReport& report,
          QString* error) {
    // disable --now both stops the unit and removes its enabling; an empty Way, as after a failure
    // before StartWithSessions, touches neither the unit nor the entry.
    if (record.Way == QLatin1String(kUnitWay)) {
        if (!manager.Systemctl({QStringLiteral("disable"), QStringLiteral("--now"),
                                QLatin1String(kIdleUnitName)},
                               error))
            return false;
        report(QStringLiteral("disabled and stopped the systemd user unit %1")
                   .arg(QLatin1String(kIdleUnitName)));
    } else if (record.Way == QLatin1String(kAutostartWay) &&
               !RemoveFile(IdleAutostartPath(), report, error)) {
        return false;
    }
    if (!RemoveFile(IdleConfigPath(), report, error)) return false;
    // Reversed, so inner folders go before their parents; rmdir removes only empty folders, and
    // its failures are ignored so that a folder holding other files stays.
    for (auto f = record.Made.crbegin(); f != record.Made.crend(); ++f) QDir().rmdir(*f);
    return true;
}

// Starts imagesaver-idle with the sessions to come: the unit where the manager takes it, else
// the autostart entry. The way taken, with any folder made for it.
bool StartWithSessions(const QString& idleProgram, const TUserManager& manager,
                       const TReport& report, TTurnedOn* record, QString* error) {
    // A manager that refuses the unit is no error here: its answer is reported and the autostart
    // entry is used instead.
    if (manager.Running()) {
        QString refused;
        if (manager.Systemctl({QStringLiteral("enable"), QStringLiteral("--now"),
                               QLatin1String(kIdleUnitName)},
                              &refused)) {
            record->Way = QLatin1String(kUnitWay);
            report(QStringLiteral("enabled and started the systemd user unit %1")
                       .arg(QLatin1String(kIdleUnitName)));
            return true;
        }
        report(QStringLiteral("the systemd user unit %1 is not used (%2); an autostart entry "
                              "instead")
                   .arg(QLatin1String(kIdleUnitName), refused.trimmed()));
    }
    // The folders made for the entry are appended after those made for idle.ini, which keeps
    // Undo's reverse order innermost first.
    if (!MakeFolder(QFileInfo(IdleAutostartPath()).path(), &record->Made, error)) return false;
    if (!WriteFile(IdleAutostartPath(), AutostartEntry(idleProgram), error)) return false;
    record->Way = QLatin1String(kAutostartWay);
    report(QStringLiteral("wrote %1: imagesaver-idle starts with your next session (or start "
                          "it now: %2)")
               .arg(IdleAutostartPath(), idleProgram));
    return true;
}

bool WriteChoice(const TIdleChoice& choice, const TTurnedOn& record, QString* error) {
    QSettings ini(IdleConfigPath(), QSettings::IniFormat);
    // clear() drops every other key, so the file holds only these four values.
    ini.clear();
    ini.setValue(QLatin1String(kSaverKey), choice.Saver);
    ini.setValue(QLatin1String(kAfterKey), choice.After);
    ini.setValue(QLatin1String(kWayKey), record.Way);
    ini.setValue(QLatin1String(kMadeKey), record.Made);
    ini.sync();
    // sync() is needed before status() can show a failed write.
    if (ini.status() == QSettings::NoError) return true;
    *error = QStringLiteral("cannot write %1").arg(IdleConfigPath());
    return false;
}

} // namespace

QString UserConfigHome() {
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty XDG_CONFIG_HOME falls back to $HOME/.config; cleanPath drops a trailing
    // slash, so "/x/" yields /x/imagesaver/idle.ini rather than a doubled separator.
    return QDir::cleanPath(set.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : set);
}

QString IdleConfigPath() {
    return UserConfigHome() + QStringLiteral("/imagesaver/idle.ini");
}

QString IdleAutostartPath() {
    return UserConfigHome() + QStringLiteral("/autostart/imagesaver-idle.desktop");
}

std::optional<TIdleChoice> ReadIdleChoice(QString* why) {
    const QString path = IdleConfigPath();
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("no choice in %1 (imagesaver-tool idle SAVER --after 5m makes one)")
                   .arg(path);
        return std::nullopt;
    }
    const QSettings ini(path, QSettings::IniFormat);
    const TIdleChoice choice{ini.value(QLatin1String(kSaverKey)).toString(),
                             ini.value(QLatin1String(kAfterKey)).toString()};
    // Both keys must be non-empty; the delay is not parsed here, so a malformed After passes.
    if (ini.status() == QSettings::NoError && !choice.Saver.isEmpty() && !choice.After.isEmpty())
        return choice;
    *why = QStringLiteral("%1 holds no saver and delay ([idle] saver= and after=)").arg(path);
    return std::nullopt;
}

TUserManager SystemUserManager() {
    return {[] {
                const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
                // A user manager counts as running only when XDG_RUNTIME_DIR is set, its
                // systemd/private entry exists and systemctl is on the PATH.
                return !runtime.isEmpty() &&
                       QFileInfo::exists(runtime + QStringLiteral("/systemd/private")) &&
                       !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty();
            },
            [](const QStringList& args, QString* why) {
                QProcess systemctl;
                systemctl.setProcessChannelMode(QProcess::MergedChannels);
                systemctl.start(QStringLiteral("systemctl"), QStringList{"--user"} + args);
                // Waits at most 30 seconds; a systemctl that has not ended by then is killed and
                // counted as a failure.
                const bool ended = systemctl.waitForFinished(30000);
                const QString said = QString::fromLocal8Bit(systemctl.readAll()).trimmed();
                if (ended && systemctl.exitStatus() == QProcess::NormalExit &&
                    systemctl.exitCode() == 0)
                    return true;
                if (!ended) systemctl.kill();
                *why = QStringLiteral("systemctl --user %1: %2")
                           .arg(args.join(u' '), said.isEmpty() ? systemctl.errorString() : said);
                return false;
            }};
}

bool TurnIdleOn(const TIdleChoice& choice, const QString& idleProgram,
                const TUserManager& manager, const TReport& report, QString* error) {
    const TTurnedOn earlier = ReadTurnedOn();
    // Undoing the earlier record first means the new record lists only what this run adds.
    if (!earlier.Way.isEmpty() && !Undo(earlier, manager, report, error)) return false;
    TTurnedOn record;
    const bool done =
        MakeFolder(QFileInfo(IdleConfigPath()).path(), &record.Made, error) &&
        WriteChoice(choice, record, error) && // before the unit starts and reads it
        StartWithSessions(idleProgram, manager, report, &record, error) &&
        WriteChoice(choice, record, error);
    // Undo takes away whatever this attempt managed to add: its folders, the idle.ini written by
    // the first WriteChoice, and the unit or entry if StartWithSessions got that far; its reports
    // and errors are discarded.
    if (!done) {
        QString ignored;
        Undo(record, manager, [](const QString&) {}, &ignored);
        return false;
    }
    report(QStringLiteral("wrote %1: the show of %2 after %3 idle")
               .arg(IdleConfigPath(), choice.Saver, choice.After));
    return true;
}

QString IdleProgramIn(const QString& programFolder) {
    return programFolder + QStringLiteral("/imagesaver-idle");
}

bool TurnIdleOnFor(const QString& saver, const QString& after, const QString& idleProgram,
                   const TUserManager& manager, const TReport& report, QString* error) {
    // The delay is checked before the saver is looked up; SaverExecutable sets the error itself
    // when it returns nothing.
    if (!ParseDuration(after)) {
        *error = NoDurationWhy(after);
        return false;
    }
    const std::optional<QString> executable = SaverExecutable(saver, error);
    // The executable's path is stored, while the delay is kept as typed.
    return executable && TurnIdleOn({*executable, after}, idleProgram, manager, report, error);
}

bool TurnIdleOff(const TUserManager& manager, const TReport& report, QString* error) {
    const TTurnedOn record = ReadTurnedOn();
    // An empty way, whether from a missing idle.ini or from one without turned-on/way, is reported
    // as not turned on and removes nothing.
    if (record.Way.isEmpty()) {
        report(QStringLiteral("imagesaver-idle is not turned on (no %1)").arg(IdleConfigPath()));
        return true;
    }
    return Undo(record, manager, report, error);
}
