// The maker's own command line: --help and --version print and end before any window (and
// with no display at all).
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
        const QStringList lines = QString::fromUtf8(maker.readAllStandardOutput()).split(u'\n');
        EXPECT_TRUE(lines.contains(c.printed)) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(maker.readAllStandardError().isEmpty());
    }
}

} // namespace
