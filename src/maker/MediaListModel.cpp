/*
 * Shows one media list of a TSaverDocument, pictures or music, as a Qt list model. Every edit
 * (ticking, dropping, removing, moving) changes FEntries first. Push then hands the whole list to
 * the document. The document's Reset and Changed signals call Pull, which reloads only when the
 * two lists differ. A long list arrives through FillBatch on a zero-interval timer, and every
 * editing path refuses while that fill runs. data() fills two mutable caches, one of folder
 * picture counts and one of rows awaiting thumbnails; Pull clears both.
 */
#include "maker/MediaListModel.h"

#include "install/SaverMedia.h"
#include "maker/SettingForms.h"
#include "maker/Thumbnails.h"
#include "settings/MediaLists.h"

#include <QApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <QMimeData>
#include <QStyle>
#include <QUrl>
#include <algorithm>

namespace {

// The dragged row numbers, sorted, as a QDataStream-written QList<int>; only this model reads the
// format back.
const QString kRowsMime = QStringLiteral("application/x-imagesaver-rows");

} // namespace

TMediaListModel::TMediaListModel(TSaverDocument* document, TMediaKind kind,
                                 TThumbnailCache* thumbnails, QObject* parent)
    : QAbstractListModel(parent), FDocument(document), FKind(kind), FThumbnails(thumbnails),
      FEntries(DocumentEntries()) {
    // Interval 0 fires once per pass of the event loop, so painting and input run between batches.
    FFill.setInterval(0);
    connect(&FFill, &QTimer::timeout, this, &TMediaListModel::FillBatch);
    const QString section =
        kind == TMediaKind::Pictures ? QStringLiteral("Pictures") : QStringLiteral("Music");
    connect(document, &TSaverDocument::Reset, this, &TMediaListModel::Pull);
    // A Push of this section also comes back here; Pull then returns at once, since FEntries
    // already equals the document's list.
    connect(document, &TSaverDocument::Changed, this, [this, section, kind](const QString& key) {
        if (key == section) Pull();
        // What a folder row counts follows the rule its pictures are taken by.
        const bool folderRule = key == u"ExtraFormats" || key == u"Subfolders";
        // FolderCount's cache key includes both rule values, so redrawing is enough: a new rule
        // misses the cache and counts afresh.
        if (folderRule && kind == TMediaKind::Pictures && !FEntries.isEmpty())
            emit dataChanged(index(0), index(int(FEntries.size()) - 1), {Qt::DisplayRole});
    });
    // Only the rows that asked for the thumbnail are redrawn: resolving every row for each
    // thumbnail would cost a file lookup per entry, many times over in a long list.
    if (thumbnails)
        connect(thumbnails, &TThumbnailCache::Ready, this, [this](const QString& path) {
            // A row recorded earlier may lie past the end after removals; it is skipped, not
            // redrawn.
            for (const int row : FWaiting.values(path))
                if (row < FEntries.size())
                    emit dataChanged(index(row), index(row), {Qt::DecorationRole});
            FWaiting.remove(path);
        });
}

const TMediaEntries& TMediaListModel::DocumentEntries() const {
    return FKind == TMediaKind::Pictures ? FDocument->Pictures() : FDocument->Music();
}

// The document ignores an equal list; otherwise it records an undo step and emits Changed for this
// section.
void TMediaListModel::Push() {
    if (FKind == TMediaKind::Pictures)
        FDocument->SetPictures(FEntries);
    else
        FDocument->SetMusic(FEntries);
}

// The document changed from elsewhere (opened, saved with copies): show it as it is.
void TMediaListModel::Pull() {
    const TMediaEntries& entries = DocumentEntries();
    // While filling, the lists differ by design, so the comparison is skipped and a Reset restarts
    // the fill from the document's current list.
    if (!IsFilling() && FEntries == entries) return;
    // With 25000 entries the model starts empty, and FillBatch appends 10000, 10000 and 5000 on
    // three timer passes.
    const bool inBatches = entries.size() > kBatchRows;
    beginResetModel();
    FEntries = inBatches ? TMediaEntries() : entries;
    FFolderCounts.clear();
    FWaiting.clear(); // the view asks again for what it shows
    endResetModel();
    // If the model keeps filling, the running timer goes on and FillBatch resumes from
    // FEntries.size(), now 0.
    if (inBatches == IsFilling()) return; // the fill, if any, goes on from the new start
    if (inBatches)
        FFill.start();
    else
        FFill.stop();
    emit FillingChanged(inBatches);
}

void TMediaListModel::FillBatch() {
    const TMediaEntries& entries = DocumentEntries();
    const qsizetype first = FEntries.size();
    // first is where the last batch stopped; the batch is cut short at the end of the document's
    // list.
    const qsizetype count = std::min<qsizetype>(kBatchRows, entries.size() - first);
    if (count > 0) {
        beginInsertRows({}, int(first), int(first + count) - 1);
        FEntries.append(entries.mid(first, count));
        endInsertRows();
    }
    // The timer stops only once the model holds as many rows as the document.
    if (FEntries.size() < entries.size()) return;
    FFill.stop();
    emit FillingChanged(false);
}

int TMediaListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FEntries.size());
}

QString TMediaListModel::ResolvedPath(int row) const {
    return ResolvedEntry(FEntries[row], FDocument->Folder());
}

int TMediaListModel::FolderCount(int row) const {
    const QString path = ResolvedPath(row);
    const TPictureFolderRule rule = PictureFolderRule(FDocument->Values());
    // Counted again when ExtraFormats or Subfolders changes what the folder holds.
    const QString cacheKey =
        QString(rule.ExtraFormats ? u'+' : u'-') + (rule.Subfolders ? u'+' : u'-') + path;
    auto it = FFolderCounts.find(cacheKey);
    if (it != FFolderCounts.end()) return *it;
    QStringList files;
    AddPictureFolder(path, files, rule);
    FFolderCounts.insert(cacheKey, int(files.size()));
    return int(files.size());
}

QVariant TMediaListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FEntries.size()) return {};
    const TMediaEntry& e = FEntries[index.row()];
    switch (role) {
    case Qt::DisplayRole: {
        // chopped(1) drops the folder's final '/' so fileName() gives the folder's own name.
        if (e.IsFolder() && FKind == TMediaKind::Pictures)
            return tr("%1 (%n pictures)", nullptr, FolderCount(index.row()))
                .arg(QFileInfo(e.Path.chopped(1)).fileName());
        // A path with no file-name part is shown whole instead of as an empty line.
        return QFileInfo(e.Path).fileName().isEmpty() ? e.Path : QFileInfo(e.Path).fileName();
    }
    case Qt::ToolTipRole:
        return ResolvedPath(index.row()).isEmpty() ? tr("%1 (not found)").arg(e.Path) : e.Path;
    case Qt::CheckStateRole:
        return e.Enabled ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
        QStyle* style = QApplication::style();
        if (e.IsFolder()) return style->standardIcon(QStyle::SP_DirIcon);
        if (!FThumbnails) return style->standardIcon(QStyle::SP_MediaPlay);
        const QString path = ResolvedPath(index.row());
        if (path.isEmpty()) return style->standardIcon(QStyle::SP_MessageBoxWarning);
        const QImage thumb = FThumbnails->Thumbnail(path, FDocument->IsScrambledPicture(path));
        if (thumb.isNull()) {
            // Recorded so the thumbnail cache's Ready redraws this row; the hash is mutable
            // because data() is const.
            FWaiting.insert(path, index.row());
            return style->standardIcon(QStyle::SP_FileIcon);
        }
        return e.Enabled ? thumb : DimmedPicture(thumb);
    }
    case Qt::ForegroundRole:
        // An unticked entry is shown as the saver takes it: not at all, so dimmed.
        if (e.Enabled) return {};
        return QBrush(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    default:
        return {};
    }
}

bool TMediaListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // An edit while filling would Push only the first batches and cut the document's list short.
    if (IsFilling() || !index.isValid() || role != Qt::CheckStateRole) return false;
    FEntries[index.row()].Enabled = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole, Qt::ForegroundRole, Qt::DecorationRole});
    Push();
    return true;
}

Qt::ItemFlags TMediaListModel::flags(const QModelIndex& index) const {
    // While filling, rows are neither checkable nor draggable, and the list takes no drops.
    if (IsFilling())
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemIsDragEnabled;
}

Qt::DropActions TMediaListModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TMediaListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

QStringList TMediaListModel::mimeTypes() const {
    return {kRowsMime, QStringLiteral("text/uri-list")};
}

QMimeData* TMediaListModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> rows;
    for (const QModelIndex& i : indexes) rows << i.row();
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << rows;
    auto* data = new QMimeData;
    data->setData(kRowsMime, bytes);
    return data;
}

bool TMediaListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex&) const {
    return !IsFilling() && (data->hasFormat(kRowsMime) || data->hasUrls());
}

bool TMediaListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                   const QModelIndex& parent) {
    if (action == Qt::IgnoreAction) return true;
    if (IsFilling()) return false;
    // Dropping between rows inserts before row; dropping onto a row inserts before that row;
    // otherwise the items go at the end.
    int at = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    if (data->hasFormat(kRowsMime)) {
        QList<int> rows;
        QDataStream in(data->data(kRowsMime));
        in >> rows;
        MoveRows(rows, at);
        // The move is done here; the view must not remove the dragged rows again.
        return false;
    }
    QStringList paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    AddPaths(paths, at);
    // True when any local path was given, even if ShownPictures then turned all of them away.
    return !paths.isEmpty();
}

// The pictures among `paths` the saver will show something of, with ExtraFormats turned on
// when one of them needs it; the others are told with the reason.
QStringList TMediaListModel::ShownPictures(const QStringList& paths) {
    // Messages from PicturePathProblem reach the window as Said lines.
    const TReport say = [this](const QString& line) { emit Said(line); };
    QStringList shown;
    bool extra = false;
    const bool subfolders = FDocument->Values().Subfolders;
    for (const QString& path : paths) {
        // Checked as if ExtraFormats were on, so pictures that need it are accepted, and the
        // setting is then switched on below.
        const QString problem = PicturePathProblem(path, {true, subfolders}, say);
        if (!problem.isEmpty()) {
            emit Said(tr("Not added: %1: %2").arg(path, problem));
            continue;
        }
        shown << path;
        extra = extra || NeedsExtraFormats(path, subfolders);
    }
    if (extra && !FDocument->Values().ExtraFormats) {
        // SetValue records its own undo step and emits Changed("ExtraFormats"), which redraws the
        // folder rows' counts.
        FDocument->SetValue(*FindSettingKey("ExtraFormats"), true);
        emit Said(tr("ExtraFormats is on now: the saver shows PNG, WebP, TIFF, HEIC and AVIF pictures."));
    }
    return shown;
}

void TMediaListModel::AddPaths(const QStringList& given, int row) {
    if (IsFilling()) return;
    const QStringList paths = FKind == TMediaKind::Pictures ? ShownPictures(given) : given;
    if (paths.isEmpty()) return;
    // -1 or any row past the end appends.
    if (row < 0 || row > FEntries.size()) row = int(FEntries.size());
    beginInsertRows({}, row, row + int(paths.size()) - 1);
    for (int i = 0; i < paths.size(); ++i) FEntries.insert(row + i, MediaEntryFor(paths[i]));
    endInsertRows();
    Push();
}

void TMediaListModel::RemoveRows(QList<int> rows) {
    if (IsFilling()) return;
    std::sort(rows.begin(), rows.end());
    // Removing from the highest row down keeps the lower indices valid; duplicates are dropped so
    // no row is removed twice.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= FEntries.size()) continue;
        beginRemoveRows({}, *it, *it);
        FEntries.removeAt(*it);
        endRemoveRows();
    }
    Push();
}

void TMediaListModel::MoveRows(QList<int> rows, int to) {
    if (IsFilling()) return;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int r) { return r < 0 || r >= FEntries.size(); }),
               rows.end());
    if (rows.isEmpty()) return;
    TMediaEntries moved, rest;
    // Each moved row that stood before `to` lowers target by one. Example: rows {1,3} to 5 of six
    // rows gives target 3. rest is [0,2,4,5], which becomes [0,2,4,1,3,5], so the moved rows stand
    // before old row 5.
    int target = std::clamp(to, 0, int(FEntries.size()));
    for (int r : rows) moved << FEntries[r];
    for (int r = 0; r < FEntries.size(); ++r) {
        if (rows.contains(r)) {
            if (r < to) --target;
            continue;
        }
        rest << FEntries[r];
    }
    for (int i = 0; i < moved.size(); ++i) rest.insert(target + i, moved[i]);
    // An unchanged order, such as a row dropped onto itself, neither resets the view nor records a
    // step.
    if (rest == FEntries) return;
    beginResetModel();
    FEntries = rest;
    endResetModel();
    Push();
}
