// The dialog on a real X server: its own Xvfb, the dialog in a child process, screenshots of
// the root window, and a real mouse click.
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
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

namespace {

// A fontconfig set-up that offers only the given fonts (files, or folders of them), as a
// desktop with just those fonts installed would.
QString WriteFontConfig(const QTemporaryDir& dir, const QStringList& fonts) {
    const QString fontDir = dir.filePath(QStringLiteral("fonts"));
    QDir().mkpath(fontDir);
    QString dirs = QStringLiteral("<dir>%1</dir>\n").arg(fontDir);
    for (const QString& font : fonts) {
        if (QFileInfo(font).isDir())
            dirs += QStringLiteral("<dir>%1</dir>\n").arg(font);
        else
            QFile::link(font, fontDir + u'/' + QFileInfo(font).fileName());
    }
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                       "<fontconfig>\n%1<cachedir>%2</cachedir>\n"
                       "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                       "</fontconfig>\n")
            .arg(dirs, dir.filePath(QStringLiteral("cache")))
            .toUtf8());
    return path;
}

// Ink: a pixel clearly darker or lighter than the face colour around the text.
bool IsInk(QRgb pixel, QRgb face) {
    return std::abs(Gray(pixel) - Gray(face)) > 20;
}

// The end of the longest run of ink in any one row of `area`: where an underline ends.
int UnderlineEnd(const QImage& shot, const QRect& area, QRgb face) {
    int longest = 0, end = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(), run = 0; x <= area.right(); ++x) {
            run = IsInk(shot.pixel(x, y), face) ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                end = x;
            }
        }
    }
    return end;
}

// The columns of `area` that hold ink, left to right.
QList<int> InkColumns(const QImage& shot, const QRect& area, QRgb face) {
    QList<int> columns;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (IsInk(shot.pixel(x, y), face)) {
                columns << x;
                break;
            }
    return columns;
}

} // namespace

// Every caption of the dialog fits its control with the fonts a Linux desktop has: nothing
// is cut at a control's right side, a label sized to its text ends before the control beside
// it, the builder's address and the closing dash after it both show, and no group-box title
// touches its frame.
TEST(DialogScreenTest, TextsFitWithTheDesktopsFonts) {
    struct Case {
        const char* Name;
        QStringList Fonts;
    };
    const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    const Case cases[] = {
        {"DejaVu Sans", {dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSans-Bold.ttf"}},
        {"Liberation",
         {QStringLiteral("/usr/share/fonts/truetype/liberation2"),
          QStringLiteral("/usr/share/fonts/truetype/liberation")}},
    };
    for (const Case& c : cases) {
        for (const QString& font : c.Fonts)
            ASSERT_TRUE(QFileInfo::exists(font)) << font.toStdString() << " (scripts/packages.txt)";
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        {
            QFile file(dir.filePath(QStringLiteral("Test.002")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Set]\r\nScrName=Fonts\r\nAuthor=A\r\nWebsite=www.example.org\r\n");
        }
        const TXvfb xvfb(QSize(kScreenWidth, kScreenHeight));
        ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
        QProcessEnvironment env = DisplayEnvironment(xvfb.Display(), dir.path());
        env.insert(QStringLiteral("FONTCONFIG_FILE"), WriteFontConfig(dir, c.Fonts));
        const QImage empty = Screenshot(env);

        QProcess dialog;
        dialog.setProcessEnvironment(env);
        dialog.start(QStringLiteral(DIALOG_CHILD),
                     {dir.filePath(QStringLiteral("Test")), QStringLiteral("--report")});
        ASSERT_TRUE(dialog.waitForStarted(5000));
        QMap<QString, QRect> controls;
        QByteArray report;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!report.contains("end\n") && std::chrono::steady_clock::now() < deadline)
            if (dialog.waitForReadyRead(200)) report += dialog.readAllStandardOutput();
        for (const QByteArray& line : report.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5)
                controls[QString::fromLatin1(f[0])] =
                    QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        }
        ASSERT_TRUE(controls.contains(QStringLiteral("_TextWebsite"))) << report.constData();
        QImage shot;
        for (QImage previous; std::chrono::steady_clock::now() < deadline;) {
            shot = Screenshot(env);
            if (shot.size() == empty.size() && !ChangedBounds(shot, empty).isEmpty() &&
                shot == previous)
                break;
            previous = shot;
            QThread::msleep(200);
        }
        dialog.kill();
        dialog.waitForFinished();
        ASSERT_FALSE(shot.isNull());
        shot.save(BuildDir() +
                  QStringLiteral("/dialog_fonts_%1.png").arg(c.Name).replace(u' ', u'_'));
        const auto at = [&](const char* name) { return controls.value(QString::fromLatin1(name)); };
        const QRgb face = shot.pixel(at("PageControl1").left() - 4, at("PageControl1").top() + 40);

        // A cut text leaves ink in its control's last column; a text that fits does not.
        for (const char* name :
             {"Label1", "Label2", "_TextPellax", "_TextWebsite", "OriginalRadio", "StretchRadio",
              "NormalizeRadio", "RandomizeRadio", "PlayMusicCheck", "CaptionCheck"}) {
            const QRect r = at(name);
            if (r.isEmpty()) continue; // not on the shown page
            // A control that starts inside this one hides what lies under it.
            int right = r.right();
            for (const QRect& other : controls)
                if (other.left() > r.left() && other.left() <= right && !other.contains(r) &&
                    other.top() <= r.bottom() && other.bottom() >= r.top())
                    right = other.left() - 1;
            const QRect lastColumn(right, r.top(), 1, r.height());
            EXPECT_TRUE(InkColumns(shot, lastColumn, shot.pixel(right, r.top())).isEmpty())
                << c.Name << ": " << name << " is cut" << [&] {
                       std::string d = " at x=" + std::to_string(right) + ":";
                       for (int y = r.top(); y <= r.bottom(); ++y)
                           d += " " + std::to_string(Gray(shot.pixel(right, y)));
                       return d;
                   }();
        }
        // Labels sized to their text end before the control to their right.
        const std::pair<const char*, const char*> neighbours[] = {
            {"Label5", "BackcolorCb"}, {"Label6", "IntervalEdit"}, {"Label7", "SpeedEdit"}};
        for (const auto& [label, beside] : neighbours)
            EXPECT_LT(at(label).right(), at(beside).left()) << c.Name << ": " << label;

        // The closing dash shows after the address, with a blank between them.
        const int addressEnd = UnderlineEnd(shot, at("_TextWebsite"), face);
        ASSERT_GT(addressEnd, at("_TextWebsite").left() + 20)
            << c.Name << ": no underlined address";
        const QRect line = at("_TextPellax");
        const QRect afterAddress(addressEnd + 2, line.top(), line.right() - addressEnd - 1,
                                 line.height());
        EXPECT_FALSE(InkColumns(shot, afterAddress, face).isEmpty())
            << c.Name << ": the closing dash is not visible";

        // A group box's title starts clear of the frame's left side and off its top line.
        for (const char* name : {"FlatGroupBox1", "FlatGroupBox2", "FlatGroupBox5"}) {
            const QRect box = at(name);
            const QRect band(box.left() + 1, box.top(), box.width() - 2, 16);
            // The frame's top line: the first row of the band that is frame grey at its middle
            // of the box's right half, where no title reaches.
            int lineRow = -1;
            for (int y = band.top(); y <= band.bottom() && lineRow < 0; ++y)
                if (std::abs(Gray(shot.pixel(box.right() - 10, y)) - 143) < 12) lineRow = y;
            ASSERT_GE(lineRow, 0) << c.Name << ": " << name;
            // Title ink: darker than the frame.
            QList<QPoint> title;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x)
                    if (Gray(shot.pixel(x, y)) < 100) title << QPoint(x, y);
            ASSERT_FALSE(title.isEmpty()) << c.Name << ": " << name << " shows no title";
            int left = band.right();
            bool onLine = false;
            for (const QPoint& p : title) {
                left = std::min(left, p.x());
                onLine = onLine || std::abs(p.y() - lineRow) <= 1;
            }
            EXPECT_GE(left - box.left(), 3) << c.Name << ": " << name << " title touches the frame";
            EXPECT_FALSE(onLine) << c.Name << ": " << name << " title touches the top line";
        }
    }
}
