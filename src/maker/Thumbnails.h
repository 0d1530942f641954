// Thumbnails of picture files, decoded off the GUI thread at their small size (the reader's
// scaled decode, so a large JPEG is never decoded whole; the show's decoders, fitting while
// they decode, for the kinds Qt has no reader for) and kept in a cache of bounded size.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QThreadPool>

class TThumbnailCache : public QObject {
    Q_OBJECT
public:
    // Box: the largest thumbnail; budgetBytes: the pixels the cache keeps at most.
    explicit TThumbnailCache(QSize box = QSize(96, 72), qint64 budgetBytes = qint64(32) << 20,
                             QObject* parent = nullptr);
    ~TThumbnailCache() override;

    // The thumbnail when it is ready; else a null image, and Ready follows once it is made
    // (never for a file that does not decode).
    // A scrambled file is unscrambled in memory first.
    QImage Thumbnail(const QString& path, bool scrambled = false);
    // True once the file was tried and did not decode (Failed was sent).
    bool HasFailed(const QString& path, bool scrambled = false) const;
    QSize Box() const { return FBox; }
    qint64 CachedBytes() const { return qint64(FCache.totalCost()) * 1024; }
    // Waits until no decode is queued or running (tests, benchmarks).
    void WaitForDone() { FPool.waitForDone(); }

    // The decode the workers run: the picture scaled into box, proportions kept.
    static QImage Decode(const QString& path, QSize box, bool scrambled = false);

signals:
    void Ready(const QString& path);
    void Failed(const QString& path);

private:
    void Store(const QString& key, const QString& path, const QImage& image);

    QSize FBox;
    // By path, "*" before the path of a scrambled file.
    QCache<QString, QImage> FCache; // cost in KiB
    QSet<QString> FPending, FFailed;
    QThreadPool FPool;
};

// A picture washed towards the desktop's list background: how something listed but unused
// (an unticked picture or effect) is shown.
QImage DimmedPicture(const QImage& picture);
