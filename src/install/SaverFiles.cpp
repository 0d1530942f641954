#include "install/SaverFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString ExecutableName(const QString& saverName) {
    return saverName.contains(u'.') ? saverName + QStringLiteral(".scr") : saverName;
}

QString SettingsFilePath(const TSaverLocation& saver) {
    return saver.Folder + u'/' + saver.Name + QStringLiteral(".002");
}

TSaverLocation SaverAt(const QString& folder, const QString& name) {
    return {folder, name, folder + u'/' + ExecutableName(name)};
}

bool IsSaverName(const QString& name, QString* error) {
    bool plain = !name.isEmpty() && name != u"." && name != u"..";
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) plain = false;
    if (!plain) *error = QStringLiteral("the saver name \"%1\" is not a plain file name").arg(name);
    return plain;
}

bool FindSaver(const QString& folderArg, const QString& nameArg, bool settingsRequired,
               TSaverLocation* saver, QString* error) {
    const QFileInfo folder(folderArg);
    if (!folder.isDir()) {
        *error = QStringLiteral("%1 is not a folder").arg(folderArg);
        return false;
    }
    const QString path = folder.canonicalFilePath();
    const QDir dir(path);
    QString name = nameArg;
    if (!name.isEmpty()) {
        if (!IsSaverName(name, error)) return false;
        if (settingsRequired && !QFileInfo(dir.filePath(name + QStringLiteral(".002"))).isFile()) {
            *error = QStringLiteral("%1 has no settings file %2.002").arg(path, name);
            return false;
        }
    } else {
        const QStringList settings =
            dir.entryList({QStringLiteral("*.002")}, QDir::Files, QDir::Name);
        if (settings.isEmpty()) {
            *error = QStringLiteral("%1 holds no saver settings file (NAME.002)").arg(path);
            return false;
        }
        if (settings.size() > 1) {
            *error = QStringLiteral("%1 holds several settings files (%2): choose one with --name")
                         .arg(path, settings.join(QStringLiteral(", ")));
            return false;
        }
        name = settings.first().chopped(4);
    }
    *saver = SaverAt(path, name);
    return true;
}

bool PlaceFile(const QString& source, const QString& target, const TReport& report,
               QString* error) {
    if (link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        report(QStringLiteral("linked %1 to %2").arg(target, source));
        return true;
    }
    QFile file(source);
    if (!file.copy(target)) {
        *error =
            QStringLiteral("could not place %1 as %2 (%3)").arg(source, target, file.errorString());
        return false;
    }
    QFile::setPermissions(target, QFileInfo(source).permissions());
    report(QStringLiteral("copied %1 to %2").arg(source, target));
    return true;
}

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

bool PlaceSaverProgram(const TSaverLocation& saver, const QString& programFolder,
                       const TReport& report, QString* error) {
    const QFileInfo placed(saver.Executable);
    if (placed.exists()) {
        if (!placed.isFile() || !placed.isExecutable()) {
            *error =
                QStringLiteral("%1 exists but is not an executable file").arg(saver.Executable);
            return false;
        }
        report(QStringLiteral("%1 is there already").arg(saver.Executable));
    } else {
        const QString program = programFolder + QStringLiteral("/imagesaver");
        if (!QFileInfo(program).isExecutable()) {
            *error =
                QStringLiteral("the saver program %1 is missing (build it first)").arg(program);
            return false;
        }
        if (!PlaceFile(program, saver.Executable, report, error)) return false;
    }
    // The MP3 decoding library travels with the executable: the built one lies beside the
    // program, the installed one in the program's private library folder.
    QString library = programFolder + QStringLiteral("/libmpegdll.so");
    if (!QFileInfo(library).isFile())
        library = programFolder + QStringLiteral("/" IMAGESAVER_BIN_TO_PRIVATE_LIBDIR "/libmpegdll.so");
    const QString libraryTarget = saver.Folder + QStringLiteral("/libmpegdll.so");
    if (QFileInfo(library).isFile() && !QFileInfo(libraryTarget).exists())
        return PlaceFile(library, libraryTarget, report, error);
    return true;
}
