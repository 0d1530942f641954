// imagesaver-tool render: one frame of a transition as a PNG, the frame a component of the
// pictures' size shows while A stands on screen and the transition to B stands at Progress P.
#include "ToolCommands.h"
#include "platform/RegularFile.h"

#include "platform/Random.h"
#include "transition/Orvelscreen.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstdio>
#include <optional>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "imagesaver-tool render: %s\n", qPrintable(message));
    return 1;
}

struct RenderArgs {
    QString oldPath, newPath, outPath;
    int effect = -1, progress = -1, step = 4;
    uint32_t seed = 0;
};

// An integer option within [low, high]; nullopt (with a message) otherwise.
std::optional<long long> Number(const QString& name, const QString& text, long long low,
                                long long high) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) {
        std::fprintf(stderr,
                     "imagesaver-tool render: %s wants a number from %lld to %lld, not '%s'\n",
                     qPrintable(name), low, high, qPrintable(text));
        return std::nullopt;
    }
    return value;
}

std::optional<RenderArgs> Parse(const QStringList& args) {
    RenderArgs r;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString& name = args[i];
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "imagesaver-tool render: %s needs a value\n", qPrintable(name));
            return std::nullopt;
        }
        const QString& value = args[i + 1];
        std::optional<long long> n;
        if (name == "--old")
            r.oldPath = value;
        else if (name == "--new")
            r.newPath = value;
        else if (name == "--out")
            r.outPath = value;
        else if (name == "--effect" && (n = Number(name, value, 0, 255)))
            r.effect = int(*n);
        else if (name == "--progress" && (n = Number(name, value, 0, 100)))
            r.progress = int(*n);
        else if (name == "--step" && (n = Number(name, value, 0, 65535)))
            r.step = int(*n);
        else if (name == "--seed" && (n = Number(name, value, 0, 0xFFFFFFFFll)))
            r.seed = uint32_t(*n);
        else if (name == "--effect" || name == "--progress" || name == "--step" || name == "--seed")
            return std::nullopt; // the number's message is out
        else {
            std::fprintf(stderr, "imagesaver-tool render: unknown option '%s'\n", qPrintable(name));
            return std::nullopt;
        }
    }
    if (r.oldPath.isEmpty() || r.newPath.isEmpty() || r.outPath.isEmpty() || r.effect < 0 ||
        r.progress < 0)
        return std::nullopt;
    return r;
}

std::optional<QImage> Read(const QString& path) {
    QFile file;
    if (!OpenRegularFile(file, path)) {
        Fail(QStringLiteral("cannot read %1: not a readable regular file").arg(path));
        return std::nullopt;
    }
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    const QImage image = reader.read();
    if (image.isNull()) {
        Fail(QStringLiteral("cannot read %1: %2").arg(path, reader.errorString()));
        return std::nullopt;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

int RunRender(const QStringList& args) {
    const std::optional<RenderArgs> r = Parse(args);
    if (!r) return ToolUsageError(kRenderUsage);
    const std::optional<QImage> oldPicture = Read(r->oldPath), newPicture = Read(r->newPath);
    if (!oldPicture || !newPicture) return 1;
    if (oldPicture->size() != newPicture->size())
        return Fail(QStringLiteral("the pictures differ in size: %1 is %2x%3, %4 is %5x%6; both "
                                   "must have one size")
                        .arg(r->oldPath)
                        .arg(oldPicture->width())
                        .arg(oldPicture->height())
                        .arg(r->newPath)
                        .arg(newPicture->width())
                        .arg(newPicture->height()));

    // Manual mode: the tool drives Progress. A first transition puts A on screen, a paint makes
    // it the last painted image, then the transition to B is prepared and set to P.
    TOrvelscreen screen;
    screen.SetAutoSize(false);
    screen.resize(oldPicture->size());
    screen.SetManual(true);
    screen.SetStyle(0);
    screen.SetPicture(*oldPicture);
    screen.StartTransition();
    screen.SetProgress(100);
    screen.StopTransition();
    (void)screen.grab();

    screen.SetStyle(TShowStyle(r->effect));
    screen.SetStep(r->step);
    screen.SetPicture(*newPicture);
    SetRandSeed(r->seed);
    screen.StartTransition();
    // The frame at P depends on the seed alone, whatever the start frame drew.
    SetRandSeed(r->seed);
    screen.SetProgress(r->progress); // P = 0: the start frame above is that frame

    (void)screen.grab(); // what the component shows, composed in its paint buffer
    const QImage frame = screen.PaintBuffer();
    if (!frame.save(r->outPath, "PNG"))
        return Fail(QStringLiteral("cannot write %1").arg(r->outPath));
    std::printf("%s: effect %d at progress %d (step %d, seed %u), %dx%d\n", qPrintable(r->outPath),
                r->effect, r->progress, screen.Step(), r->seed, frame.width(), frame.height());
    return 0;
}
