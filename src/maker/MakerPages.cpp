/*
 * Builds the maker's pages for pictures, music, transitions and caption. Each page puts a
 * TSettingsForm over the document's rows above its list or preview, and the lists run through a
 * TMediaListModel that edits the document directly. The pictures page lays out thumbnails in a
 * wrapping grid whose labels are split in two by ThumbnailLabel. The music page plays a piece
 * through the show's own playlist functions. The caption sample builds a driver that never ticks
 * on each repaint and draws its caption.
 */
#include "maker/MakerPages.h"

#include "maker/EffectGrid.h"
#include "maker/LivePreview.h"
#include "maker/SettingForms.h"
#include "maker/Thumbnails.h"
#include "music/MusicPlaylist.h"
#include "platform/Timer.h"
#include "show/RunOrvelscreen.h"
#include "transition/Orvelscreen.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The buttons that edit a list wait while the list is being filled.
void DisableWhileFilling(const TMediaListModel* model, std::initializer_list<QWidget*> editors) {
    // The connection's context is the first editor, so it is cut when that widget goes; the lambda
    // keeps its own copy of the list, and the initializer list must not be empty.
    QObject::connect(model, &TMediaListModel::FillingChanged, editors.begin()[0],
                     [list = QList<QWidget*>(editors)](bool filling) {
                         for (QWidget* w : list) w->setEnabled(!filling);
                     });
}

QList<int> SelectedRows(QListView* view) {
    QList<int> rows;
    // One entry per selected index, in the selection model's order and unsorted.
    for (const QModelIndex& i : view->selectionModel()->selectedIndexes()) rows << i.row();
    return rows;
}

const QString kMusicFilter = QStringLiteral("Music (*.mp3 *.ogg *.oga *.wav *.mid *.midi *.flac "
                                            "*.MP3 *.OGG *.WAV *.MID);;All files (*)");

// A grid of thumbnails with their names below. A list view laid out left to right and
// wrapped rather than the icon mode: in icon mode a static layout refuses every drop, and a
// movable one moves dropped rows on the screen only, never in the saver's order.
class TThumbnailGridView : public QListView {
public:
    // Left-to-right flow with wrapping fills each row of cells, then starts the next.
    explicit TThumbnailGridView(QWidget* parent) : QListView(parent) {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
    }

protected:
    // Puts the icon above the text, with the text centred under it.
    void initViewItemOption(QStyleOptionViewItem* option) const override {
        QListView::initViewItemOption(option);
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
};

// Labels each thumbnail with ThumbnailLabel for its cell.
class TThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        constexpr int kMargin = 6; // the style's text margins, both sides
        // The guard keeps the width handed to ThumbnailLabel positive.
        if (option->rect.width() > kMargin)
            option->text =
                ThumbnailLabel(option->text, option->fontMetrics, option->rect.width() - kMargin);
    }
};

} // namespace

// A name that fits is returned as is. Otherwise cut shrinks until the prefix fits (never below one
// character), then moves back to just after the last blank before it. The rest goes on a second
// line, elided in the middle. Example: "Summer holiday photos" where only "Summer holi" fits: cut
// is 11, the blank at 6 makes it 7, giving "Summer" and "holiday photos".
QString ThumbnailLabel(const QString& name, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(name) <= width) return name;
    qsizetype cut = name.size();
    while (cut > 1 && metrics.horizontalAdvance(name.left(cut)) > width) --cut;
    const qsizetype blank = name.lastIndexOf(u' ', cut - 1);
    // A blank at index 0 is ignored, so a leading space cannot leave the first line empty.
    if (blank > 0) cut = blank + 1;
    return name.left(cut).trimmed() + u'\n' +
           metrics.elidedText(name.mid(cut), Qt::ElideMiddle, width);
}

QString PictureFileFilter() {
    QStringList masks;
    for (const QString& extension : DecodedExtensions())
        masks << u'*' + extension.toLower() << u'*' + extension;
    return QStringLiteral("Pictures (%1);;All files (*)").arg(masks.join(u' '));
}

TPicturesPage::TPicturesPage(TSaverDocument* document, QWidget* parent)
    : QWidget(parent), FDocument(document) {
    // The thumbnail box is 96 by 72; the second argument is 32 << 20, that is 33,554,432.
    FThumbnails = new TThumbnailCache(QSize(96, 72), qint64(32) << 20, this);
    FModel = new TMediaListModel(document, TMediaKind::Pictures, FThumbnails, this);
    FView = new TThumbnailGridView(this);
    FView->setObjectName(QStringLiteral("pictures"));
    FView->setAccessibleName(tr("Pictures"));
    FView->setIconSize(FThumbnails->Box());
    // Each cell is the box plus 40 pixels each way (136 by 112), which leaves room under the icon
    // for the two-line label.
    FView->setGridSize(FThumbnails->Box() + QSize(40, 40));
    // Lays the cells out again whenever the view is resized, so the wrapping follows its width.
    FView->setResizeMode(QListView::Adjust);
    FView->setUniformItemSizes(true);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setDragDropMode(QAbstractItemView::DragDrop);
    // Drags within the list move rows by default, which is how the saver's order is changed.
    FView->setDefaultDropAction(Qt::MoveAction);
    FView->setDropIndicatorShown(true);
    FView->setWordWrap(true);
    FView->setItemDelegate(new TThumbnailDelegate(FView));
    FView->setModel(FModel);

    auto* addFiles = Button(tr("Add pictures..."), QStringLiteral("addPictures"), this);
    auto* addFolder = Button(tr("Add folder..."), QStringLiteral("addFolder"), this);
    auto* remove = Button(tr("Remove"), QStringLiteral("removePictures"), this);
    // Delete triggers Remove on the selected thumbnails.
    remove->setShortcut(QKeySequence::Delete);
    connect(addFiles, &QPushButton::clicked, this, &TPicturesPage::AddFiles);
    connect(addFolder, &QPushButton::clicked, this, &TPicturesPage::AddFolder);
    connect(remove, &QPushButton::clicked, this, &TPicturesPage::RemoveSelected);
    DisableWhileFilling(FModel, {addFiles, addFolder, remove});
    auto* bar = new QHBoxLayout;
    bar->addWidget(addFiles);
    bar->addWidget(addFolder);
    bar->addWidget(remove);
    bar->addStretch();

    // The options on a row of their own: one row holding both made the page too wide for an
    // 800-pixel screen beside the live preview.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    // The options sit between the button bar and the grid.
    layout->addWidget(new TSettingsForm(document, PictureRows(), this));
    layout->addWidget(FView);

    // Over the empty list, where pictures are dropped: how to add them. Mouse and drops go
    // through to the list.
    FEmptyHint = new QLabel(tr("No pictures yet.\nAdd them with \"Add pictures...\" or \"Add "
                               "folder...\", or drop files and folders here."),
                            FView->viewport());
    FEmptyHint->setObjectName(QStringLiteral("emptyHint"));
    FEmptyHint->setAlignment(Qt::AlignCenter);
    FEmptyHint->setWordWrap(true);
    FEmptyHint->setEnabled(false); // drawn in the dimmed text colour
    // Lets clicks and drops pass through the hint to the viewport beneath it.
    FEmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Viewport resizes reach eventFilter, which places the hint again.
    FView->viewport()->installEventFilter(this);
    // Any change in the row count, and any reset, decides again whether the hint shows.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(FModel, signal, this, &TPicturesPage::ShowEmptyHint);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TPicturesPage::ShowEmptyHint);
    // Sets the hint for the list as it is at construction.
    ShowEmptyHint();
}

void TPicturesPage::ShowEmptyHint() {
    // The hint fills the viewport less a 20-pixel margin on every side.
    FEmptyHint->setGeometry(FView->viewport()->rect().adjusted(20, 20, -20, -20));
    FEmptyHint->setVisible(FModel->rowCount() == 0);
}

bool TPicturesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView->viewport() && event->type() == QEvent::Resize) ShowEmptyHint();
    // Only watches resizes and never consumes the event.
    return QWidget::eventFilter(watched, event);
}

void TPicturesPage::AddFiles() {
    FModel->AddPaths(
        QFileDialog::getOpenFileNames(this, tr("Add pictures"), QString(), PictureFileFilter()));
}

// A folder, with the offer to take its subfolders' pictures too (Subfolders, which counts
// for every folder of the saver).
void TPicturesPage::AddFolder() {
    QFileDialog dialog(this, tr("Add a folder of pictures"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog takes a check box of ours; a desktop's native one would not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Parented to the dialog, so it is freed with it when AddFolder returns.
    auto* subfolders = new QCheckBox(tr("Include subfolders"), &dialog);
    subfolders->setObjectName(QStringLiteral("includeSubfolders"));
    subfolders->setToolTip(tr("Show the pictures of its subfolders too, folder by folder in name "
                              "order (for every folder of this saver)"));
    // Starts from the document's current Subfolders value.
    subfolders->setChecked(FDocument->Values().Subfolders);
    // Only when the dialog's layout is a grid does the check box get a row of its own across every
    // column; otherwise it stays unshown and keeps its starting value.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(subfolders, grid->rowCount(), 0, 1, grid->columnCount());
    // Cancelling, or accepting with nothing chosen, changes neither the setting nor the list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The setting is written only on acceptance, and it applies to the saver as a whole.
    FDocument->SetValue(*FindSettingKey("Subfolders"), subfolders->isChecked());
    // Only the first chosen folder is added.
    FModel->AddPaths({dialog.selectedFiles().first()});
}

void TPicturesPage::RemoveSelected() {
    FModel->RemoveRows(SelectedRows(FView));
}

TMusicPage::TMusicPage(TSaverDocument* document, QWidget* parent) : QWidget(parent) {
    // Music has no thumbnails, so no cache is given.
    FModel = new TMediaListModel(document, TMediaKind::Music, nullptr, this);
    FView = new QListView(this);
    FView->setObjectName(QStringLiteral("music"));
    FView->setAccessibleName(tr("Music"));
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setDragDropMode(QAbstractItemView::DragDrop);
    FView->setDefaultDropAction(Qt::MoveAction);
    FView->setModel(FModel);
    auto* add = Button(tr("Add music..."), QStringLiteral("addMusic"), this);
    auto* remove = Button(tr("Remove"), QStringLiteral("removeMusic"), this);
    auto* play = Button(tr("Play"), QStringLiteral("playMusic"), this);
    auto* stop = Button(tr("Stop"), QStringLiteral("stopMusic"), this);
    connect(add, &QPushButton::clicked, this, [this] {
        FModel->AddPaths(
            QFileDialog::getOpenFileNames(this, tr("Add music"), QString(), kMusicFilter));
    });
    connect(remove, &QPushButton::clicked, this,
            [this] { FModel->RemoveRows(SelectedRows(FView)); });
    connect(play, &QPushButton::clicked, this, &TMusicPage::PlaySelected);
    // Play and Stop stay usable while the list fills; only adding and removing wait.
    DisableWhileFilling(FModel, {add, remove});
    // Stops in the same order as PlaySelected and the destructor: the playlist is cleared first,
    // then the player is stopped.
    connect(stop, &QPushButton::clicked, this, [] {
        ClearPlaylist();
        StopMusic();
    });
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {add, remove, play, stop}) bar->addWidget(b);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TSettingsForm(document, MusicRows(), this));
    layout->addLayout(bar);
    layout->addWidget(FView);
}

// Stops whatever PlaySelected started so it does not go on after the page is gone.
TMusicPage::~TMusicPage() {
    ClearPlaylist();
    StopMusic();
}

// One piece through the show's own playlist and players.
void TMusicPage::PlaySelected() {
    // Plays the current row, not the selection, so only one piece plays even when several rows are
    // selected.
    const QModelIndex current = FView->currentIndex();
    if (!current.isValid()) return;
    const QString path = FModel->ResolvedPath(current.row());
    // A row that resolves to no path plays nothing and leaves current playback untouched.
    if (path.isEmpty()) return;
    ClearPlaylist();
    StopMusic();
    SetPlaylist({path}, false, false);
    PlayNextPiece();
}

TTransitionsPage::TTransitionsPage(TSaverDocument* document, QWidget* parent) : QWidget(parent) {
    FGrid = new TEffectGrid(document, this);
    auto* all = Button(tr("All"), QStringLiteral("allEffects"), this);
    auto* none = Button(tr("None"), QStringLiteral("noEffects"), this);
    connect(all, &QPushButton::clicked, this, [this] { FGrid->SelectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { FGrid->SelectAll(false); });
    // A saver with no effect changes pictures at once: say so while the set is empty.
    auto* noEffects =
        new QLabel(tr("No effect is chosen: the pictures then change without a transition."), this);
    noEffects->setObjectName(QStringLiteral("noEffectsNote"));
    noEffects->setWordWrap(true);
    const auto showNote = [noEffects, document] {
        // The note is visible only while no effect is set in the document's effect set.
        noEffects->setHidden(document->Effects().any());
    };
    // The label is the context, so these connections end with it.
    connect(document, &TSaverDocument::Changed, noEffects, showNote);
    connect(document, &TSaverDocument::Reset, noEffects, showNote);
    showNote();
    auto* bar = new QHBoxLayout;
    bar->addWidget(all);
    bar->addWidget(none);
    bar->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(tr("Effects"));
    scroll->setWidget(FGrid);
    // The grid takes the scroll area's width, so only the height scrolls.
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new TSettingsForm(document, TransitionRows(), this));
    layout->addLayout(bar);
    layout->addWidget(noEffects);
    layout->addWidget(scroll);
}

TCaptionSample::TCaptionSample(TSaverDocument* document, QWidget* parent)
    : QWidget(parent), FDocument(document) {
    setObjectName(QStringLiteral("captionSample"));
    FHost = new QWidget(this);
    // A hidden host for the sample driver's viewer, which never appears on screen itself.
    FHost->hide();
    // Each change repaints, and each paint rebuilds the caption from the current settings.
    connect(document, &TSaverDocument::Changed, this, [this] { update(); });
    connect(document, &TSaverDocument::Reset, this, [this] { update(); });
}

TCaptionSample::~TCaptionSample() = default;

QString TCaptionSample::Text() {
    ApplyValuesToShow(*FDocument);
    // The previous driver's viewer is deleted before a new driver replaces it, as
    // TLivePreview::Stop does.
    if (FDriver && FDriver->Viewer) delete FDriver->Viewer.data();
    // A full-screen driver that never ticks: only its caption steps run here.
    FDriver = TRunOrvelscreen::Create(FHost, false);
    // Disabling the interval timer keeps the sample from moving on to a picture of its own.
    if (FDriver->IntervalTimer) FDriver->IntervalTimer->SetEnabled(false);
    // Without a viewer there is no caption to build, and the sample reads as empty.
    if (!FDriver->Viewer) return QString();
    // The viewer gets the sample's size, so the caption is laid out at that size.
    FDriver->Viewer->resize(size());
    // A fixed sample path gives caption settings that use the file name or folder something to
    // show.
    FDriver->CurrentFile = QStringLiteral("/home/you/Pictures/Sunset.jpg");
    FDriver->BuildCaptionText();
    return FDriver->Viewer->CaptionText;
}

void TCaptionSample::paintEvent(QPaintEvent*) {
    const QString text = Text();
    QImage canvas(size(), QImage::Format_RGB32);
    // The canvas starts as the saver's background colour.
    canvas.fill(ColourOf(FDocument->Values().BackgroundColor));
    if (FDriver && FDriver->Viewer) {
        // A picture of half the height, so positions below and above it show.
        FDriver->Viewer->DrawCaption(canvas, height() / 2);
    }
    QPainter p(this);
    p.drawImage(0, 0, canvas);
    // An empty caption still leaves the background showing, with a grey placeholder in the middle.
    if (text.isEmpty()) {
        p.setPen(Qt::gray);
        p.drawText(rect(), Qt::AlignCenter, tr("(no caption)"));
    }
}

// The caption page puts the form above the live sample, which takes the remaining space.
QWidget* MakeCaptionPage(TSaverDocument* document, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new TSettingsForm(document, CaptionRows(), page));
    layout->addWidget(new TCaptionSample(document, page));
    return page;
}
