// The picture or music entries of the document as a list model: one row per entry, its
// check box the entry's value (1 or 0), reordered by dragging, files and folders added by
// dropping them from a file manager. Every change goes to the document at once. A long list
// is filled in batches, one per pass of the event loop, so the window answers meanwhile; the
// model takes no edits until it holds the document's whole list.
#pragma once

#include "maker/SaverDocument.h"

#include <QAbstractListModel>
#include <QHash>
#include <QTimer>

class TThumbnailCache;

enum class TMediaKind { Pictures, Music };

class TMediaListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Thumbnails may be nullptr (no pictures shown).
    TMediaListModel(TSaverDocument* document, TMediaKind kind, TThumbnailCache* thumbnails,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Adds files and folders before `row` (-1: at the end). Pictures the saver would not show
    // are not added (Said tells why); a PNG, WebP, TIFF, HEIC or AVIF picture turns ExtraFormats on.
    void AddPaths(const QStringList& paths, int row = -1);
    // Removes the rows (any order, duplicates allowed).
    void RemoveRows(QList<int> rows);
    // Moves the rows, in their order, to stand before `to` (rowCount(): the end).
    void MoveRows(QList<int> rows, int to);
    // The file an entry names as the saver finds it (empty when it finds none).
    QString ResolvedPath(int row) const;
    // The pictures a folder entry stands for.
    int FolderCount(int row) const;
    // True while the model holds only the first batches of the document's list.
    bool IsFilling() const { return FFill.isActive(); }
    // Rows added to the list in one pass of the event loop.
    static constexpr int kBatchRows = 10000;

signals:
    // A line for the window's messages.
    void Said(const QString& line);
    void FillingChanged(bool filling);

private:
    QStringList ShownPictures(const QStringList& paths);
    const TMediaEntries& DocumentEntries() const;
    void Push();
    void Pull();
    void FillBatch();

    TSaverDocument* FDocument;
    TMediaKind FKind;
    TThumbnailCache* FThumbnails;
    TMediaEntries FEntries; // the document's list, or its first rows while filling
    QTimer FFill;
    mutable QHash<QString, int> FFolderCounts;
    // Rows shown without their thumbnail, by the file it is made from.
    mutable QMultiHash<QString, int> FWaiting;
};
