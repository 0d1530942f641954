#include "maker/Thumbnails.h"

#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <algorithm>

TThumbnailCache::TThumbnailCache(QSize box, qint64 budgetBytes, QObject* parent)
    : QObject(parent), FBox(box) {
    FCache.setMaxCost(int(std::max<qint64>(1, budgetBytes / 1024)));
    // One core stays with the GUI thread.
    FPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

TThumbnailCache::~TThumbnailCache() {
    FPool.clear();
    FPool.waitForDone();
}

QImage TThumbnailCache::Decode(const QString& path, QSize box) {
    QFile file;
    if (!OpenRegularFile(file, path)) return QImage();
    // The extension is the reader's first guess; the contents decide, as with a file name.
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        const QSize scaled = full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (scaled.width() < full.width()) reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage TThumbnailCache::Thumbnail(const QString& path) {
    if (const QImage* cached = FCache.object(path)) return *cached;
    if (FPending.contains(path) || FFailed.contains(path)) return QImage();
    FPending.insert(path);
    const QSize box = FBox;
    FPool.start([this, path, box] {
        const QImage image = Decode(path, box);
        QMetaObject::invokeMethod(
            this, [this, path, image] { Store(path, image); }, Qt::QueuedConnection);
    });
    return QImage();
}

void TThumbnailCache::Store(const QString& path, const QImage& image) {
    FPending.remove(path);
    if (image.isNull()) {
        FFailed.insert(path);
        return;
    }
    FCache.insert(path, new QImage(image), int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
    emit Ready(path);
}
