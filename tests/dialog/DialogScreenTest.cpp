// The dialog on a real X server: its own Xvfb, the dialog in a child process, screenshots of
// the root window, and a real mouse click.
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr QSize kClient(413, 322);
constexpr QRect kOKButton(244, 289, 73, 25);

QProcessEnvironment DisplayEnvironment(const QString& display, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // libxkbcommon-x11 (loaded by Qt's xcb platform) hands strndup a keymap name that is not
    // terminated within its buffer, which strndup allows; strict string checks would abort
    // the sanitizer build's child there, in a system library, before our code runs.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":strict_string_checks=0"));
    return env;
}

// Runs a small X client to its end; its standard output.
QByteArray RunTool(const QProcessEnvironment& env, const QString& program,
                   const QStringList& args) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, args);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return tool.readAllStandardOutput();
}

QImage Screenshot(const QProcessEnvironment& env) {
    const QByteArray png =
        RunTool(env, QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// The bounding box of every pixel that differs from the empty screen.
QRect ChangedBounds(const QImage& shot, const QImage& empty) {
    QRect bounds;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != empty.pixel(x, y)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int Gray(QRgb p) {
    return qGray(p);
}

// Scans from `from` by `step` (at most `limit` pixels) for the first pixel at least 40 grey
// levels darker than the one at `from`: where an outline begins.
QPoint FirstEdge(const QImage& shot, QPoint from, QPoint step, int limit) {
    const int face = Gray(shot.pixel(from));
    for (QPoint p = from; limit-- > 0; p += step) {
        if (!shot.rect().contains(p)) break;
        if (Gray(shot.pixel(p)) < face - 40) return p;
    }
    return QPoint(-1, -1);
}

} // namespace

TEST(DialogScreenTest, ShowsTheDialogAtItsSizeAndOKWhereTheTablePutsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("Test.002"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Set]\r\nScrName=Screen Test\r\nImageInterval=5000\r\n");
    }
    const TXvfb xvfb(QSize(kScreenWidth, kScreenHeight));
    ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
    const QProcessEnvironment env = DisplayEnvironment(xvfb.Display(), dir.path());
    const QImage empty = Screenshot(env);
    ASSERT_EQ(empty.size(), QSize(kScreenWidth, kScreenHeight));

    QProcess dialog;
    dialog.setProcessEnvironment(env);
    dialog.setProcessChannelMode(QProcess::ForwardedChannels);
    dialog.start(QStringLiteral(DIALOG_CHILD), {dir.filePath(QStringLiteral("Test"))});
    ASSERT_TRUE(dialog.waitForStarted(5000));

    // Wait until the dialog is on screen and drawn: two equal screenshots in a row.
    QImage shot;
    QRect bounds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (QImage previous; std::chrono::steady_clock::now() < deadline;) {
        shot = Screenshot(env);
        bounds = shot.size() == empty.size() ? ChangedBounds(shot, empty) : QRect();
        if (!bounds.isEmpty() && shot == previous) break;
        previous = shot;
        QThread::msleep(200);
    }
    ASSERT_FALSE(shot.isNull()) << "no screenshot";
    shot.save(BuildDir() + QStringLiteral("/dialog_screen.png")); // for a person to look at

    // No window manager here: the window is exactly its client area.
    EXPECT_EQ(bounds.size(), kClient);
    EXPECT_NEAR(bounds.left(), (kScreenWidth - kClient.width()) / 2, 1) << "centred";
    EXPECT_NEAR(bounds.top(), (kScreenHeight - kClient.height()) / 2, 1) << "centred";

    // The OK button's outline, found from the form's face colour around it.
    const QRect ok = kOKButton.translated(bounds.topLeft());
    const int midY = ok.center().y();
    const int midX = ok.left() + 8; // clear of the caption
    EXPECT_NEAR(FirstEdge(shot, {ok.left() - 8, midY}, {1, 0}, 20).x(), ok.left(), 1);
    EXPECT_NEAR(FirstEdge(shot, {ok.right() + 6, midY}, {-1, 0}, 20).x(), ok.right(), 1);
    EXPECT_NEAR(FirstEdge(shot, {midX, ok.top() - 6}, {0, 1}, 20).y(), ok.top(), 1);
    EXPECT_NEAR(FirstEdge(shot, {midX, ok.bottom() + 6}, {0, -1}, 20).y(), ok.bottom(), 1);

    // A real click there is OK: the dialog writes the clamped interval and ends.
    RunTool(env, QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(ok.center().x()),
             QString::number(ok.center().y()), QStringLiteral("click"), QStringLiteral("1")});
    const bool ended = dialog.waitForFinished(10000);
    if (!ended) {
        dialog.kill();
        dialog.waitForFinished();
    }
    ASSERT_TRUE(ended) << "clicking OK must end the program";
    EXPECT_EQ(dialog.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dialog.exitCode(), 0);
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith("[Set]\r\nScrName=Screen Test\r\nImageInterval=1000\r\n"))
        << written.left(200).toStdString();
}
