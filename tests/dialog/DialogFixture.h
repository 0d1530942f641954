// A settings dialog under test: a temporary saver folder, `Settings` reset to its defaults,
// the dialog shown on the offscreen platform, and a web opener that only records.
#pragma once

#include "dialog/FlatControls.h"
#include "dialog/ImageConfigFormP.h"
#include "settings/SaverSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// The one QApplication of the test program.
QApplication& TestApp();

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The saver folder: <tmp>/Test beside <tmp>/Test.002.
    QString SaverPath() const { return Dir.filePath(QStringLiteral("Test")); }
    QString SettingsPath() const { return Dir.filePath(QStringLiteral("Test.002")); }
    QString BuilderPath() const { return Dir.filePath(QStringLiteral("builder")) + u'/'; }
    void WriteFile(const QString& path, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& path) const;
    // Writes the settings file and loads it as the program entry does.
    void LoadSettingsFile(const QByteArray& bytes);

    // Creates and shows the dialog (which loads its controls from Settings).
    void ShowDialog();

    template <class T> T* Find(const char* name) const {
        T* control = Form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QCheckBox* Check(const char* name) const { return Find<QCheckBox>(name); }
    // A left click on a check box's indicator, as the user makes it.
    void ClickCheck(const char* name) const;
    void ClickOK() const;
    QStringList VisibleTabs() const;

    QTemporaryDir Dir;
    std::unique_ptr<TDistributeConfigForm> Form;
    QList<QUrl> Opened; // what the dialog handed to the desktop
};

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}
