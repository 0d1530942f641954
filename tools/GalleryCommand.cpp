// imagesaver-tool gallery --out DIR [--size WxH]
//
// Every transition effect 1..127 as a strip of frames at P = 0, 20, 40, 60, 80, 100 between
// two pictures made here, one PNG per effect, and DIR/index.html listing them with each
// effect's number and family, so a saver author can pick the numbers to switch off in the
// "Transitions" section. Frames are composed as the component composes them (old picture,
// then the effect), with its default Step of 4 and a fixed random seed.
#include "ToolCommands.h"

#include "platform/Random.h"
#include "transition/Bitmap.h"
#include "transition/EffectTable.h"
#include "transition/EffectWords.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr int kProgress[] = {0, 20, 40, 60, 80, 100};
constexpr int kStep = 4;          // the component's default
constexpr int kGap = 6;           // pixels between frames of a strip
constexpr int kHeader = 18;       // caption row above the frames
constexpr uint32_t kSeed = 20261; // random effects draw the same pattern on every run

struct TGalleryOptions {
    QString out;
    int width = 320, height = 200;
};

// One of the two pictures: a diagonal gradient, a grid every eighth of the size, a big label
// and a corner mark, so position, scaling, mirroring and rotation all show.
QImage MakeSamplePicture(int w, int h, bool incoming) {
    QImage image = MakeBitmap(w, h);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, incoming ? QColor(20, 70, 200) : QColor(250, 170, 30));
    gradient.setColorAt(1, incoming ? QColor(20, 190, 150) : QColor(170, 20, 30));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(incoming ? QColor(10, 20, 60) : QColor(255, 250, 230), 1));
    for (int i = 1; i < 8; ++i) {
        painter.drawLine(w * i / 8, 0, w * i / 8, h);
        painter.drawLine(0, h * i / 8, w, h * i / 8);
    }
    painter.setBrush(incoming ? QColor(250, 240, 60) : QColor(40, 40, 40));
    painter.drawEllipse(QRect(4, 4, w / 8, h / 8)); // marks the top-left corner
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(8, h / 4));
    painter.setFont(font);
    painter.setPen(incoming ? Qt::white : Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter,
                     incoming ? QStringLiteral("NEW B") : QStringLiteral("OLD A"));
    return image;
}

QImage EffectStrip(int style, const QImage& oldPicture, const QImage& newPicture) {
    const int w = newPicture.width(), h = newPicture.height();
    const int count = int(std::size(kProgress));
    QImage strip(count * w + (count - 1) * kGap, kHeader + h, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    const TEffectEntry& effect = *EffectEntry(style);
    for (int i = 0; i < count; ++i) {
        QImage screen = MakeBitmap(w, h);
        DrawBitmap(screen, 0, 0, oldPicture);
        ComposeEffect(effect, MakeFrameSetup(w, h, kProgress[i], kStep), screen, newPicture,
                      [](const TRect&) {});
        const int x = i * (w + kGap);
        painter.drawImage(x, kHeader, screen);
        painter.drawText(QRect(x, 0, w, kHeader), Qt::AlignCenter,
                         QStringLiteral("P = %1").arg(kProgress[i]));
    }
    return strip;
}

QString StripName(int style) {
    return QStringLiteral("effect-%1.png").arg(style, 3, 10, QLatin1Char('0'));
}

bool WriteIndex(const QString& path, const TGalleryOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream html(&file);
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
         << "<title>imagesaver transition effects</title>\n<style>"
         << "body{font-family:sans-serif;margin:1em} section{margin:0 0 1.5em}"
         << " h2{font-size:1em;margin:0 0 .3em} img{display:block;max-width:100%}"
         << "</style></head><body>\n<h1>Transition effects 1 to 127</h1>\n"
         << "<p>Each strip shows one effect at progress 0, 20, 40, 60, 80 and 100 per cent, "
         << options.width << "&times;" << options.height
         << " pixels per frame. To keep an effect out of the show, set its number to 0 in the "
            "\"Transitions\" section of the settings file.</p>\n";
    for (int style = 1; style <= 127; ++style)
        html << "<section id=\"effect-" << style << "\"><h2>" << style << " &mdash; "
             << EffectName(style) << "</h2><img src=\"" << StripName(style) << "\" alt=\"effect "
             << style << "\"></section>\n";
    html << "</body></html>\n";
    return file.flush();
}

// Fills `options` from the arguments; an error message when they are not usable.
QString ParseGalleryArgs(const QStringList& args, TGalleryOptions& options) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if ((arg == QLatin1String("--out") || arg == QLatin1String("--size")) &&
            i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(arg);
        if (arg == QLatin1String("--out")) {
            options.out = args[++i];
        } else if (arg == QLatin1String("--size")) {
            const QString value = args[++i];
            const auto match =
                QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(value);
            if (!match.hasMatch()) return QStringLiteral("--size must be WxH, not '%1'").arg(value);
            options.width = match.captured(1).toInt();
            options.height = match.captured(2).toInt();
            if (options.width < 16 || options.height < 16 || options.width > 2048 ||
                options.height > 2048)
                return QStringLiteral("--size must lie between 16x16 and 2048x2048");
        } else {
            return QStringLiteral("unknown argument '%1'").arg(arg);
        }
    }
    if (options.out.isEmpty()) return QStringLiteral("--out DIR is required");
    return {};
}

} // namespace

int RunGallery(const QStringList& args) {
    TGalleryOptions options;
    const QString error = ParseGalleryArgs(args, options);
    if (!error.isEmpty()) return ToolUsageError(kGalleryUsage, error);
    QDir dir(options.out);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "imagesaver-tool gallery: cannot create folder %s\n",
                     qPrintable(options.out));
        return 1;
    }
    const QImage oldPicture = MakeSamplePicture(options.width, options.height, false);
    const QImage newPicture = MakeSamplePicture(options.width, options.height, true);
    SetRandSeed(kSeed);
    for (int style = 1; style <= 127; ++style) {
        const QString path = dir.filePath(StripName(style));
        if (!EffectStrip(style, oldPicture, newPicture).save(path, "PNG")) {
            std::fprintf(stderr, "imagesaver-tool gallery: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString index = dir.filePath(QStringLiteral("index.html"));
    if (!WriteIndex(index, options)) {
        std::fprintf(stderr, "imagesaver-tool gallery: cannot write %s\n", qPrintable(index));
        return 1;
    }
    std::printf("wrote 127 effect strips and %s\n", qPrintable(index));
    return 0;
}
