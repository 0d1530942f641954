/*
 * Decodes picture thumbnails on a thread pool and hands them back to the GUI thread through a
 * cache keyed by path. Thumbnail answers from the cache at once, or queues one decode and returns
 * a null image. The worker runs the static Decode, then a queued call runs Store on the object's
 * thread, which fills the cache or the failed set and emits Ready or Failed. Pending and failed
 * keys stop a path from being queued again.
 */
#include "maker/Thumbnails.h"

#include "platform/RegularFile.h"
#include "show/Descrambler.h"
#include "transition/Orvelscreen.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QThread>
#include <algorithm>

TThumbnailCache::TThumbnailCache(QSize box, qint64 budgetBytes, QObject* parent)
    : QObject(parent), FBox(box) {
    // Costs are counted in KiB: the default 32 MiB gives a max cost of 32768, and the floor of 1
    // keeps a tiny budget from making the cache hold nothing.
    FCache.setMaxCost(int(std::max<qint64>(1, budgetBytes / 1024)));
    // One core stays with the GUI thread.
    FPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

TThumbnailCache::~TThumbnailCache() {
    // Queued decodes that have not started are dropped before waiting, so no task runs against a
    // destroyed cache.
    FPool.clear();
    FPool.waitForDone();
}

namespace {

// The kinds Qt has no reader for (HEIC, AVIF) come from the show's own decoders: fitted into
// the box while they decode (a picture smaller than the box stays as it is) and turned upright
// as the show turns them.
QImage DecodedAsTheShowDecodes(const QString& path, QSize box, bool scrambled) {
    TDecodeOptions options;
    options.ExtraFormats = true;
    options.Filtered = true;
    // A 4000x3000 picture with a 96x72 box decodes at 96x72; a 50x40 picture keeps its size.
    options.StretchTo = [box](QSize full) {
        return full.width() > box.width() || full.height() > box.height()
                   ? full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                   : full;
    };
    if (!scrambled) return DecodePictureFile(path, options);
    try {
        return DecodeBytes(DescrambleFile(path), UpperExtension(path), options);
    } catch (const std::exception&) {
        return QImage();
    }
}

} // namespace

QImage TThumbnailCache::Decode(const QString& path, QSize box, bool scrambled) {
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    // Suffixes without a Qt reader, such as HEIC, take the show's decoder path instead.
    if (!QImageReader::supportedImageFormats().contains(format))
        return DecodedAsTheShowDecodes(path, box, scrambled);
    QFile file;
    QBuffer unscrambled;
    QImageReader reader;
    if (scrambled) {
        try {
            unscrambled.setData(DescrambleFile(path));
        } catch (const std::exception&) {
            return QImage();
        }
        unscrambled.open(QIODevice::ReadOnly);
        reader.setDevice(&unscrambled);
    } else {
        if (!OpenRegularFile(file, path)) return QImage();
        reader.setDevice(&file);
    }
    // The extension is the reader's first guess; the contents decide, as with a file name.
    reader.setFormat(format);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        const QSize scaled = full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // This only ever shrinks: a 50x40 image fits the box as 90x72, which is wider, so it is
        // decoded at full size.
        if (scaled.width() < full.width()) reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    // The reader may ignore the scaled size or not know the size beforehand, so the result is
    // fitted again here.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

bool TThumbnailCache::HasFailed(const QString& path, bool scrambled) const {
    return FFailed.contains(scrambled ? u'*' + path : path);
}

QImage TThumbnailCache::Thumbnail(const QString& path, bool scrambled) {
    // The '*' prefix keeps scrambled and plain reads of the same path as separate entries.
    const QString key = scrambled ? u'*' + path : path;
    if (const QImage* cached = FCache.object(key)) return *cached;
    if (FPending.contains(key) || FFailed.contains(key)) return QImage();
    FPending.insert(key);
    const QSize box = FBox;
    FPool.start([this, key, path, box, scrambled] {
        const QImage image = Decode(path, box, scrambled);
        // The queued call runs Store on this object's thread, so only that thread touches the
        // cache and both sets.
        QMetaObject::invokeMethod(
            this, [this, key, path, image] { Store(key, path, image); }, Qt::QueuedConnection);
    });
    return QImage();
}

void TThumbnailCache::Store(const QString& key, const QString& path, const QImage& image) {
    FPending.remove(key);
    if (image.isNull()) {
        FFailed.insert(key);
        emit Failed(path);
        return;
    }
    // A 96x72 RGB32 thumbnail is 27648 bytes, so it costs 27.
    FCache.insert(key, new QImage(image), int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
    emit Ready(path);
}

QImage DimmedPicture(const QImage& picture) {
    QImage dim = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&dim);
    QColor veil = QApplication::palette().color(QPalette::Base);
    // The veil is 160 of 255 opaque, so the picture still shows through.
    veil.setAlpha(160);
    painter.fillRect(dim.rect(), veil);
    return dim;
}
