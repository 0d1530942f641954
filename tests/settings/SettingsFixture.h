// A saver folder of the test's own: the executable path <tmp>/<name> (the file itself need
// not exist), XDG_CONFIG_HOME in the same temporary folder.
#pragma once

#include "settings/SaverSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

class SaverFolderTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
    QList<QByteArray> RawNamedFiles; // made by WriteRawNamedFile

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
        UseExecutable(QStringLiteral("Saver"));
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", OldConfig);
        SetExecutablePath(QString());
        // Qt removes a folder by names it has decoded, which misses names that are not
        // UTF-8: those go by their bytes first.
        for (const QByteArray& path : RawNamedFiles) ::unlink(path.constData());
        EXPECT_TRUE(Dir.remove()) << "left behind: " << Dir.path().toStdString();
    }

    QString Folder() const { return Dir.path() + u'/'; }
    void UseExecutable(const QString& name) { SetExecutablePath(Dir.filePath(name)); }

    void WriteFile(const QString& relative, const QByteArray& bytes = QByteArray()) {
        WriteBytes(Dir.filePath(relative), bytes);
    }
    QByteArray ReadFile(const QString& relative) const {
        QFile f(Dir.filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A file whose name is the raw bytes given (not necessarily valid UTF-8).
    void WriteRawNamedFile(const QString& folder, const QByteArray& name) {
        const QByteArray path = QFile::encodeName(Dir.filePath(folder)) + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << path.constData();
        ::close(fd);
        RawNamedFiles << path;
    }
    void MakeFolder(const QString& relative) { ASSERT_TRUE(QDir(Dir.path()).mkpath(relative)); }
    // The registry stand-in of this test.
    void WriteRegistry(const QByteArray& text) {
        WriteFile(QStringLiteral("config/imagesaver/registry.ini"), text);
    }
};
