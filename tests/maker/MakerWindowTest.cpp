#include "maker/MakerWindow.h"
#include "maker/MakerHelp.h"
#include "maker/MakerPages.h"
#include "maker/SaverFolderWriter.h"
#include "maker/SettingForms.h"
#include "platform/ProfileFile.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QTest>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the first modal window that comes up while it lives, with `answer`; it records
// what kind of window that was.
class TModalReply {
public:
    explicit TModalReply(std::function<void(QWidget*)> answer) : FAnswer(std::move(answer)) {
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            FPoll.stop();
            Seen = modal->metaObject()->className();
            FAnswer(modal);
        });
        FPoll.start(20);
    }
    QString Seen; // the class of the modal window answered; empty: none came

private:
    std::function<void(QWidget*)> FAnswer;
    QTimer FPoll;
};

// Clicks the message box's button.
std::function<void(QWidget*)> Click(QMessageBox::StandardButton which, QString* text = nullptr) {
    return [which, text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return qobject_cast<QDialog*>(modal)->reject();
        if (text) *text = box->text();
        if (QAbstractButton* button = box->button(which))
            button->click();
        else
            box->reject(); // another question than the one expected
    };
}

class MakerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        SetDefaultProgramFolder(BuildDir()); // the saver program a save places
    }
    QTemporaryDir Dir;
    const TEnv Config{"XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("cfg")))};
    QString Saver(const QString& name, const QByteArray& bytes) {
        const QString path = Dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteBytes(path, bytes);
        return path;
    }
    static QString LastMessage(const TMakerWindow& window) {
        return window.Messages()->toPlainText().split(u'\n').last();
    }
};

TEST_F(MakerWindowTest, OpeningSaysAtOnceWhatWasFound) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 size; // grown to this; 0: as written
        QStringList said;
        bool readOnly;
    };
    const Case cases[] = {
        {"settings", "[Set]\r\nImageInterval=7\r\n", 0, {}, false},
        {"empty", "", 0, {QStringLiteral("holds no settings"), QStringLiteral("defaults")}, false},
        {"garbage", QByteArray("\x00\x01\xfe\xff\x80junk", 9), 0,
         {QStringLiteral("holds no settings"), QStringLiteral("defaults")}, false},
        {"huge", "[Set]\r\n", TProfileFile::kMaxProfileFileSize * 4,
         {QStringLiteral("read-only"), QStringLiteral("larger than 16 MiB")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Saver(QStringLiteral("%1/Show.002").arg(c.name), c.bytes);
        if (c.size > 0) {
            ASSERT_TRUE(QFile::resize(file, c.size));
        }
        TMakerWindow window;
        ASSERT_TRUE(window.OpenSaver(file));
        const QString said = LastMessage(window);
        EXPECT_TRUE(said.startsWith(QStringLiteral("Opened ") + file)) << said.toStdString();
        if (c.said.isEmpty()) {
            EXPECT_EQ(said, QStringLiteral("Opened ") + file);
        }
        for (const QString& part : c.said)
            EXPECT_TRUE(said.contains(part)) << said.toStdString();
        EXPECT_EQ(window.windowTitle().contains(QStringLiteral("read-only")), c.readOnly)
            << window.windowTitle().toStdString();
    }
}

TEST_F(MakerWindowTest, SavingOverAFileWithoutSettingsAsksFirst) {
    const QByteArray junk("\x00\x01junk\xfe", 7);
    const QString file = Saver(QStringLiteral("junk/Show.002"), junk);
    TMakerWindow window;
    window.Document()->CopyMedia = false;
    ASSERT_TRUE(window.OpenSaver(file));
    QString asked;
    {
        const TModalReply no(Click(QMessageBox::No, &asked));
        EXPECT_FALSE(window.SaveSaver());
        EXPECT_EQ(no.Seen, QStringLiteral("QMessageBox"));
    }
    EXPECT_TRUE(asked.contains(file)) << asked.toStdString();
    EXPECT_EQ(ReadBytes(file), junk);
    {
        const TModalReply yes(Click(QMessageBox::Yes));
        EXPECT_TRUE(window.SaveSaver());
        EXPECT_EQ(yes.Seen, QStringLiteral("QMessageBox"));
    }
    EXPECT_FALSE(ReadBytes(file).contains("junk"));
    EXPECT_TRUE(ReadBytes(file).startsWith("[")) << ReadBytes(file).toStdString();
}

TEST_F(MakerWindowTest, FolderWithSeveralSaversAsksWhichToOpen) {
    const QString alpha = Saver(QStringLiteral("two/Alpha.002"), "[Set]\r\nImageInterval=7\r\n");
    Saver(QStringLiteral("two/Beta.002"), "[Set]\r\nImageInterval=9\r\n");
    const QString folder = QFileInfo(alpha).absolutePath();
    TMakerWindow window;
    QStringList offered;
    {
        const TModalReply pick([&offered](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
            offered = dialog->comboBoxItems();
            dialog->setTextValue(QStringLiteral("Beta.002"));
            dialog->accept();
        });
        EXPECT_TRUE(window.OpenSaver(folder));
        EXPECT_EQ(pick.Seen, QStringLiteral("QInputDialog"));
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Alpha.002"), QStringLiteral("Beta.002")}));
    EXPECT_EQ(window.Document()->SettingsPath(), folder + QStringLiteral("/Beta.002"));
    {
        const TModalReply cancel([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        EXPECT_FALSE(window.OpenSaver(folder));
    }
    EXPECT_EQ(window.Document()->SettingsPath(), folder + QStringLiteral("/Beta.002"));
}

TEST_F(MakerWindowTest, OpenDialogPicksASettingsFile) {
    const QString file = Saver(QStringLiteral("pick/Named.002"), "[Set]\r\nImageInterval=7\r\n");
    TMakerWindow window;
    auto* open = window.findChild<QAction*>(QStringLiteral("openSaver"));
    ASSERT_NE(open, nullptr);
    QStringList filters;
    {
        const TModalReply choose([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
            filters = dialog->nameFilters();
            // Typed, as a user does: selectFile leaves a focused name field as it is.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) return static_cast<QDialog*>(dialog)->reject();
            name->setText(file);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        open->trigger();
        EXPECT_EQ(choose.Seen, QStringLiteral("QFileDialog"));
    }
    EXPECT_TRUE(filters.join(u' ').contains(QStringLiteral("*.002")))
        << filters.join(u' ').toStdString();
    EXPECT_EQ(window.Document()->SettingsPath(), file);
}

// A photo library kept by date holds no picture of its own: "Add folder" offers to include
// its subfolders, and the saver then takes their pictures.
TEST_F(MakerWindowTest, AddFolderOffersToIncludeSubfolders) {
    for (const char* name : {"Library/2023/a.bmp", "Library/2024/b.bmp", "Library/2024/c.bmp"}) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = Dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(image.save(path, "BMP"));
    }
    const QString library = Dir.filePath(QStringLiteral("Library"));
    struct Case {
        bool tick;
        qsizetype entries;
        const char* shown; // the folder's row; the last message when nothing was added
    };
    const Case cases[] = {
        {false, 0, "its subfolders are not looked into"},
        {true, 1, "Library (3 pictures)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        TMakerWindow window;
        auto* add = window.PicturesPage()->findChild<QPushButton*>(QStringLiteral("addFolder"));
        ASSERT_NE(add, nullptr);
        bool offered = false, offeredOn = true;
        {
            const TModalReply choose([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
                auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("includeSubfolders"));
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!box || !name) return static_cast<QDialog*>(dialog)->reject();
                offered = box->isVisible() && box->text().contains(QStringLiteral("subfolders"));
                offeredOn = box->isChecked();
                box->setChecked(c.tick);
                name->setText(library);
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            });
            add->click();
            EXPECT_EQ(choose.Seen, QStringLiteral("QFileDialog"));
        }
        EXPECT_TRUE(offered);
        EXPECT_FALSE(offeredOn) << "a new saver starts without subfolders";
        EXPECT_EQ(window.Document()->Values().Subfolders, c.tick);
        ASSERT_EQ(window.Document()->Pictures().size(), c.entries);
        const QAbstractItemModel* model = window.PicturesPage()->Model();
        const QString shown = c.entries ? model->index(0, 0).data().toString()
                                        : LastMessage(window);
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c.shown))) << shown.toStdString();
        // Undo takes back the folder, then the choice of subfolders.
        if (c.entries) {
            window.Document()->UndoStack()->undo();
            window.Document()->UndoStack()->undo();
            EXPECT_FALSE(window.Document()->Values().Subfolders);
            EXPECT_TRUE(window.Document()->Pictures().isEmpty());
        }
    }
}

TEST(MakerHelpTest, ManualSectionIsTheTextUnderItsHeading) {
    const QString manual = QStringLiteral("# PAGES\n\nF1 opens it.\n\n## Pictures\n\nAbout "
                                          "pictures.\n\nMore.\n\n## Music\nTunes.\n# FILES\nf\n");
    const std::pair<const char*, const char*> rows[] = {
        {"Pictures", "About pictures.\n\nMore."},
        {"Music", "Tunes."}, // up to a heading of another level
        {"Exit", ""},        // no such section
        {"PAGES", ""},       // a page's section is a second-level heading
        {"Pic", ""},         // the whole heading, not its start
    };
    for (const auto& [heading, text] : rows)
        EXPECT_EQ(ManualSection(manual, QString::fromLatin1(heading)), QString::fromLatin1(text))
            << heading;
}

// F1 shows the manual page's own section for the page shown: the help and the manual page
// are one text.
TEST_F(MakerWindowTest, F1ShowsTheManualSectionOfThePageShown) {
    QFile source(QStringLiteral(IMAGESAVER_TEST_DATA "/../../docs/man/imagesaver-maker.1.md"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(MakerManual(), QString::fromUtf8(source.readAll()));
    // A phrase of each page's section, in page order.
    const char* const phrases[] = {"Include subfolders", "Stretch in",  "background colour",
                                   "additional text",    "GStreamer",   "closing message",
                                   "Powered by"};
    TMakerWindow window;
    window.show();
    ASSERT_EQ(window.Pages()->count(), int(std::size(phrases)));
    for (int page = 0; page < window.Pages()->count(); ++page) {
        SCOPED_TRACE(page);
        window.Pages()->setCurrentIndex(page);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        ASSERT_NE(window.Help(), nullptr);
        EXPECT_TRUE(window.Help()->isVisible());
        const QString shown = window.Help()->Browser()->toPlainText();
        EXPECT_TRUE(shown.startsWith(window.Pages()->tabText(page))) << shown.toStdString();
        for (int other = 0; other < int(std::size(phrases)); ++other)
            EXPECT_EQ(shown.contains(QLatin1String(phrases[other])), other == page)
                << phrases[other] << " in " << shown.toStdString();
    }
}

// Every control the keyboard reaches, on every page and beside them, carries a name that a
// screen reader says.
TEST_F(MakerWindowTest, EveryFocusableControlHasAnAccessibleName) {
    TMakerWindow window;
    window.show();
    int focusable = 0;
    QStringList unnamed;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // A widget whose focus goes to another (a spin box's field) is named by that one.
        if (w->focusPolicy() == Qt::NoFocus || w->focusProxy()) continue;
        ++focusable;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()),
                                                        w->objectName());
    }
    EXPECT_GT(focusable, 100) << "every page's controls were walked";
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
}

// The maker speaks the user's language: its own texts come from the translations built in.
TEST_F(MakerWindowTest, MenusSpeakTheLocalesLanguage) {
    struct Row {
        const char* locale;
        QStringList menus; // the menu bar's titles
    };
    const Row rows[] = {
        {"de_DE", {"&Datei", "&Bearbeiten", "&Hilfe"}},
        {"fr_FR", {"&Fichier", "É&dition", "&Aide"}},
        {"en_GB", {"&File", "&Edit", "&Help"}},
        {"C", {"&File", "&Edit", "&Help"}}, // no translation: the texts as written
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        InstallMakerTranslations(QLocale(QString::fromLatin1(row.locale)));
        TMakerWindow window;
        QStringList menus;
        for (QAction* a : window.menuBar()->actions()) menus << a->text();
        EXPECT_EQ(menus, row.menus);
    }
    InstallMakerTranslations(QLocale(QLocale::C));
}

// A saver whose "Pictures" section lists `count` files p000000.jpg ... (every seventh
// switched off), with three pieces of music after it.
constexpr int kLargeCount = 30000;
QByteArray LargeSaverBytes(int count) {
    QByteArray bytes = "[Set]\r\nImageInterval=7\r\n[Pictures]\r\n";
    for (int i = 0; i < count; ++i)
        bytes += QStringLiteral("p%1.jpg=%2\r\n")
                     .arg(i, 6, 10, QLatin1Char('0'))
                     .arg(i % 7 == 0 ? 0 : 1)
                     .toLatin1();
    return bytes + "[Music]\r\na.mp3=1\r\nb.mp3=0\r\nc.mp3=1\r\n";
}

// Runs `probe` at every pass of the event loop until the saver's lists hold all of its
// pictures (or a minute passed: a hang, not a speed goal), and says whether they did.
bool RunUntilListed(TMakerWindow& window, int count, const std::function<void()>& probe) {
    const QAbstractItemModel* model = window.PicturesPage()->Model();
    const auto listed = [&] {
        return model->rowCount() == count && window.Document()->Pictures().size() == count;
    };
    QTimer every;
    QObject::connect(&every, &QTimer::timeout, [&] {
        if (!listed()) probe();
    });
    every.start(0);
    QElapsedTimer clock;
    clock.start();
    while (!listed() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    return listed();
}

TEST_F(MakerWindowTest, LargeSaverIsListedWhileTheWindowAnswers) {
    const QString file = Saver(QStringLiteral("large/Large.002"), LargeSaverBytes(kLargeCount));
    TMakerWindow window;
    const QAbstractItemModel* model = window.PicturesPage()->Model();
    int insertions = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
    window.ShowWithSaver(file);
    // The probe is an event of the window's loop: each run is the window answering.
    int answeredEmpty = 0, answeredPartly = 0;
    ASSERT_TRUE(RunUntilListed(
        window, kLargeCount, [&] { ++(model->rowCount() == 0 ? answeredEmpty : answeredPartly); }));
    EXPECT_GT(answeredEmpty, 0);  // while the file was read
    EXPECT_GT(answeredPartly, 0); // between the batches that fill the list
    EXPECT_GT(insertions, 1);

    ASSERT_EQ(model->rowCount(), kLargeCount);
    for (int row = 0; row < kLargeCount; ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString name = QStringLiteral("p%1.jpg").arg(row, 6, 10, QLatin1Char('0'));
        ASSERT_EQ(index.data(Qt::DisplayRole).toString(), name) << row;
        ASSERT_EQ(index.data(Qt::CheckStateRole).toInt(),
                  row % 7 == 0 ? Qt::Unchecked : Qt::Checked)
            << row;
        ASSERT_EQ(window.Document()->Pictures()[row].Key, name) << row;
    }
    QStringList music;
    for (const TMediaEntry& e : window.Document()->Music())
        music << e.Key + (e.Enabled ? QStringLiteral("=1") : QStringLiteral("=0"));
    EXPECT_EQ(music, (QStringList{"a.mp3=1", "b.mp3=0", "c.mp3=1"}));
    EXPECT_EQ(window.MusicPage()->Model()->rowCount(), 3);
    EXPECT_EQ(std::get<int32_t>(window.Document()->Value(*FindSettingKey("ImageInterval"))), 7);
    EXPECT_EQ(LastMessage(window), QStringLiteral("Opened ") + file);
    EXPECT_FALSE(window.Document()->IsDirty());
}

TEST_F(MakerWindowTest, LargeSaverTakesNoEditsUntilListed) {
    const QByteArray bytes = LargeSaverBytes(kLargeCount);
    const QString file = Saver(QStringLiteral("large/Large.002"), bytes);
    TMakerWindow window;
    TMediaListModel* model = window.PicturesPage()->Model();
    auto* remove = window.PicturesPage()->findChild<QPushButton*>(QStringLiteral("removePictures"));
    ASSERT_NE(remove, nullptr);
    window.ShowWithSaver(file);
    int tried = 0;
    ASSERT_TRUE(RunUntilListed(window, kLargeCount, [&] {
        // Each way of editing the lists, tried while they are not whole yet.
        EXPECT_FALSE(window.Pages()->isEnabled() && remove->isEnabled());
        if (model->rowCount() > 0) {
            EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
            EXPECT_FALSE(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        }
        model->RemoveRows({0, 1});
        model->MoveRows({0}, 2);
        if (window.Document()->IsReading()) {
            window.Document()->SetPictures({MediaEntryFor(file)});
            window.Document()->SetValue(*FindSettingKey("ImageInterval"), int32_t(3));
            QString error;
            EXPECT_FALSE(window.Document()->Save(&error));
        }
        ++tried;
    }));
    EXPECT_GT(tried, 0);
    EXPECT_FALSE(window.Document()->IsDirty());
    EXPECT_EQ(window.Document()->Pictures().size(), kLargeCount);
    EXPECT_EQ(window.Document()->Pictures()[0].Key, QStringLiteral("p000000.jpg"));
    EXPECT_EQ(window.Document()->Pictures()[2].Key, QStringLiteral("p000002.jpg"));
    EXPECT_EQ(std::get<int32_t>(window.Document()->Value(*FindSettingKey("ImageInterval"))), 7);
    EXPECT_EQ(ReadBytes(file), bytes);
    // Once listed, the list takes edits again.
    EXPECT_TRUE(window.Pages()->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    model->RemoveRows({0});
    EXPECT_EQ(window.Document()->Pictures().size(), kLargeCount - 1);
}

// Saving copies the media on a thread of its own: the window answers meanwhile, shows how
// many files are placed with its pages and file commands off, and Cancel leaves the saver
// folder as it was, said in the messages without a box to dismiss.
TEST_F(MakerWindowTest, SaveShowsProgressAndCancelLeavesTheFolder) {
    const QString file = Saver(QStringLiteral("saver/Show.002"),
                               "; mine\r\n[Set]\r\nImageInterval=7\r\n[Pictures]\r\n");
    TMakerWindow window;
    ASSERT_TRUE(window.OpenSaver(file));
    QString error;
    ASSERT_TRUE(window.Document()->Save(&error)) << error.toStdString(); // the program beside it
    TMediaEntries pictures;
    for (int i = 0; i < 6; ++i) {
        const QString path = Dir.filePath(QStringLiteral("photos/p%1.bmp").arg(i));
        QDir().mkpath(QFileInfo(path).path());
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 50, 200, 200));
        ASSERT_TRUE(image.save(path, "BMP"));
        pictures << MediaEntryFor(path);
    }
    window.Document()->SetPictures(pictures);
    const QString folder = window.Document()->Folder();
    const std::map<QString, QByteArray> before = FolderTree(folder);

    // The third copy waits until Cancel is pressed (or 20 s: a hang, not a speed goal).
    std::atomic<int> copies = 0;
    std::atomic<bool> pressed = false;
    window.MediaCopy = [&](const QString& source, const QString& target, QString* why) {
        QElapsedTimer waited;
        waited.start();
        const int copy = ++copies;
        while (copy > 2 && !pressed && waited.elapsed() < 20000) QThread::msleep(2);
        return PlainCopy(source, target, why);
    };
    QProgressBar* bar = window.SaveProgress();
    const QAction* open = window.findChild<QAction*>(QStringLiteral("openSaver"));
    const QAction* undo = window.findChild<QAction*>(QStringLiteral("undo"));
    // The probe is an event of the window's loop: it runs during the save only if the window
    // answers meanwhile, and the bar shows only during the save.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (pressed || !bar->isVisible() || bar->value() < 2) return;
        EXPECT_EQ(bar->maximum(), 6);
        EXPECT_FALSE(window.Pages()->isEnabled());
        EXPECT_FALSE(open->isEnabled());
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_TRUE(window.CancelSaveButton()->isVisible());
        window.Document()->SetValue(*FindSettingKey("ImageInterval"), int32_t(3)); // refused
        window.CancelSaveButton()->click();
        pressed = true;
    });
    probe.start(5);
    window.show();
    {
        const TModalReply none([](QWidget* modal) { modal->close(); });
        EXPECT_FALSE(window.SaveSaver());
        EXPECT_EQ(none.Seen, QString());
    }
    probe.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(FolderTree(folder), before);
    EXPECT_EQ(LastMessage(window), kSaveCancelled);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(window.Pages()->isEnabled());
    EXPECT_TRUE(window.Document()->IsDirty());
    EXPECT_EQ(std::get<int32_t>(window.Document()->Value(*FindSettingKey("ImageInterval"))), 7);

    window.MediaCopy = PlainCopy;
    EXPECT_TRUE(window.SaveSaver());
    EXPECT_EQ(window.Document()->ResolvedPictures().size(), 6);
    EXPECT_FALSE(window.Document()->IsDirty());
}

// The messages area has a label, a Clear button, and starts over with each saver opened:
// what was said about the last one does not linger.
TEST_F(MakerWindowTest, MessagesAreLabelledAndStartOverWithEachSaver) {
    const QString first = Saver(QStringLiteral("one/One.002"), "[Set]\r\nImageInterval=7\r\n");
    const QString second = Saver(QStringLiteral("two/Two.002"), "[Set]\r\nImageInterval=8\r\n");
    TMakerWindow window;
    const auto* label = window.findChild<QLabel*>(QStringLiteral("messagesLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), window.Messages());
    ASSERT_TRUE(window.OpenSaver(first));
    window.Say(QStringLiteral("something about the first"));
    ASSERT_TRUE(window.OpenSaver(second));
    EXPECT_EQ(window.Messages()->toPlainText(), QStringLiteral("Opened ") + second);
    window.findChild<QPushButton*>(QStringLiteral("clearMessages"))->click();
    EXPECT_TRUE(window.Messages()->toPlainText().isEmpty());
}

// At 800x520 every page still lays out: the window can be that small, and no control on any
// page is squeezed below the size it needs.
TEST_F(MakerWindowTest, EveryPageLaysOutAt800x520) {
    TMakerWindow window;
    window.resize(800, 520);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_LE(window.minimumSizeHint().width(), 800);
    EXPECT_LE(window.minimumSizeHint().height(), 520);
    EXPECT_EQ(window.size(), QSize(800, 520));
    for (int i = 0; i < window.Pages()->count(); ++i) {
        SCOPED_TRACE(window.Pages()->tabText(i).toStdString());
        window.Pages()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        for (const QWidget* w : window.Pages()->widget(i)->findChildren<QWidget*>()) {
            // A spin box's or combo box's own editor is laid out by its owner.
            const QWidget* owner = w->parentWidget();
            if (qobject_cast<const QAbstractSpinBox*>(owner) || qobject_cast<const QComboBox*>(owner))
                continue;
            if (!w->isVisible() || !(qobject_cast<const QAbstractButton*>(w) ||
                                     qobject_cast<const QAbstractSpinBox*>(w) ||
                                     qobject_cast<const QComboBox*>(w) ||
                                     qobject_cast<const QLineEdit*>(w)))
                continue;
            const QSize need = w->minimumSizeHint();
            EXPECT_GE(w->width(), need.width()) << w->objectName().toStdString();
            EXPECT_GE(w->height(), need.height()) << w->objectName().toStdString();
        }
    }
}

} // namespace
