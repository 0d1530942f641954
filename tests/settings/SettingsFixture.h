// A saver folder of the test's own: the executable path <tmp>/<name> (the file itself need
// not exist), XDG_CONFIG_HOME in the same temporary folder.
#pragma once

#include "settings/SaverSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SaverFolderTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", Dir.filePath(QStringLiteral("config")).toUtf8());
        UseExecutable(QStringLiteral("Saver"));
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", OldConfig);
        SetExecutablePath(QString());
    }

    QString Folder() const { return Dir.path() + u'/'; }
    void UseExecutable(const QString& name) { SetExecutablePath(Dir.filePath(name)); }

    void WriteFile(const QString& relative, const QByteArray& bytes = QByteArray()) {
        const QString path = Dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadFile(const QString& relative) const {
        QFile f(Dir.filePath(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void MakeFolder(const QString& relative) { ASSERT_TRUE(QDir(Dir.path()).mkpath(relative)); }
    // The registry stand-in of this test.
    void WriteRegistry(const QByteArray& text) {
        WriteFile(QStringLiteral("config/imagesaver/registry.ini"), text);
    }
};
