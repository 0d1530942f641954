#include "maker/MakerPages.h"
#include "install/SettingAssignment.h"
#include "maker/EffectGrid.h"
#include "maker/LivePreview.h"
#include "maker/MakerWindow.h"
#include "maker/MediaListModel.h"
#include "maker/SaverFolderWriter.h"
#include "maker/SettingForms.h"
#include "maker/Thumbnails.h"
#include "show/Descrambler.h"
#include "show/RunOrvelscreen.h"
#include "support/TestSupport.h"
#include "transition/EffectWords.h"

#include <QApplication>
#include <QBuffer>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class MakerPagesTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
    QTemporaryDir Dir;
    QString Picture(const QString& name, QSize size = QSize(40, 30)) {
        const QString path = Dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    static QStringList Paths(const TMediaEntries& entries) {
        QStringList paths;
        for (const TMediaEntry& e : entries) paths << QFileInfo(e.Path).fileName();
        return paths;
    }
};

TEST_F(MakerPagesTest, PictureModelEditsReachTheDocument) {
    TSaverDocument doc;
    TMediaListModel model(&doc, TMediaKind::Pictures, nullptr);
    model.AddPaths({Picture("a.bmp"), Picture("b.bmp"), Picture("c.bmp")});
    model.AddPaths({Picture("d.bmp")}, 1);
    EXPECT_EQ(Paths(doc.Pictures()), (QStringList{"a.bmp", "d.bmp", "b.bmp", "c.bmp"}));

    struct Case {
        const char* name;
        QList<int> rows;
        int to;
        QStringList after;
    };
    const Case moves[] = {
        {"first to the end", {0}, 4, {"d.bmp", "b.bmp", "c.bmp", "a.bmp"}},
        {"last to the front", {3}, 0, {"a.bmp", "d.bmp", "b.bmp", "c.bmp"}},
        {"two apart together before the third", {0, 2}, 3, {"d.bmp", "a.bmp", "b.bmp", "c.bmp"}},
        {"onto itself changes nothing", {1}, 1, {"d.bmp", "a.bmp", "b.bmp", "c.bmp"}},
        {"rows out of range are ignored", {7, -1}, 0, {"d.bmp", "a.bmp", "b.bmp", "c.bmp"}},
    };
    for (const Case& c : moves) {
        SCOPED_TRACE(c.name);
        model.MoveRows(c.rows, c.to);
        EXPECT_EQ(Paths(doc.Pictures()), c.after);
        EXPECT_EQ(model.rowCount(), 4);
    }

    ASSERT_TRUE(model.setData(model.index(1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(doc.Pictures()[1].Enabled);
    EXPECT_TRUE(doc.Pictures()[0].Enabled);
    model.RemoveRows({3, 0, 3});
    EXPECT_EQ(Paths(doc.Pictures()), (QStringList{"a.bmp", "b.bmp"}));
    EXPECT_EQ(model.data(model.index(0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(MakerPagesTest, DroppedFilesAndDraggedRows) {
    TSaverDocument doc;
    TMediaListModel model(&doc, TMediaKind::Pictures, nullptr);
    const QString folder = QFileInfo(Picture("album/x.bmp")).absolutePath();
    Picture("album/y.bmp");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(Picture("a.bmp")), QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(model.canDropMimeData(&files, Qt::CopyAction, -1, 0, {}));
    EXPECT_TRUE(model.dropMimeData(&files, Qt::CopyAction, -1, 0, {}));
    ASSERT_EQ(doc.Pictures().size(), 2);
    EXPECT_TRUE(doc.Pictures()[1].IsFolder());
    EXPECT_EQ(model.FolderCount(1), 2);
    EXPECT_TRUE(model.data(model.index(1), Qt::DisplayRole).toString().contains(u'2'));

    std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(1)}));
    model.dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
    EXPECT_TRUE(doc.Pictures()[0].IsFolder());
    EXPECT_EQ(model.rowCount(), 2);
}

// Files dropped from a file manager on the picture grid and on the music list, as the view
// receives them: enter, move, drop.
TEST_F(MakerPagesTest, FilesDroppedOnTheViewsAreAdded) {
    TSaverDocument doc;
    TPicturesPage pictures(&doc);
    TMusicPage music(&doc);
    pictures.resize(500, 400);
    music.resize(500, 400);
    pictures.show();
    music.show();
    const QStringList files{Picture("a.bmp"), Picture("b.bmp")};
    for (QListView* view : {pictures.View(), music.findChild<QListView*>("music")}) {
        SCOPED_TRACE(view->objectName().toStdString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
        QWidget* target = view->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(view->model()->rowCount(), 2);
    }
    EXPECT_EQ(Paths(doc.Pictures()), (QStringList{"a.bmp", "b.bmp"}));
    EXPECT_EQ(Paths(doc.Music()), (QStringList{"a.bmp", "b.bmp"}));
}

TEST_F(MakerPagesTest, ModelFollowsTheDocument) {
    TSaverDocument doc;
    TMediaListModel model(&doc, TMediaKind::Music, nullptr);
    doc.SetMusic({MediaEntryFor(Picture("m.bmp"))});
    EXPECT_EQ(model.rowCount(), 1);
    doc.New();
    EXPECT_EQ(model.rowCount(), 0);
}

// A FIFO put where a picture was gives no thumbnail, and the decode does not wait for a
// writer (the maker's end waits for its thumbnail decodes).
TEST_F(MakerPagesTest, AFifoGivesNoThumbnailWithoutWaiting) {
    const QString fifo = Dir.filePath("next.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::future<QImage> thumb = std::async(std::launch::async, [&] {
        return TThumbnailCache::Decode(fifo, {96, 72});
    });
    ASSERT_TRUE(EndsWithoutFifoWriter(thumb, fifo));
    EXPECT_TRUE(thumb.get().isNull());
}

TEST_F(MakerPagesTest, ThumbnailsAreSmallAndMadeOffTheGuiThread) {
    TThumbnailCache cache(QSize(96, 72), qint64(1) << 20);
    const QString big = Picture("big.bmp", QSize(1200, 400));
    QSignalSpy ready(&cache, &TThumbnailCache::Ready);
    EXPECT_TRUE(cache.Thumbnail(big).isNull()); // queued, not decoded here
    ASSERT_TRUE(ready.wait(60000) || ready.count() > 0);
    const QImage thumb = cache.Thumbnail(big);
    EXPECT_EQ(thumb.size(), QSize(96, 32));
    EXPECT_LE(cache.CachedBytes(), qint64(1) << 20);
    // A file that does not decode is asked for once and never announced.
    WriteBytes(Dir.filePath("junk.bmp"), "not a picture");
    EXPECT_TRUE(cache.Thumbnail(Dir.filePath("junk.bmp")).isNull());
    cache.WaitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(cache.Thumbnail(Dir.filePath("junk.bmp")).isNull());
    EXPECT_EQ(ready.count(), 1);
}

// HEIC and AVIF pictures, which Qt has no reader for, get thumbnails too (plain and scrambled),
// the whole picture fitted into the box.
TEST_F(MakerPagesTest, HeicAndAvifHaveThumbnails) {
    QImage halves(400, 200, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) halves.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && halves.save(&buffer, "PNG"));
    for (const char* ending : {"heic", "avif"}) {
        const QByteArray photo = PhotoEncoded(png, "png", ending);
        QByteArray scrambled = photo;
        ScrambleBytes(scrambled);
        for (const bool isScrambled : {false, true}) {
            SCOPED_TRACE(testing::Message() << ending << (isScrambled ? " scrambled" : ""));
            const QString path = Dir.filePath(QStringLiteral("photo%1.").arg(isScrambled) + ending);
            WriteBytes(path, isScrambled ? scrambled : photo);
            const QImage thumb = TThumbnailCache::Decode(path, {96, 72}, isScrambled);
            ASSERT_EQ(thumb.size(), QSize(96, 48));
            EXPECT_GT(qRed(thumb.pixel(10, 24)), 200);
            EXPECT_LT(qBlue(thumb.pixel(10, 24)), 60);
            EXPECT_GT(qBlue(thumb.pixel(85, 24)), 200);
            EXPECT_LT(qRed(thumb.pixel(85, 24)), 60);
        }
    }
}

// Every row of every page: the user's change reaches the document, and the document's value
// reaches the control.
TEST_F(MakerPagesTest, FormControlsAreBoundToTheirKeys) {
    TSaverDocument doc;
    for (auto rows : {ShowRows(), CaptionRows(), MusicRows(), ExitRows(), AboutRows(),
                      TransitionRows(), PictureRows()}) {
        TSettingsForm form(&doc, rows);
        for (const TSettingRow& row : rows) {
            SCOPED_TRACE(row.Key);
            const TSettingKey& key = *FindSettingKey(row.Key);
            QWidget* control = form.findChild<QWidget*>(QString::fromLatin1(row.Key));
            ASSERT_NE(control, nullptr);
            if (auto* box = qobject_cast<QCheckBox*>(control)) {
                const bool before = std::get<bool>(doc.Value(key));
                box->click();
                EXPECT_EQ(std::get<bool>(doc.Value(key)), !before);
                doc.SetValue(key, before);
                EXPECT_EQ(box->isChecked(), before);
            } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
                const int target = spin->value() == row.Min ? row.Min + 1 : row.Min;
                spin->setValue(target);
                EXPECT_EQ(std::get<int32_t>(doc.Value(key)), target);
                doc.SetValue(key, int32_t(row.Max));
                EXPECT_EQ(spin->value(), row.Max);
            } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->clear();
                QTest::keyClicks(edit, QStringLiteral("typed=1"));
                EXPECT_EQ(std::get<QString>(doc.Value(key)), QStringLiteral("typed=1"));
                doc.SetValue(key, QStringLiteral("set"));
                EXPECT_EQ(edit->text(), QStringLiteral("set"));
            } else if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) {
                lines->setPlainText(QStringLiteral("one\ntwo"));
                EXPECT_EQ(std::get<QString>(doc.Value(key)), QStringLiteral("one$$two"));
                doc.SetValue(key, QStringLiteral("a$$b$$c"));
                EXPECT_EQ(lines->toPlainText(), QStringLiteral("a\nb\nc"));
            } else if (auto* fonts = qobject_cast<QFontComboBox*>(control)) {
                fonts->setEditText(QStringLiteral("Some Family"));
                EXPECT_EQ(std::get<QString>(doc.Value(key)), QStringLiteral("Some Family"));
            } else if (auto* choice = qobject_cast<QComboBox*>(control)) {
                ASSERT_EQ(choice->count(), int(row.Choices.size()));
                choice->setCurrentIndex(choice->count() - 1);
                EXPECT_EQ(std::get<int32_t>(doc.Value(key)), choice->count() - 1);
                doc.SetValue(key, int32_t(1));
                EXPECT_EQ(choice->currentIndex(), 1);
            } else if (qobject_cast<QPushButton*>(control)) {
                doc.SetValue(key, int32_t(0x0000FF)); // red as 0x00BBGGRR
                EXPECT_EQ(qobject_cast<QPushButton*>(control)->text(), QStringLiteral("#ff0000"));
            } else {
                ADD_FAILURE() << "no test for this control";
            }
        }
    }
}

// Forms show what applies and fit their values: X and Y only for a caption "at X, Y", a colour
// swatch framed (white stays visible on white), spin boxes as wide as their values.
TEST_F(MakerPagesTest, FormsShowWhatAppliesAndFitTheirValues) {
    TSaverDocument doc;
    TSettingsForm caption(&doc, CaptionRows());
    caption.resize(800, 520);
    caption.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&caption));
    for (int32_t position = 0; position <= 5; ++position) {
        SCOPED_TRACE(position);
        doc.SetValue(*FindSettingKey("Position"), position);
        for (const char* key : {"X", "Y"})
            EXPECT_EQ(caption.findChild<QWidget*>(QLatin1String(key))->isEnabled(), position == 5)
                << key;
    }
    for (const char* key : {"X", "Y", "FontSize"}) {
        const auto* spin = caption.findChild<QSpinBox*>(QLatin1String(key));
        EXPECT_LE(spin->width(), spin->sizeHint().width()) << key;
    }

    TSettingsForm show(&doc, ShowRows());
    doc.SetValue(*FindSettingKey("BackgroundColor"), int32_t(0xFFFFFF));
    const auto* swatch = show.findChild<QPushButton*>(QStringLiteral("BackgroundColor"));
    const QImage icon = swatch->icon().pixmap(swatch->iconSize()).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::white));
    EXPECT_NE(icon.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_NE(icon.pixelColor(icon.width() - 1, icon.height() - 1), QColor(Qt::white));
}

// An unticked picture is dimmed, its name and its thumbnail; an empty list says how to add
// pictures, and says nothing once it holds one.
TEST_F(MakerPagesTest, UntickedPicturesAreDimmedAndAnEmptyListSaysHowToAdd) {
    TSaverDocument doc;
    TPicturesPage page(&doc);
    page.resize(800, 520);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QLabel* hint = page.View()->viewport()->findChild<QLabel*>(QStringLiteral("emptyHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    for (const char* words : {"Add pictures", "Add folder", "drop"})
        EXPECT_TRUE(hint->text().contains(QLatin1String(words))) << words;

    TMediaEntry off = MediaEntryFor(Picture("off.bmp", QSize(48, 36)));
    off.Enabled = false;
    doc.SetPictures({MediaEntryFor(Picture("on.bmp", QSize(48, 36))), off});
    EXPECT_FALSE(hint->isVisible());
    const TMediaListModel* model = page.Model();
    const auto thumbnail = [&](int row) {
        return qvariant_cast<QImage>(model->index(row, 0).data(Qt::DecorationRole));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbnail(0).isNull() && !thumbnail(1).isNull(); },
                                20000));
    EXPECT_EQ(thumbnail(0).pixelColor(24, 18), QColor(Qt::red));
    EXPECT_NE(thumbnail(1).pixelColor(24, 18), QColor(Qt::red));
    EXPECT_FALSE(model->index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(qvariant_cast<QBrush>(model->index(1, 0).data(Qt::ForegroundRole)).color(),
              page.palette().color(QPalette::Disabled, QPalette::Text));

    doc.SetPictures({});
    EXPECT_TRUE(hint->isVisible());
}

// A thumbnail's label shows the whole name on up to two lines, broken after a blank where one
// fits, and elides only the middle of what the second line cannot hold: names that differ at
// their end stay apart.
TEST_F(MakerPagesTest, ThumbnailLabelsShowNamesWholeOrElidedInTheMiddle) {
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QStringLiteral("Beach day at th"));
    struct Case {
        const char* name;
        bool whole; // every character is shown
    };
    const Case cases[] = {
        {"Beach.jpg", true},
        {"Beach day at the harbour.jpg", true},
        {"IMG_20230714_beach_day_at_the_old_harbour_01.jpg", false},
        {"IMG_20230714_beach_day_at_the_old_harbour_02.jpg", false},
    };
    QStringList labels;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString label = ThumbnailLabel(name, metrics, width);
        const QStringList lines = label.split(u'\n');
        EXPECT_LE(lines.size(), 2);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        EXPECT_EQ(QString(label).remove(u'\n').remove(u' ') == QString(name).remove(u' '), c.whole)
            << label.toStdString();
        EXPECT_TRUE(label.endsWith(name.right(6))) << label.toStdString(); // the end stays
        labels << label;
    }
    EXPECT_NE(labels[2], labels[3]);
}

// Each control says in the key table's words what it sets: as its text (a check box) or the
// label beside it, and as its accessible name.
TEST_F(MakerPagesTest, FormsShowTheKeyTablesWords) {
    TSaverDocument doc;
    for (auto rows : {ShowRows(), CaptionRows(), MusicRows(), ExitRows(), AboutRows(),
                      TransitionRows(), PictureRows()}) {
        TSettingsForm form(&doc, rows);
        auto* layout = qobject_cast<QFormLayout*>(form.layout());
        ASSERT_NE(layout, nullptr);
        for (const TSettingRow& row : rows) {
            SCOPED_TRACE(row.Key);
            const QString label = QString::fromUtf8(FindSettingKey(row.Key)->Label);
            QWidget* control = form.findChild<QWidget*>(QString::fromLatin1(row.Key));
            ASSERT_NE(control, nullptr);
            if (auto* box = qobject_cast<QCheckBox*>(control)) {
                EXPECT_EQ(box->text(), label);
            } else {
                auto* beside = qobject_cast<QLabel*>(layout->labelForField(control));
                ASSERT_NE(beside, nullptr);
                EXPECT_EQ(beside->text(), label);
            }
            EXPECT_EQ(control->accessibleName(), label);
        }
    }
}

TEST_F(MakerPagesTest, OpeningDoesNotChangeValuesOutsideAControlsRange) {
    TSaverDocument doc;
    doc.SetValue(*FindSettingKey("ImageInterval"), int32_t(5000));
    TSettingsForm form(&doc, ShowRows());
    doc.New();
    doc.SetValue(*FindSettingKey("ImageInterval"), int32_t(0));
    EXPECT_EQ(doc.Values().ImageInterval, 0); // shown as 1, kept as 0 until the user changes it
}

TEST_F(MakerPagesTest, EffectGridSelectionBecomesTheEffectSet) {
    TSaverDocument doc;
    TEffectGrid grid(&doc);
    const QList<TEffectFamily> families = EffectFamilies();
    int total = 0;
    for (const TEffectFamily& f : families) total += int(f.Effects.size());
    EXPECT_EQ(total, 127);

    grid.SelectAll(false);
    EXPECT_TRUE(doc.Effects().none());
    const TEffectFamily& family = families[1];
    grid.SelectFamily(family.Name, true);
    for (int n = 1; n <= 127; ++n)
        EXPECT_EQ(doc.Effects().test(size_t(n)),
                  family.Effects.contains(n) && DefaultEffects().test(size_t(n)))
            << n;
    grid.EffectCheck(family.Effects.first())->click();
    EXPECT_FALSE(doc.Effects().test(size_t(family.Effects.first())));

    grid.SelectAll(true);
    EXPECT_EQ(doc.Effects(), DefaultEffects());
    for (int n : {119, 120, 121, 122}) EXPECT_FALSE(grid.EffectCheck(n)->isEnabled()) << n;
    EXPECT_TRUE(grid.EffectCheck(118)->isChecked());
    grid.EffectCheck(118)->click();
    EXPECT_FALSE(doc.Effects().test(118));
}

// Families are headed in words, the rotations say why they cannot be chosen, and a saver
// left with no effect says how its pictures then change.
TEST_F(MakerPagesTest, TransitionsPageSpeaksInWords) {
    TSaverDocument doc;
    TTransitionsPage page(&doc);
    const QRegularExpression keyLike(QStringLiteral("[a-z][A-Z][a-z]"));
    QStringList titles;
    for (const QGroupBox* box : page.findChildren<QGroupBox*>()) titles << box->title();
    EXPECT_EQ(titles.size(), EffectFamilies().size());
    for (const QString& title : titles)
        EXPECT_FALSE(keyLike.match(title).hasMatch()) << title.toStdString();
    for (const char* words : {"Stretch in", "Slide in", "Split wipe", "Rotate in"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(words))) << words;
    for (int n : {119, 120, 121, 122}) {
        const QString why = page.Grid()->EffectCheck(n)->parentWidget()->toolTip();
        EXPECT_TRUE(why.contains(QStringLiteral("can only switch effects off"))) << n;
    }
    // Each effect's name as its tooltip and its check box's accessible name.
    for (int n = 1; n <= 127; ++n) {
        QCheckBox* check = page.Grid()->EffectCheck(n);
        const QWidget* tile = check->parentWidget();
        EXPECT_TRUE(tile->toolTip().startsWith(EffectName(n))) << n;
        EXPECT_EQ(check->accessibleName(), EffectName(n)) << n;
    }
    auto* note = page.findChild<QLabel*>(QStringLiteral("noEffectsNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden());
    page.findChild<QPushButton*>(QStringLiteral("noEffects"))->click();
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains(QStringLiteral("change without a transition")))
        << note->text().toStdString();
    page.Grid()->EffectCheck(5)->click();
    EXPECT_TRUE(note->isHidden());
    doc.SetEffects(TEffectSet()); // a saver opened with every effect off
    EXPECT_FALSE(note->isHidden());
}

TEST_F(MakerPagesTest, OnlyVisiblePreviewsAnimate) {
    TSaverDocument doc;
    TEffectGrid grid(&doc);
    grid.Tick();
    EXPECT_EQ(grid.FramesDrawn(), 0); // nothing on screen
    TTransitionsPage page(&doc);
    page.resize(700, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const qint64 before = page.Grid()->FramesDrawn();
    page.Grid()->Tick();
    const qint64 drawn = page.Grid()->FramesDrawn() - before;
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 127); // a 400-pixel-high page shows only some of them
}

// The previews pass between the first two ticked pictures of the saver that decode, centred
// on its background colour; with fewer than two, between the stock pair. A preview on screen
// takes a new pair at once, and an unticked effect shows its pair dimmed.
TEST_F(MakerPagesTest, EffectPreviewsPlayTheSaversOwnPictures) {
    const auto coloured = [&](const char* name, QColor colour) {
        const QString path = Dir.filePath(QLatin1String(name));
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "BMP"));
        return MediaEntryFor(path);
    };
    TMediaEntry green = coloured("green.bmp", Qt::green);
    green.Enabled = false;
    WriteBytes(Dir.filePath(QStringLiteral("broken.bmp")), "BM not a picture");
    const TMediaEntries pictures{green, coloured("red.bmp", Qt::red),
                                 MediaEntryFor(Dir.filePath(QStringLiteral("broken.bmp"))),
                                 coloured("blue.bmp", Qt::blue), coloured("yellow.bmp", Qt::yellow)};
    TSaverDocument doc;
    doc.SetPictures(pictures);
    TTransitionsPage page(&doc);
    page.resize(700, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    TEffectGrid* grid = page.Grid();
    const auto centre = [](const QImage& image) {
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return centre(grid->PreviewPicture(0)) == Qt::red &&
                   centre(grid->PreviewPicture(1)) == Qt::blue;
        },
        20000));

    // A preview on screen: the first picture whole, then the transition to the second.
    const QWidget* tile = grid->EffectCheck(1)->parentWidget();
    const auto shown = [&] {
        const TOrvelscreen* screen = tile->findChild<TOrvelscreen*>();
        return screen ? centre(screen->ScreenBitmap()) : QColor();
    };
    grid->Tick();
    EXPECT_EQ(shown(), Qt::red);
    for (int tick = 0; tick < 20; ++tick) grid->Tick();
    EXPECT_EQ(shown(), Qt::blue);

    // An unticked effect's preview plays its pictures dimmed, from its next frame.
    grid->EffectCheck(1)->click();
    grid->Tick();
    const QColor dimmed = shown();
    EXPECT_NE(dimmed, Qt::red);
    EXPECT_GT(dimmed.green(), 0); // red washed towards the list's background
    grid->EffectCheck(1)->click();
    grid->Tick();
    EXPECT_EQ(shown(), Qt::red);

    // One ticked picture left: the stock pair, on screen from the next frame.
    TMediaEntries one = pictures;
    one[3].Enabled = one[4].Enabled = false;
    doc.SetPictures(one);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grid->PreviewPicture(0) == StockPreviewPicture(false); }, 20000));
    EXPECT_EQ(grid->PreviewPicture(1), StockPreviewPicture(true));
    grid->Tick();
    EXPECT_EQ(shown(), centre(StockPreviewPicture(false)));
}

// Clicking a preview plays its effect large in the live preview, at once and at the saver's
// speed, also one the saver does not use; the effect set stays as it was. An effect that can
// never be chosen plays nothing.
TEST_F(MakerPagesTest, ClickedEffectPlaysInTheLivePreview) {
    TMakerWindow window;
    TSaverDocument* doc = window.Document();
    doc->SetPictures({MediaEntryFor(Picture("a.bmp")), MediaEntryFor(Picture("b.bmp"))});
    TEffectSet only1;
    only1.set(1);
    doc->SetEffects(only1);
    constexpr int32_t kSlowest = 5;
    doc->SetValue(*FindSettingKey("EffectSpeed"), kSlowest);
    doc->SetValue(*FindSettingKey("ImageInterval"), int32_t(60));
    window.Pages()->setCurrentWidget(window.TransitionsPage());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TLivePreview* preview = window.Preview();
    // The speed is read when the preview starts: wait for the start that follows the change.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return preview->Driver() && preview->Driver()->Viewer &&
                   preview->Driver()->Viewer->Step() == FindSpeed(kSlowest)->Step &&
                   !preview->Driver()->Viewer->ScreenBitmap().isNull();
        },
        30000));
    for (const int effect : {40, 120, 77}) {
        SCOPED_TRACE(effect);
        QWidget* tile = window.TransitionsPage()->Grid()->EffectCheck(effect)->parentWidget();
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
        const TOrvelscreen* viewer = preview->Driver()->Viewer;
        const bool plays = DefaultEffects().test(size_t(effect));
        EXPECT_EQ(QTest::qWaitFor(
                      [&] { return viewer->Animating() && viewer->Style() == TShowStyle(effect); },
                      plays ? 10000 : 500),
                  plays);
        if (plays) {
            EXPECT_EQ(viewer->Step(), FindSpeed(kSlowest)->Step);
            EXPECT_EQ(viewer->Delay(), FindSpeed(kSlowest)->Delay);
        }
        EXPECT_EQ(doc->Effects(), only1);
    }
}

// The live preview is the show on the screen it will run on, made small: the screen's shape
// (black beside it), the caption, and each picture at the share of the screen the show gives
// it: a small photo stays small unless stretching is on.
TEST_F(MakerPagesTest, LivePreviewIsTheScreenMadeSmall) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size() *
                         QGuiApplication::primaryScreen()->devicePixelRatio();
    const QSize photo(screen.width() / 4, screen.height() / 4); // a quarter of the screen's side
    TSaverDocument doc;
    doc.SetPictures({MediaEntryFor(Picture("small.bmp", photo))});
    doc.SetValue(*FindSettingKey("Position"), int32_t(3)); // at the bottom
    doc.SetValue(*FindSettingKey("IncludeFilename"), true);
    doc.SetValue(*FindSettingKey("FontColor"), int32_t(0x00FFFFFF));
    doc.SetValue(*FindSettingKey("FontSize"), int32_t(24));
    struct Case {
        const char* name;
        QSize preview;
        bool stretch;
    };
    for (const Case& c : {Case{"wide place, as the photo is", {900, 300}, false},
                          Case{"tall place, as the photo is", {300, 600}, false},
                          Case{"wide place, stretched", {900, 300}, true}}) {
        SCOPED_TRACE(c.name);
        doc.SetValue(*FindSettingKey("StetchImage"), c.stretch);
        TLivePreview preview(&doc);
        preview.resize(c.preview);
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const TRunOrvelscreen* driver = preview.Driver();
                return driver && driver->Viewer && !driver->Viewer->Animating() &&
                       !driver->CurrentFile.isEmpty() && !driver->Viewer->ScreenBitmap().isNull();
            },
            30000));
        const TOrvelscreen* viewer = preview.Driver()->Viewer;
        // The screen's shape, as large as the place allows, centred.
        const QRect place = viewer->geometry();
        const double scale = std::min(double(c.preview.width()) / screen.width(),
                                      double(c.preview.height()) / screen.height());
        EXPECT_NEAR(place.width(), screen.width() * scale, 1.0);
        EXPECT_NEAR(place.height(), screen.height() * scale, 1.0);
        EXPECT_NEAR(viewer->mapTo(&preview, QPoint(0, 0)).x(),
                    (c.preview.width() - place.width()) / 2, 1);
        EXPECT_NEAR(viewer->mapTo(&preview, QPoint(0, 0)).y(),
                    (c.preview.height() - place.height()) / 2, 1);

        // The picture: red pixels, as many as its share of the screen.
        const QImage shown = viewer->ScreenBitmap();
        qint64 red = 0, white = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                red += pixel == qRgb(255, 0, 0);
                white += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
            }
        const double side = c.stretch ? 1.0 : 0.25;
        const double expected = (screen.width() * side * scale) * (screen.height() * side * scale);
        EXPECT_NEAR(double(red), expected, expected * 0.1 + 2 * place.width());
        // The caption: the file's name, in white glyphs.
        EXPECT_EQ(viewer->CaptionText, QStringLiteral("small"));
        EXPECT_GT(white, 0);
    }
}

// A preview's picture covers its place once it runs: the previews on screen still draw a
// frame at every tick after the first, through a whole transition and into the next one.
TEST_F(MakerPagesTest, VisiblePreviewsKeepAnimating) {
    TSaverDocument doc;
    TTransitionsPage page(&doc);
    page.resize(700, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    TEffectGrid* grid = page.Grid();
    grid->Tick();
    const qint64 first = grid->FramesDrawn();
    ASSERT_GT(first, 0);
    for (int tick = 2; tick <= 20; ++tick) {
        SCOPED_TRACE(tick);
        const qint64 before = grid->FramesDrawn();
        grid->Tick();
        EXPECT_EQ(grid->FramesDrawn() - before, first);
    }
}

TEST_F(MakerPagesTest, PreviewRestartsOnlyForSettingsReadAtCreation) {
    TSaverDocument doc;
    doc.SetPictures({MediaEntryFor(Picture("a.bmp")), MediaEntryFor(Picture("b.bmp"))});
    TLivePreview preview(&doc);
    preview.resize(320, 240);
    preview.show();
    ASSERT_NE(preview.Driver(), nullptr);
    const int restarts = preview.Restarts();
    doc.SetValue(*FindSettingKey("ImageInterval"), int32_t(1));
    EXPECT_EQ(Settings.ImageInterval, 1); // read at the next picture
    QTest::qWait(600);
    EXPECT_EQ(preview.Restarts(), restarts);
    doc.SetValue(*FindSettingKey("BackgroundColor"), int32_t(0x00FF00));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.Restarts() > restarts; }, 30000));
    ASSERT_TRUE(preview.Driver()->Viewer);
    EXPECT_EQ(preview.Driver()->Viewer->Color(), TColor(0x00FF00));
    // The show runs: a picture comes in.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !preview.Driver()->Viewer->ScreenBitmap().isNull(); }, 30000));
}

// The maker's window frees its document before its preview: a restart that falls due after the
// document went must not run (it would read the freed document).
TEST_F(MakerPagesTest, PreviewOutlivingItsDocumentDoesNotRestart) {
    auto doc = std::make_unique<TSaverDocument>();
    doc->SetPictures({MediaEntryFor(Picture("a.bmp")), MediaEntryFor(Picture("b.bmp"))});
    TLivePreview preview(doc.get());
    const int restarts = preview.Restarts();
    doc->SetValue(*FindSettingKey("BackgroundColor"), int32_t(0x00FF00)); // a restart is due soon
    doc.reset();
    QTest::qWait(600);
    EXPECT_EQ(preview.Restarts(), restarts);
}

// Each picture added is checked by its content as the show decodes it; one the saver would not
// show stays out with the reason, and a PNG turns ExtraFormats on, said in the window.
TEST_F(MakerPagesTest, AddedPicturesAreCheckedByTheirContent) {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = Dir.filePath("new.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    const QString pngNamedJpg = Dir.filePath("fake.jpg");
    ASSERT_TRUE(image.save(pngNamedJpg, "PNG"));
    const QString mp3 = Dir.filePath("tune.mp3");
    ASSERT_TRUE(QFile::copy(TestDataDir() + "/tone-1s.mp3", mp3));
    QDir().mkpath(Dir.filePath("nothing/inside"));

    TMakerWindow window;
    TSaverDocument& doc = *window.Document();
    doc.SetValue(*FindSettingKey("ExtraFormats"), false); // as an existing saver may have it
    window.PicturesPage()->Model()->AddPaths(
        {pngNamedJpg, mp3, Picture("plain.bmp"), Dir.filePath("nothing"), png});
    EXPECT_EQ(Paths(doc.Pictures()), (QStringList{"plain.bmp", "new.png"}));
    EXPECT_TRUE(doc.Values().ExtraFormats);
    const QString said = window.Messages()->toPlainText();
    for (const QString& line :
         {QString("fake.jpg: it holds a png picture"), QString("tune.mp3: the saver shows no mp3"),
          QString("nothing: it holds no picture"), QString("ExtraFormats is on now")})
        EXPECT_TRUE(said.contains(line)) << qPrintable(said);

    // The "Add pictures" dialog offers every kind the saver shows.
    const QString filter = PictureFileFilter();
    for (const char* mask : {"*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.ico", "*.png", "*.webp",
                             "*.tif", "*.tiff", "*.heic", "*.heif", "*.avif", "*.PNG"})
        EXPECT_TRUE(filter.contains(QString(mask) + u' ') || filter.contains(QString(mask) + u')'))
            << mask;
}

TEST_F(MakerPagesTest, CaptionSampleIsTheShowsCaption) {
    TSaverDocument doc;
    TCaptionSample sample(&doc);
    doc.SetValue(*FindSettingKey("Position"), int32_t(3));
    doc.SetValue(*FindSettingKey("AddtionalText"), QStringLiteral("At home:"));
    EXPECT_EQ(sample.Text(), QStringLiteral("At home:Sunset"));
    doc.SetValue(*FindSettingKey("FileExt"), true);
    EXPECT_EQ(sample.Text(), QStringLiteral("At home:Sunset.jpg"));
    doc.SetValue(*FindSettingKey("Position"), int32_t(0));
    EXPECT_EQ(sample.Text(), QString());
}

// The settings file keeps no blank at a value's ends: the sample draws the text the saved file
// gives the show, and the field shows what is kept once typing is done.
TEST_F(MakerPagesTest, CaptionSampleDrawsWhatTheSavedFileGives) {
    TSaverDocument doc;
    TSettingsForm form(&doc, CaptionRows());
    TCaptionSample sample(&doc);
    doc.SetValue(*FindSettingKey("Position"), int32_t(3));
    auto* edit = form.findChild<QLineEdit*>("AddtionalText");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "Holiday 2024 - ");
    EXPECT_EQ(edit->text(), QStringLiteral("Holiday 2024 - ")); // blanks can be typed
    emit edit->editingFinished();
    EXPECT_EQ(edit->text(), QStringLiteral("Holiday 2024 -"));
    EXPECT_EQ(sample.Text(), QStringLiteral("Holiday 2024 -Sunset"));

    SetDefaultProgramFolder(BuildDir());
    const QString folder = Dir.filePath("caption/");
    QString error;
    ASSERT_TRUE(doc.SaveAs(folder, "Show", &error)) << qPrintable(error);
    SetExecutablePath(folder + "Show");
    LoadSettings();
    SetExecutablePath(QString());
    EXPECT_EQ(Settings.AddtionalText, doc.Values().AddtionalText);
    EXPECT_EQ(Settings.AddtionalText, QStringLiteral("Holiday 2024 -"));
}

TEST_F(MakerPagesTest, WindowTitleShowsUnsavedChanges) {
    TMakerWindow window;
    EXPECT_FALSE(window.isWindowModified());
    window.Document()->SetValue(*FindSettingKey("ImageInterval"), int32_t(9));
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_EQ(window.Pages()->count(), 7);
}

// Every kind of change goes back with Ctrl+Z and comes again with Ctrl+Shift+Z; pictures
// removed with Delete come back where they stood.
TEST_F(MakerPagesTest, EveryChangeIsUndoneAndRedone) {
    TMakerWindow window;
    TSaverDocument* doc = window.Document();
    TMediaListModel* pictures = window.PicturesPage()->Model();
    pictures->AddPaths({Picture("a.bmp"), Picture("b.bmp"), Picture("c.bmp"), Picture("d.bmp")});
    const TMediaEntries four = doc->Pictures();
    const QStringList fourNames = Paths(four);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> changed; // true once the change is there
    };
    const TSettingKey& interval = *FindSettingKey("ImageInterval");
    const Case cases[] = {
        {"a value", [&] { doc->SetValue(interval, int32_t(17)); },
         [&] { return doc->Values().ImageInterval == 17; }},
        {"an effect off", [&] { window.TransitionsPage()->Grid()->EffectCheck(5)->click(); },
         [&] { return !doc->Effects().test(5); }},
        {"a picture unticked",
         [&] { pictures->setData(pictures->index(2, 0), Qt::Unchecked, Qt::CheckStateRole); },
         [&] { return !doc->Pictures()[2].Enabled; }},
        {"music added",
         [&] { window.MusicPage()->Model()->AddPaths({TestDataDir() + "/tone-1s.mp3"}); },
         [&] { return doc->Music().size() == 1; }},
        {"pictures removed with Delete",
         [&] {
             QListView* view = window.PicturesPage()->View();
             view->selectionModel()->select(pictures->index(1, 0), QItemSelectionModel::Select);
             view->selectionModel()->select(pictures->index(3, 0), QItemSelectionModel::Select);
             view->setFocus();
             QTest::keyClick(view, Qt::Key_Delete);
             // The Remove button's shortcut clicks it with its animation: a moment later.
             QTest::qWaitFor([&] { return doc->Pictures().size() < 4; }, 5000);
         },
         [&] {
             return Paths(doc->Pictures()) == QStringList{"a.bmp", "c.bmp"};
         }},
    };
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSaverSetting before = doc->Values();
        const TMediaEntries picturesBefore = doc->Pictures(), musicBefore = doc->Music();
        c.change();
        ASSERT_TRUE(c.changed());
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(c.changed());
        EXPECT_EQ(doc->Pictures(), picturesBefore);
        EXPECT_EQ(doc->Music(), musicBefore);
        EXPECT_EQ(doc->Values().ImageInterval, before.ImageInterval);
        EXPECT_EQ(doc->Effects(), before.EnabledEffects);
        EXPECT_EQ(pictures->rowCount(), int(picturesBefore.size()));
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(c.changed());
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier); // back for the next case
    }
    EXPECT_EQ(Paths(doc->Pictures()), fourNames);
    // A new saver starts with nothing to undo.
    doc->New();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc->Pictures().isEmpty());
}

} // namespace

// The save dialog's suggested folder is made for it; what the user leaves empty goes again.
TEST(FolderForDialogTest, MakesTheMissingFoldersAndRemovesThoseLeftEmpty) {
    QTemporaryDir home;
    const QString savers = home.filePath(QStringLiteral("Savers"));
    const QString saver = savers + QStringLiteral("/MySaver");
    {
        const TFolderForDialog folder(saver);
        EXPECT_TRUE(QFileInfo(saver).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(savers)) << "both folders were made and left empty";
    {
        const TFolderForDialog folder(saver);
        QFile kept(saver + QStringLiteral("/MySaver.002"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(QFileInfo::exists(saver + QStringLiteral("/MySaver.002"))) << "a saved saver stays";
    ASSERT_TRUE(QDir(saver).removeRecursively());
    {
        const TFolderForDialog folder(saver);
        EXPECT_TRUE(QFileInfo(saver).isDir());
    }
    EXPECT_TRUE(QFileInfo(savers).isDir()) << "a folder that was there stays";
    EXPECT_FALSE(QFileInfo::exists(saver));
}
