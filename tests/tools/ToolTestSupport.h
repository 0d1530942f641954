// Runs imagesaver-tool install-xscreensaver against a temporary home, and reads the
// programs resource of ~/.xscreensaver independently of the tool's own code.
#pragma once

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// The lines of a resource file without their line ends.
inline QList<QByteArray> FileLines(const QByteArray& file) {
    QList<QByteArray> lines = file.split('\n');
    if (!file.isEmpty() && file.endsWith('\n')) lines.removeLast();
    if (file.isEmpty()) lines.clear();
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}

// The index range [first, last] of the programs resource's lines, first = -1 when absent:
// the line "programs:" (or "*programs:") that does not continue another value, and every
// line joined to it by a final backslash.
inline std::pair<qsizetype, qsizetype> ProgramsLines(const QList<QByteArray>& lines) {
    bool continued = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool inside = continued;
        continued = lines[i].endsWith('\\');
        QByteArray key = lines[i].trimmed();
        if (key.startsWith('*')) key.remove(0, 1);
        const qsizetype colon = key.indexOf(':');
        if (inside || colon < 0 || key.left(colon).trimmed() != "programs") continue;
        qsizetype last = i;
        while (lines[last].endsWith('\\') && last + 1 < lines.size()) ++last;
        return {i, last};
    }
    return {-1, -1};
}

// The entries of the programs list, each trimmed, in order.
inline QStringList ProgramsEntries(const QByteArray& file) {
    const QList<QByteArray> lines = FileLines(file);
    const auto [first, last] = ProgramsLines(lines);
    if (first < 0) return {};
    QByteArray value;
    for (qsizetype i = first; i <= last; ++i) {
        QByteArray part = i == first ? lines[i].mid(lines[i].indexOf(':') + 1) : lines[i];
        if (part.endsWith('\\')) part.chop(1);
        value += part;
    }
    QStringList entries; // separated by the two characters "\n"
    for (const QString& entry : QString::fromUtf8(value).split(QStringLiteral("\\n")))
        if (!entry.trimmed().isEmpty()) entries << entry.trimmed();
    return entries;
}

// Every line of the file outside the programs resource, in order.
inline QList<QByteArray> LinesOutsidePrograms(const QByteArray& file) {
    QList<QByteArray> lines = FileLines(file);
    const auto [first, last] = ProgramsLines(lines);
    if (first >= 0) lines.remove(first, last - first + 1);
    return lines;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (QTemporaryDir* dir : {&home_, &config_, &runtime_, &savers_})
            ASSERT_TRUE(dir->isValid());
    }

    // A saver folder under a temporary folder with one settings file per name.
    QString MakeSaver(const QString& relative, const QStringList& names) {
        const QString folder = savers_.filePath(relative);
        QDir().mkpath(folder);
        for (const QString& name : names) WriteBytes(folder + "/" + name + ".002", "[Set]\n");
        return folder;
    }

    TToolRun RunInstall(const QStringList& args, const QString& configDir = {}) {
        QProcessEnvironment env;
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", LinkFolder().section('/', 0, -3)); // not the runner's own
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("IMAGESAVER_XSCREENSAVER_CONFIG_DIR",
                   configDir.isEmpty() ? ConfigDir() : configDir);
        return RunImagesaverTool("install-xscreensaver", args, env);
    }

    QString ConfigDir() const { return config_.path(); }
    QString SettingsPath() const { return home_.filePath(".xscreensaver"); }
    // The backup the install of a program keeps of the file as it was before.
    QString BackupPath(const QString& program = "imagesaver-demo") const {
        return home_.filePath(".xscreensaver.bak-" + program);
    }
    // Where the program links go: the tests' $XDG_DATA_HOME is the usual one of their home.
    QString LinkFolder() const { return home_.filePath(".local/share/imagesaver/xscreensaver"); }
    QString Link(const QString& program) const { return LinkFolder() + "/" + program; }
    // The entry of a saver titled `title` listed under `program`.
    QString Entry(const QString& title, const QString& program) const {
        return "\"" + title + "\"  " + Link(program) + " -root";
    }
    QByteArray ReadSettings() const { return ReadBytes(SettingsPath()); }
    void WriteSettings(const QByteArray& bytes) { WriteBytes(SettingsPath(), bytes); }

    QTemporaryDir home_;
    QTemporaryDir config_;
    QTemporaryDir runtime_;
    QTemporaryDir savers_;
};
