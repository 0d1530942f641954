// The maker's own command line: --help and --version print and end before any window (and
// with no display at all); without a display that answers it says so in one line.
#include "support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(MakerCommandLineTest, HelpAndVersionPrintAndEndWithoutADisplay) {
    struct Case {
        const char* argument;
        QString printed; // a line the output holds
    };
    const Case cases[] = {
        {"--version",
         QStringLiteral("imagesaver-maker %1").arg(QStringLiteral(IMAGESAVER_VERSION))},
        {"--help", QStringLiteral("Usage: imagesaver-maker [SAVER_FOLDER | NAME.002]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // QT_QPA_PLATFORM goes as well, so the offscreen platform that the test programs run with
        // cannot give the maker a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess maker;
        maker.setProcessEnvironment(env);
        maker.start(BuildDir() + QStringLiteral("/imagesaver-maker"),
                    {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(maker.waitForFinished(60000));
        EXPECT_EQ(maker.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(maker.exitCode(), 0);
        // Splitting at newlines means a whole line must equal the expected text; a line that
        // merely contains it would not count.
        const QStringList lines = QString::fromUtf8(maker.readAllStandardOutput()).split(u'\n');
        EXPECT_TRUE(lines.contains(c.printed)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(maker.readAllStandardError().isEmpty());
    }
}

TEST(MakerCommandLineTest, WithoutADisplayItSaysSoInOneLine) {
    struct Case {
        const char* Name;
        QString Display; // DISPLAY; empty: not set
        const char* Why; // a part of the line
    };
    // The second case names an X display from SilentXDisplay, on which no server answers.
    const Case cases[] = {
        {"nothing named", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a silent X server", SilentXDisplay(), "no X server answers on DISPLAY=:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // An empty Display leaves DISPLAY unset, like the other two variables.
        if (!c.Display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), c.Display);
        QProcess maker;
        maker.setProcessEnvironment(env);
        maker.start(BuildDir() + QStringLiteral("/imagesaver-maker"), {});
        ASSERT_TRUE(maker.waitForFinished(60000));
        // A normal exit with code 1 shows that the maker itself refused to go on, rather than Qt
        // aborting it.
        EXPECT_EQ(maker.exitStatus(), QProcess::NormalExit) << "Qt aborted it";
        EXPECT_EQ(maker.exitCode(), 1);
        const QString errors = QString::fromUtf8(maker.readAllStandardError());
        EXPECT_TRUE(errors.startsWith(QStringLiteral("imagesaver-maker: needs a display (")))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.Why))) << errors.toStdString();
        // Exactly one newline: the whole message is a single line that ends in a line break.
        EXPECT_EQ(errors.count(u'\n'), 1) << errors.toStdString();
        EXPECT_TRUE(maker.readAllStandardOutput().isEmpty());
    }
}

} // namespace
