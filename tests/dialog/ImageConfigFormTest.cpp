/*
 * Tests the image saver's settings dialog on top of DialogFixture: its fixed layout and flat look,
 * keyboard focus and mnemonics, how settings fill the controls, and how OK stores them in Settings
 * and writes them to the file at SettingsPath. Most tests set fields of Settings or load a
 * settings text, call ShowDialog, drive the controls through Find, Check, ClickCheck or synthetic
 * key and mouse events, then end with ClickOK, Cancel or a close. They then check Settings, the
 * written file or the Opened list. Table-driven tests reset Settings to a default TSaverSetting
 * and show the dialog again on each row, so one row's values cannot leak into the next.
 */
#include "DialogFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// The controls of the dialog's table that the tests check by position.
struct Placement {
    const char* Name;
    // Compared with geometry(), which is relative to the parent widget, so a control on a group
    // box or tab page is measured from that container, not from the dialog.
    QRect Bounds;
};

} // namespace

TEST_F(DialogTest, IsAFixedDialogWithTheTableLayout) {
    ShowDialog();
    // Exact pixel size of the dialog; any change to margins or control sizes breaks this and the
    // placement table below.
    EXPECT_EQ(Form->size(), QSize(413, 322));
    // Equal minimum and maximum sizes are how the test detects a fixed size, so a layout that lets
    // either bound drift fails here.
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize()) << "the dialog must not be resizable";
    const Placement placements[] = {
        {"Shape1", {8, 9, 396, 62}},
        {"PageControl1", {8, 79, 397, 201}},
        {"_BtnOK", {244, 289, 73, 25}},
        {"Button1", {328, 289, 73, 25}},
        {"FlatGroupBox5", {10, 15, 191, 102}},
        {"IntervalEdit", {124, 46, 57, 20}},
        {"SpeedEdit", {124, 72, 57, 20}},
        {"BackcolorCb", {112, 19, 69, 22}},
        {"StretchRadio", {92, 24, 65, 17}},
        {"KeyboardCheck", {20, 69, 173, 17}},
        {"ShowCursorCheck", {30, 115, 257, 17}},
        {"AlertLabel", {283, 16, 94, 133}},
        {"_TextPellax", {18, 294, 146, 13}},
        {"_TextWebsite", {83, 294, 75, 13}},
    };
    // Streaming the name into the failure message tells which row of the table went wrong.
    for (const Placement& p : placements)
        EXPECT_EQ(Find<QWidget>(p.Name)->geometry(), p.Bounds) << p.Name;
    EXPECT_EQ(Find<QPushButton>("_BtnOK")->text(), "&OK");
    EXPECT_TRUE(Find<QPushButton>("_BtnOK")->isDefault());
    EXPECT_EQ(Find<QPushButton>("Button1")->text(), "&Cancel");
    // In a Qt button text a single ampersand marks a mnemonic, so a doubled one is what shows a
    // literal ampersand.
    EXPECT_EQ(Check("ShowCursorCheck")->text(), "Show mouse cursor && Ignore mouse events");
    EXPECT_EQ(VisibleTabs(), (QStringList{"Options", "Exit Conditions", "Readme"}));
    // The builder's address label is expected to be disabled; WebsiteClickOpensOnlyWebAddresses
    // checks that it also opens nothing.
    EXPECT_FALSE(Find<QLabel>("_TextWebsite")->isEnabled());
}

// Pixels of the flat controls' border grey (within 4 levels: a round indicator is drawn
// antialiased) in a control's own drawing.
int FlatGreyPixels(QWidget* control) {
    // Converting to RGB32 gives pixel() the same 0xAARRGGBB layout whatever format grab()
    // produced.
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    // Every pixel is visited; one counts when all three channels lie within 4 of 143, so (141,
    // 145, 143) counts and (138, 143, 143) does not.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qRed(image.pixel(x, y)) - 143) <= 4 &&
                std::abs(qGreen(image.pixel(x, y)) - 143) <= 4 &&
                std::abs(qBlue(image.pixel(x, y)) - 143) <= 4)
                ++count;
    return count;
}

// Each flat control must paint at least its row's number of grey pixels, and the plain OK button
// far fewer.
TEST_F(DialogTest, FlatControlsHaveGreyBorders) {
    ShowDialog();
    struct Case {
        const char* Name;
        int MinPixels; // at least one side's worth of border
    };
    const Case cases[] = {
        {"FlatGroupBox5", 100}, {"FlatGroupBox1", 50}, {"BackcolorCb", 60},
        {"IntervalEdit", 50},   {"OriginalRadio", 4},  {"PlayMusicCheck", 8},
    };
    // PlayMusicCheck is only shown when the music list has an entry, so one is added and FormShow
    // is run again before the box is measured.
    Settings.MusicList = {QStringLiteral("a.mp3")};
    Form->FormShow();
    for (const Case& c : cases)
        EXPECT_GE(FlatGreyPixels(Find<QWidget>(c.Name)), c.MinPixels) << c.Name;
    // The plain controls keep their own look.
    EXPECT_LT(FlatGreyPixels(Find<QWidget>("_BtnOK")), 20);
}

TEST_F(DialogTest, MnemonicsPressTheButtons) {
    ShowDialog();
    // The key goes to whichever widget has the focus, as a user's key would, rather than straight
    // to a button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    // qWaitFor polls for up to 2000 ms, because the mnemonic's click completes after a short
    // delay.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->isVisible(); }, 2000)) << "Alt+O is OK";
    EXPECT_TRUE(QFile::exists(SettingsPath())) << "OK writes the file";
    // Deleting the file written by OK makes the check after Cancel meaningful; otherwise the
    // earlier file would still exist.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ShowDialog();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    // A mnemonic animates the click: the button comes up a moment later.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->isVisible(); }, 2000)) << "Alt+C is Cancel";
    EXPECT_FALSE(QFile::exists(SettingsPath())) << "Cancel writes nothing";
}

// The named control that has the keyboard focus (a spin edit's focus is in its line edit).
QString FocusedControl() {
    // Walks up from the focus widget to the first ancestor whose object name is set and does not
    // start with "qt_", so an internal child reports its control's name; with no focus or no such
    // ancestor the result is empty.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            return w->objectName();
    return {};
}

TEST_F(DialogTest, TabKeyFollowsTheTabOrders) {
    // A music entry and a caption position make PlayMusicCheck and CaptionCheck visible, so both
    // take part in the first page's Tab order.
    Settings.MusicList = {QStringLiteral("a.mp3")};
    Settings.Position = cpBelowPicture;
    ShowDialog();
    struct Case {
        int Page;
        QStringList Expected; // the focus after each Tab, from the page control on
    };
    const Case cases[] = {
        {0,
         {"OriginalRadio", "BackcolorCb", "IntervalEdit", "SpeedEdit", "NormalizeRadio",
          "PlayMusicCheck", "CaptionCheck", "_BtnOK", "Button1", "PageControl1"}},
        {1,
         {"MouseMoveCheck", "MousePressCheck", "KeyboardCheck", "ShowCursorCheck", "_BtnOK",
          "Button1", "PageControl1"}},
        {2, {"Memo1", "_BtnOK", "Button1", "PageControl1"}},
    };
    for (const Case& c : cases) {
        auto* pages = Find<QTabWidget>("PageControl1");
        pages->setCurrentIndex(c.Page);
        // Each round starts with the focus on the page control, which the assertion below confirms
        // before any Tab is pressed.
        pages->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(FocusedControl(), "PageControl1");
        QStringList met;
        // Tab is pressed once per expected name; the last name is always PageControl1, which shows
        // the chain wraps back to its start.
        for (qsizetype i = 0; i < c.Expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            met << FocusedControl();
        }
        EXPECT_EQ(met, c.Expected) << "page " << c.Page;
    }
}

TEST_F(DialogTest, TitleAndCaptionShowScrName) {
    struct Case {
        const char* Ini;
        const char* Title;
    };
    // A ScrName under [Set] becomes the title; a file without it, or an empty file, falls back to
    // the default text.
    const Case cases[] = {
        {"[Set]\r\nScrName=My Show\r\n", "My Show"},
        {"[Set]\r\nAuthor=A\r\n", "Screensaver Setting"},
        {"", "Screensaver Setting"},
    };
    for (const Case& c : cases) {
        LoadSettingsFile(c.Ini);
        ShowDialog();
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Image Saver Setting - ") + c.Title) << c.Ini;
        EXPECT_EQ(Find<QLabel>("title_label")->text(), c.Title) << c.Ini;
        // Showing it again does not repeat the title.
        Form->hide();
        Form->show();
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Image Saver Setting - ") + c.Title);
    }
}

TEST_F(DialogTest, AuthorAndWebsiteAreShownAsPlainText) {
    // Markup and an ampersand in the author prove the label shows the text as it is instead of
    // rendering it.
    Settings.Author = QStringLiteral("<b>Ann</b> & Bob");
    Settings.Website = QStringLiteral("www.example.org");
    ShowDialog();
    auto* author = Find<QLabel>("AuthorLabel");
    EXPECT_EQ(author->text(), Settings.Author);
    EXPECT_EQ(author->textFormat(), Qt::PlainText);
    EXPECT_EQ(Find<QLabel>("WebsiteLabel")->text(), "www.example.org");
}

TEST_F(DialogTest, LoadsOptionsFromSettings) {
    // The two radio pairs invert the flags: StetchImage true checks StretchRadio, and RandomImage
    // false checks NormalizeRadio.
    Settings.StetchImage = true;
    Settings.RandomImage = false;
    Settings.BackgroundColor = 0x0000FF; // Red
    ShowDialog();
    EXPECT_TRUE(Find<QRadioButton>("StretchRadio")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("OriginalRadio")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("NormalizeRadio")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("RandomizeRadio")->isChecked());
    // The colour is stored with red in the low byte, so 0x0000FF is full red.
    EXPECT_EQ(Find<TFlatColorComboBox>("BackcolorCb")->currentText(), "Red");
    // The dialog is expected to open on its first page.
    EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentIndex(), 0);
}

TEST_F(DialogTest, HiddenChecksAndWhatOKStores) {
    struct Case {
        // The expected columns follow one rule: the music box is checked only when there is a list
        // entry and PlayMusic is set, and OK stores that check even when the box is hidden.
        bool Music; // MusicList has an entry
        bool PlayMusic;
        TCaptionPosition Position;
        bool ForceHide;
        // CaptionShown is false only for cpNone; when shown the box is checked as the opposite of
        // ForceHide, and OK stores ForceHide as its opposite, so a hidden, unchecked caption box
        // stores true.
        bool MusicShown, MusicChecked, CaptionShown, CaptionChecked;
        bool StoredPlayMusic, StoredForceHide;
    };
    const Case cases[] = {
        {false, true, cpNone, false, false, false, false, false, false, true},
        {true, true, cpBelowPicture, false, true, true, true, true, true, false},
        {true, false, cpAtXY, true, true, false, true, false, false, true},
        {false, false, cpWindowTop, false, false, false, true, true, false, false},
        {true, true, cpNone, true, true, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        Settings = TSaverSetting{};
        if (c.Music) Settings.MusicList = {Dir.filePath(QStringLiteral("a.mp3"))};
        Settings.PlayMusic = c.PlayMusic;
        Settings.Position = c.Position;
        Settings.ForceHide = c.ForceHide;
        ShowDialog();
        // Identifies the row in failure messages, since several rows share their expected values.
        const std::string which = "case music=" + std::to_string(c.Music) +
                                  " position=" + std::to_string(int(c.Position));
        EXPECT_EQ(Check("PlayMusicCheck")->isVisible(), c.MusicShown) << which;
        EXPECT_EQ(Check("PlayMusicCheck")->isChecked(), c.MusicChecked) << which;
        EXPECT_EQ(Check("CaptionCheck")->isVisible(), c.CaptionShown) << which;
        EXPECT_EQ(Check("CaptionCheck")->isChecked(), c.CaptionChecked) << which;
        ClickOK();
        EXPECT_FALSE(Form->isVisible()) << which;
        EXPECT_EQ(Settings.PlayMusic, c.StoredPlayMusic) << which;
        EXPECT_EQ(Settings.ForceHide, c.StoredForceHide) << which;
    }
}

TEST_F(DialogTest, SpinEditsBringValuesIntoRange) {
    struct Case {
        int Interval, Speed;
        const char* ShownInterval;
        const char* ShownSpeed;
        int StoredInterval, StoredSpeed;
    };
    // The rows give the ranges: an interval of 1 to 1000 and a speed of 1 to 5, so 0 shows 1, 5000
    // shows 1000, 9 shows 5, and negative values show 1.
    const Case cases[] = {
        {0, 9, "1", "5", 1, 5},    {5000, 0, "1000", "1", 1000, 1}, {-3, -1, "1", "1", 1, 1},
        {17, 2, "17", "2", 17, 2}, {1000, 5, "1000", "5", 1000, 5},
    };
    for (const Case& c : cases) {
        Settings = TSaverSetting{};
        Settings.ImageInterval = c.Interval;
        Settings.EffectSpeed = c.Speed;
        ShowDialog();
        EXPECT_EQ(Find<TFlatSpinEditInteger>("IntervalEdit")->text(), c.ShownInterval);
        EXPECT_EQ(Find<TFlatSpinEditInteger>("SpeedEdit")->text(), c.ShownSpeed);
        // The clamped value, not the loaded one, is what OK stores.
        ClickOK();
        EXPECT_EQ(Settings.ImageInterval, c.StoredInterval) << c.Interval;
        EXPECT_EQ(Settings.EffectSpeed, c.StoredSpeed) << c.Speed;
    }
}

TEST_F(DialogTest, TypedSpinValuesAreCheckedAndBroughtIntoRange) {
    struct Case {
        const char* Typed;
        const char* ShownWhileTyping; // letters never get in
        const char* ShownAfterFocusLeaves;
        int Stored;
    };
    const Case cases[] = {
        {"5000", "5000", "1000", 1000}, {"abc", "", "1", 1}, {"0", "0", "1", 1},
        {"12x3", "123", "123", 123},    {"-", "-", "1", 1},  {"+8", "+8", "8", 8},
    };
    for (const Case& c : cases) {
        Settings = TSaverSetting{};
        ShowDialog();
        auto* edit = Find<TFlatSpinEditInteger>("IntervalEdit");
        edit->setFocus();
        edit->selectAll();
        // Delete removes the selected text, so the typed characters start from an empty edit.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
        EXPECT_EQ(edit->text(), c.ShownWhileTyping) << c.Typed;
        // Value() is read while the focus is still in the edit, which is the state OK sees when it
        // is pressed straight after typing.
        EXPECT_EQ(edit->Value(), c.Stored) << "OK reads the text even before the focus leaves";
        Find<QWidget>("SpeedEdit")->setFocus();
        // Processing events lets the focus-out handling run before the shown text is checked.
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), c.ShownAfterFocusLeaves) << c.Typed;
        ClickOK();
        EXPECT_EQ(Settings.ImageInterval, c.Stored) << c.Typed;
    }
}

// Types each character as a key press with that text (QTest's key clicks take only ASCII).
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Key_unknown with the character as its text makes the edit insert the text itself, so
        // digits outside ASCII reach it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers synchronously, so the text is in the edit as soon as this loop
        // finishes.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The spin edits under locales that write numbers in other digits or group them: OK without a
// change stores what they show, and digits typed in the locale's own script are read too.
TEST_F(DialogTest, SpinEditsKeepTheirValuesInEveryLocale) {
    struct Case {
        const char* Locale;
        int Interval, Speed;
    };
    // The locales cover other digit scripts and digit grouping, for example 1000 written with a
    // group separator, while "C" is the plain baseline.
    const Case cases[] = {
        {"ar_EG", 7, 2}, {"fa_IR", 250, 3}, {"de_DE", 1000, 5}, {"hi_IN", 999, 1}, {"C", 7, 2},
    };
    // The default locale is saved here and restored after the loop, so later tests are not run
    // under the last row's locale.
    const QLocale before;
    for (const Case& c : cases) {
        const QLocale locale(QString::fromLatin1(c.Locale));
        QLocale::setDefault(locale);
        Settings = TSaverSetting{};
        Settings.ImageInterval = c.Interval;
        Settings.EffectSpeed = c.Speed;
        ShowDialog();
        auto* interval = Find<TFlatSpinEditInteger>("IntervalEdit");
        auto* speed = Find<TFlatSpinEditInteger>("SpeedEdit");
        // The speed edit must show the number as the locale writes it, not in ASCII digits.
        EXPECT_EQ(speed->text(), locale.toString(c.Speed)) << c.Locale;
        ClickOK();
        EXPECT_EQ(Settings.ImageInterval, c.Interval) << c.Locale;
        EXPECT_EQ(Settings.EffectSpeed, c.Speed) << c.Locale;

        // Typed in the locale's digits, the value survives the focus leaving and OK.
        ShowDialog();
        interval = Find<TFlatSpinEditInteger>("IntervalEdit");
        interval->setFocus();
        interval->selectAll();
        QTest::keyClick(interval, Qt::Key_Delete);
        // 42 is typed in the locale's own digits, which the edit must read back as 42 both before
        // and after the focus leaves.
        TypeText(interval, locale.toString(42));
        EXPECT_EQ(interval->Value(), 42) << c.Locale;
        Find<QWidget>("SpeedEdit")->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(interval->text(), locale.toString(42)) << c.Locale;
        ClickOK();
        EXPECT_EQ(Settings.ImageInterval, 42) << c.Locale;
    }
    QLocale::setDefault(before);
}

TEST_F(DialogTest, EnterWithATypedValueStoresItInRange) {
    ShowDialog();
    auto* edit = Find<TFlatSpinEditInteger>("IntervalEdit");
    edit->setFocus();
    edit->selectAll();
    // The typed text replaces the selection; 2500 is out of range, so Enter, taken by the default
    // OK button, stores the clamped 1000.
    QTest::keyClicks(edit, QStringLiteral("2500"));
    QTest::keyClick(edit, Qt::Key_Return); // the default button takes Enter
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Settings.ImageInterval, 1000);
}

TEST_F(DialogTest, ExitChecksStayConsistent) {
    // Each row starts from the settings, clicks the named boxes in order and checks the result.
    struct Case {
        // The settings loaded before the clicks; the expected columns are the state after them.
        bool Move, Press, Keyboard, Cursor; // settings
        std::vector<const char*> Clicks;
        bool AlertShown;
        bool MouseEnabled;
        bool MoveChecked, PressChecked;
    };
    // From the rows, the alert is shown exactly when KeyboardCheck is unchecked and either
    // ShowCursorCheck is checked or both mouse boxes are unchecked; ShowCursorCheck greys the
    // mouse boxes but leaves their checks as they were.
    const Case cases[] = {
        {false, true, true, false, {}, false, true, false, true},
        // Checking ShowCursorCheck greys the mouse boxes without clearing them...
        {true, true, true, false, {"ShowCursorCheck"}, false, false, true, true},
        // ...and shows the alert when KeyboardCheck is unchecked.
        {true, true, false, false, {"ShowCursorCheck"}, true, false, true, true},
        {true, true, true, false, {"ShowCursorCheck", "KeyboardCheck"}, true, false, true, true},
        // All four unchecked: the alert; checking only KeyboardCheck hides it.
        {false, false, false, false, {}, true, true, false, false},
        {false, false, false, false, {"KeyboardCheck"}, false, true, false, false},
        {false, false, false, false, {"MouseMoveCheck"}, false, true, true, false},
        {false, true, false, false, {"MousePressCheck"}, true, true, false, false},
        {true, false, false, true, {"ShowCursorCheck"}, false, true, true, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Settings = TSaverSetting{};
        Settings.MouseMove = c.Move;
        Settings.MousePress = c.Press;
        Settings.KeyboardPress = c.Keyboard;
        Settings.ShowCursor = c.Cursor;
        ShowDialog();
        // The alert and the exit boxes are on the second page; a hidden page would make isVisible
        // false whatever the rule says.
        Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        for (const char* name : c.Clicks) ClickCheck(name);
        EXPECT_EQ(Find<QLabel>("AlertLabel")->isVisible(), c.AlertShown) << "row " << i;
        EXPECT_EQ(Check("MouseMoveCheck")->isEnabled(), c.MouseEnabled) << "row " << i;
        EXPECT_EQ(Check("MousePressCheck")->isEnabled(), c.MouseEnabled) << "row " << i;
        EXPECT_EQ(Check("MouseMoveCheck")->isChecked(), c.MoveChecked) << "row " << i;
        EXPECT_EQ(Check("MousePressCheck")->isChecked(), c.PressChecked) << "row " << i;
        ClickOK();
        EXPECT_EQ(Settings.MouseMove, c.MoveChecked) << "row " << i;
        EXPECT_EQ(Settings.MousePress, c.PressChecked) << "row " << i;
        // The keyboard and cursor values are compared with the boxes' final states, since the
        // clicks may have changed them.
        EXPECT_EQ(Settings.KeyboardPress, Check("KeyboardCheck")->isChecked()) << "row " << i;
        EXPECT_EQ(Settings.ShowCursor, Check("ShowCursorCheck")->isChecked()) << "row " << i;
    }
}

TEST_F(DialogTest, NoUserSettingLeavesOnlyTheReadme) {
    struct Case {
        bool NoUserSetting;
        const char* Readme; // nullptr: no readme.txt
        QStringList Tabs;
        int Current;
    };
    // With NoUserSetting only the Readme page stays, and it is shown only when readme.txt has
    // text; the current index stays 2 because it counts the hidden pages too.
    const Case cases[] = {
        {false, nullptr, {"Options", "Exit Conditions", "Readme"}, 0},
        {false, "Read me", {"Options", "Exit Conditions", "Readme"}, 0},
        {true, "Read me", {"Readme"}, 2},
        {true, nullptr, {}, 2},
        {true, "", {}, 2}, // an empty read-me is no text either
    };
    for (const Case& c : cases) {
        // The read-me is removed before each row, so a row without one does not see the file from
        // the row before.
        QFile::remove(BuilderPath() + "readme.txt");
        if (c.Readme) WriteFile(BuilderPath() + "readme.txt", c.Readme);
        Settings = TSaverSetting{};
        Settings.NoUserSetting = c.NoUserSetting;
        ShowDialog();
        const std::string which = std::to_string(c.NoUserSetting) + (c.Readme ? c.Readme : "-");
        EXPECT_EQ(VisibleTabs(), c.Tabs) << which;
        EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentIndex(), c.Current) << which;
        // Without a read-me file the memo is expected to stay empty.
        EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(), c.Readme ? c.Readme : "") << which;
    }
}

// The named control that has the keyboard focus (a spin edit's focus is in its line edit).
QString FocusedControl();

// With "NoUserSetting" the user sees the read-me and nothing else: no key of the page control
// or the focus chain leads to another page, and OK stores nothing the user could not see.
TEST_F(DialogTest, NoUserSettingKeepsTheOtherPagesOutOfReach) {
    struct Key {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
    };
    const Key keys[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+PgDown", Qt::Key_PageDown, Qt::ControlModifier},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier},
        {"Right", Qt::Key_Right, Qt::NoModifier},
        {"Left", Qt::Key_Left, Qt::NoModifier},
        {"Home", Qt::Key_Home, Qt::NoModifier},
        {"Tab", Qt::Key_Tab, Qt::NoModifier},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
    };
    // The only controls a user may focus while the other pages are out of reach.
    const QStringList reachable = {"PageControl1", "Memo1", "_BtnOK", "Button1"};
    // Both a read-me with text and an empty one, which leaves no visible page at all.
    for (const char* readme : {"Read me", ""}) {
        WriteFile(BuilderPath() + "readme.txt", readme);
        Settings = TSaverSetting{};
        Settings.NoUserSetting = true;
        // Each of these values would change if OK read them back from the hidden controls, so
        // unchanged values after OK prove it did not.
        Settings.ImageInterval = 5000; // shown as 1000 on the hidden page
        Settings.PlayMusic = true;     // the hidden music box is unchecked (no music list)
        Settings.ForceHide = false;    // the hidden caption box is unchecked (no position)
        Settings.StetchImage = true;
        ShowDialog();
        auto* pages = Find<QTabWidget>("PageControl1");
        for (const Key& key : keys) {
            // From every widget that can have the focus, each key pressed ten times.
            for (const QString& start : reachable) {
                // Find takes a C string, so the name is converted to Latin-1 first.
                Find<QWidget>(start.toLatin1().constData())->setFocus(Qt::TabFocusReason);
                for (int i = 0; i < 10; ++i) {
                    QTest::keyClick(QApplication::focusWidget(), key.Key, key.Modifiers);
                    // After every press of every key the page control must still be on the read-me
                    // page.
                    EXPECT_EQ(pages->currentIndex(), 2)
                        << key.Name << " from " << start.toStdString();
                    EXPECT_TRUE(reachable.contains(FocusedControl()))
                        << key.Name << " from " << start.toStdString() << " reached "
                        << FocusedControl().toStdString();
                }
            }
        }
        // Nothing on the other pages takes input, even when shown by the program.
        for (const char* name : {"IntervalEdit", "StretchRadio", "KeyboardCheck", "BackcolorCb"})
            EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
        // OK must close the dialog even though its other pages were never usable.
        ClickOK();
        ASSERT_FALSE(Form->isVisible());
        EXPECT_EQ(Settings.ImageInterval, 5000);
        EXPECT_TRUE(Settings.PlayMusic);
        EXPECT_FALSE(Settings.ForceHide);
        EXPECT_TRUE(Settings.StetchImage);
        // The file must hold the loaded 5000, not the 1000 the hidden edit shows.
        EXPECT_TRUE(ReadFile(SettingsPath()).contains("ImageInterval=5000\r\n"))
            << "OK writes the settings as they were";

        // Without the flag every page is usable again in the same form.
        Settings.NoUserSetting = false;
        Form->show();
        EXPECT_TRUE(Find<QWidget>("IntervalEdit")->isEnabled());
        // Ctrl+Tab must now reach the second page again.
        QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), 1);
    }
}

TEST_F(DialogTest, HidePellaxTextHidesThePoweredByLine) {
    // Both values are tested, because both labels must follow the flag each time the dialog is
    // shown.
    for (const bool hide : {false, true}) {
        Settings = TSaverSetting{};
        Settings.HidePellaxText = hide;
        ShowDialog();
        EXPECT_EQ(Find<QLabel>("_TextPellax")->isVisible(), !hide);
        EXPECT_EQ(Find<QLabel>("_TextWebsite")->isVisible(), !hide);
    }
}

TEST_F(DialogTest, WebsiteClickOpensOnlyWebAddresses) {
    struct Case {
        const char* Website;
        const char* Opened; // nullptr: nothing opened
    };
    // A bare www address gets an http scheme, a space and a bar are percent-encoded, mailto links
    // pass, while a path, a file URL and an empty value open nothing.
    const Case cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"https://example.org/me", "https://example.org/me"},
        {"mailto:me@example.org", "mailto:me@example.org"},
        {"http://www.example.com/my page.html", "http://www.example.com/my%20page.html"},
        {"www.example.com/a|b", "http://www.example.com/a%7Cb"},
        {"/usr/bin/xcalc", nullptr},
        {"file:///etc/passwd", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        Settings = TSaverSetting{};
        Settings.Website = QString::fromLatin1(c.Website);
        // Opened collects the URLs the dialog asked to open, so it is cleared before each row.
        Opened.clear();
        ShowDialog();
        auto* label = Find<QLabel>("WebsiteLabel");
        // The click at (1, 1) lands inside the label's own area.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(1, 1));
        if (c.Opened)
            EXPECT_EQ(Opened, QList<QUrl>{QUrl::fromEncoded(c.Opened, QUrl::StrictMode)})
                << c.Website;
        else
            EXPECT_TRUE(Opened.isEmpty()) << c.Website;
    }
    // The building tool's address is disabled and takes no clicks.
    Opened.clear();
    auto* builder = Find<QLabel>("_TextWebsite");
    QTest::mouseClick(builder, Qt::LeftButton, {}, QPoint(1, 1));
    // The click handler is also called directly, so nothing opens even when the disabled state is
    // bypassed.
    Form->_TextWebsiteClick(builder);
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(DialogTest, ColourDropDownKeepsAnyColour) {
    struct Case {
        TColor Stored;
        const char* Shown;
    };
    const Case cases[] = {
        {0x000000, "Black"},   {0xFF0000, "Blue"},      {0x00FFFF, "Yellow"},
        {0x123456, "#563412"}, {0x8000000F, "#0f0000"}, // a Windows system colour
    };
    for (const Case& c : cases) {
        Settings = TSaverSetting{};
        Settings.BackgroundColor = c.Stored;
        ShowDialog();
        auto* combo = Find<TFlatColorComboBox>("BackcolorCb");
        EXPECT_EQ(combo->currentText(), c.Shown);
        // The list has 16 named colours and a last Custom entry; a colour with no name adds one
        // more entry, giving 18.
        EXPECT_EQ(combo->count(), QString(c.Shown).startsWith('#') ? 18 : 17);
        EXPECT_EQ(combo->itemText(combo->count() - 1), "Custom");
        ClickOK();
        // OK stores the loaded value unchanged, including its high byte, rather than rebuilding it
        // from the colour that is shown.
        EXPECT_EQ(Settings.BackgroundColor, c.Stored) << c.Shown;
    }
}

TEST_F(DialogTest, CustomEntryAsksForAColour) {
    struct Case {
        std::optional<QColor> Picked; // nothing: the user cancels
        TColor Stored;
        const char* Shown;
    };
    const Case cases[] = {
        {QColor(0x10, 0x20, 0x30), 0x302010, "#102030"},
        {QColor(255, 0, 0), 0x0000FF, "Red"},
        {std::nullopt, 0x008000, "Green"},
    };
    for (const Case& c : cases) {
        Settings = TSaverSetting{};
        Settings.BackgroundColor = 0x008000; // Green
        ShowDialog();
        auto* combo = Find<TFlatColorComboBox>("BackcolorCb");
        QColor asked;
        // The picker function stands in for the colour dialog; it records the colour it was
        // started with and returns the row's choice, or nothing to cancel.
        combo->SetColorPicker([&](const QColor& initial, QWidget*) {
            asked = initial;
            return c.Picked;
        });
        // Choose "Custom" from the list with the keyboard.
        combo->setFocus();
        // End selects the last entry, Custom, which calls the picker straight away.
        QTest::keyClick(combo, Qt::Key_End);
        EXPECT_EQ(asked, QColor(0, 0x80, 0)) << "the picker starts at the current colour";
        EXPECT_EQ(combo->currentText(), c.Shown);
        ClickOK();
        EXPECT_EQ(Settings.BackgroundColor, c.Stored) << c.Shown;
    }
}

TEST_F(DialogTest, CancelAndTitleBarCloseWithoutStoring) {
    // Cancel and a title-bar close are run through the same checks.
    const std::pair<const char*, std::function<void(TDistributeConfigForm&)>> closers[] = {
        {"Cancel",
         [](TDistributeConfigForm& form) {
             auto* cancel = form.findChild<QPushButton*>("Button1");
             QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
         }},
        {"title bar", [](TDistributeConfigForm& form) { form.close(); }},
    };
    for (const auto& [name, closeIt] : closers) {
        Settings = TSaverSetting{};
        Settings.ImageInterval = 7;
        ShowDialog();
        // Changes that would show up in Settings if either way of closing stored anything.
        Find<TFlatSpinEditInteger>("IntervalEdit")->setValue(9);
        Find<QRadioButton>("StretchRadio")->setChecked(true);
        closeIt(*Form);
        EXPECT_FALSE(Form->isVisible()) << name;
        EXPECT_EQ(Settings.ImageInterval, 7) << name;
        EXPECT_FALSE(Settings.StetchImage) << name;
        // Closing without OK must not create the settings file at all.
        EXPECT_FALSE(QFile::exists(SettingsPath())) << name;
    }
}

TEST_F(DialogTest, EscapeDoesNotCloseTheDialog) {
    ShowDialog();
    // Escape goes to the form itself; the dialog is expected to ignore it and stay open.
    QTest::keyClick(Form.get(), Qt::Key_Escape);
    EXPECT_TRUE(Form->isVisible());
}

namespace {

// A settings file as the building tool leaves it, with everything a careless writer could
// lose: comments, unknown keys, the "Transitions" and media sections, Windows line ends and
// Windows-1252 text.
QByteArray BuilderFile() {
    // The raw strings are joined with plain literals so that single non-ASCII bytes sit in the
    // text as the code page wrote them, not as UTF-8.
    QByteArray text = R"(; made by the building tool
[Set]
StetchImage=0
RandomImage=1
AllowReverseTransition=1
ClearOldImage=0
PlayMusic=0
RandomMusic=1
LoopMusic=0
ImageInterval=7
BackgroundColor=255
EffectSpeed=2
PicturePath=C:\Pics
MusicPath=C:\Music
Author=Ren)"
                      "\xe9"
                      R"(e
Website=www.example.org
UnknownKey=keep me
MouseMove=0
MousePress=1
KeyboardPress=1
ShowCursor=0
ScrName=Summer )"
                      "\x80"
                      R"( Show
nagText=Thanks$$for watching
NoUserSetting=0

[Caption]
ForceHide=0
Position=1
X=10
Y=20
; caption comment
FontName=Arial
[Transitions]
300=0
[Pictures]
a.jpg=1
[Music]
a.mp3=1
)";
    // The raw string has LF line ends; each one becomes CRLF, as the building tool writes them.
    return text.replace("\n", "\r\n");
}

// Replaces one whole line of a CRLF settings text; the line must be there exactly once.
void ReplaceLine(QByteArray& text, const QByteArray& from, const QByteArray& to) {
    // The line end is added so only a whole line matches, and "ImageInterval=7" cannot match
    // "ImageInterval=70".
    const QByteArray line = from + "\r\n";
    // A missing or repeated line fails the test here, so the expected text is built only from
    // unambiguous replacements.
    ASSERT_EQ(text.count(line), 1) << from.toStdString();
    text.replace(line, to + "\r\n");
}

} // namespace

TEST_F(DialogTest, OKWritesTheChangedValuesAndKeepsTheRest) {
    // The picture and music files are created in Dir so that loading fills the music list, which
    // the assertion below relies on.
    WriteFile(Dir.filePath(QStringLiteral("a.jpg")), "picture");
    WriteFile(Dir.filePath(QStringLiteral("a.mp3")), "music");
    const QByteArray before = BuilderFile();
    LoadSettingsFile(before);
    ASSERT_EQ(Settings.MusicList.size(), 1);
    ShowDialog();
    // The title must come through from the code page bytes to the expected text.
    EXPECT_EQ(Find<QLabel>("title_label")->text(), QStringLiteral("Summer \u20ac Show"));

    auto* interval = Find<TFlatSpinEditInteger>("IntervalEdit");
    interval->setFocus();
    interval->selectAll();
    // 4000 is above the range, so the file gets ImageInterval=1000.
    QTest::keyClicks(interval, QStringLiteral("4000"));
    // The clicks at (6, 8) fall on the radio buttons' indicators; Stretch sets StetchImage=1 and
    // Normalize sets RandomImage=0.
    QTest::mouseClick(Find<QRadioButton>("StretchRadio"), Qt::LeftButton, {}, QPoint(6, 8));
    QTest::mouseClick(Find<QRadioButton>("NormalizeRadio"), Qt::LeftButton, {}, QPoint(6, 8));
    ClickCheck("PlayMusicCheck");
    ClickCheck("CaptionCheck"); // checked (ForceHide=0): unchecking hides the caption
    Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
    ClickCheck("MouseMoveCheck");
    ClickCheck("ShowCursorCheck");
    ClickOK();
    ASSERT_FALSE(Form->isVisible());

    // Every other written key goes to the end of its section, in the write order.
    QByteArray expected = before;
    ReplaceLine(expected, "StetchImage=0", "StetchImage=1");
    ReplaceLine(expected, "RandomImage=1", "RandomImage=0");
    ReplaceLine(expected, "PlayMusic=0", "PlayMusic=1");
    ReplaceLine(expected, "ImageInterval=7", "ImageInterval=1000");
    ReplaceLine(expected, "MouseMove=0", "MouseMove=1");
    ReplaceLine(expected, "ShowCursor=0", "ShowCursor=1");
    ReplaceLine(expected, "ForceHide=0", "ForceHide=1");
    // Keys the dialog writes but the file lacked are appended after NoUserSetting, the last
    // existing [Set] key, in this order.
    ReplaceLine(expected, "NoUserSetting=0",
                "NoUserSetting=0\r\n"
                "FlashRandom=0\r\nFlashMute=0\r\nFlashSize=0\r\nFlashQuality=1\r\n"
                "FlashColor=0\r\nFlashStopTime=10\r\nFlashDownloadTime=20\r\n"
                "VideoRandom=0\r\nVideoMute=0\r\nVideoSize=0\r\nVideoDownloadTime=20\r\n"
                "VideoShowStatus=1\r\nVideoPreview=0\r\nFlashPreview=1\r\n"
                "WebRandom=1\r\nWebImage=1\r\nWebSound=1\r\nWebVideo=1\r\nWebScript=1\r\n"
                "WebActiveX=1\r\nWebOffline=0\r\nWebHideScrollBar=1\r\nWebFlatBorder=1\r\n"
                "WebStopPopup=1\r\nWebInterval=10\r\nWebShowStatus=1\r\nRandomPosition=0\r\n"
                "BuildName=\r\nBuildAuthor=\r\nBuildWebsite=http://\r\nIconFile=\r\n"
                "ImageEncrypt=0\r\nHidePellaxText=0\r\nBuild_NotCreateIcons=0\r\n"
                "Build_DisableSetupPrompt=0\r\nBuild_AddPassword=0\r\nBuild_AddNagWindow=0");
    // The same holds for [Caption]: its missing keys follow FontName, while comments, unknown keys
    // and the later sections stay as they were.
    ReplaceLine(expected, "FontName=Arial",
                "FontName=Arial\r\n"
                "IncludeFilename=1\r\nFilepath=0\r\nFileExt=0\r\nIncludeAdditionalText=1\r\n"
                "AddtionalText=\r\nFontSize=9\r\nFontColor=16777215\r\nFontBold=0\r\n"
                "FontItalic=0\r\nFontUnderline=0\r\nFontStrikeout=0");
    // The whole file is compared as bytes, so a lost comment, a changed line end or re-encoded
    // text fails.
    EXPECT_EQ(ReadFile(SettingsPath()).toStdString(), expected.toStdString());
}

// Clicks OK and returns the text of the modal message box it shows (dismissing it), or an
// empty text when none appears.
QString ClickOKAndReadMessage(QPushButton* ok) {
    QString shown;
    // The timer is set before the click because, if OK opens a modal box, the click does not
    // return until the box closes; the zero timer fires inside the box's own event loop, reads its
    // text and closes it.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    // If no modal box was active when the timer fired, the text stays empty.
    return shown;
}

TEST_F(DialogTest, WriteErrorIsShownAndTheDialogStays) {
    LoadSettingsFile(BuilderFile());
    ShowDialog();
    // The settings file has become a folder: no key can be written.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    // A folder at the settings path makes every write of the file fail.
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    const QString shown = ClickOKAndReadMessage(Find<QPushButton>("_BtnOK"));
    EXPECT_EQ(shown, QStringLiteral("Unable to write to ") + SettingsPath());
    EXPECT_TRUE(Form->isVisible()) << "the dialog stays open";
    // The failed write must not remove or replace the folder.
    EXPECT_TRUE(QFileInfo(SettingsPath()).isDir());
    auto* cancel = Find<QPushButton>("Button1");
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    EXPECT_FALSE(Form->isVisible());
}

// A write that fails half-way (a full disk, a quota) must leave the old file whole. Running
// as root, a read-only file would still be written, so the test caps the size of files this
// process may write below the settings file's size: every rewrite of it fails part-way.
TEST_F(DialogTest, WriteFailurePartWayLosesNothing) {
    const QByteArray before = BuilderFile();
    LoadSettingsFile(before);
    ShowDialog();
    Find<TFlatSpinEditInteger>("IntervalEdit")->setValue(20);

    // The old limit is read first so that it can be restored right after the click.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write beyond the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old;
    // Half the file's size lets a rewrite start but never finish.
    capped.rlim_cur = rlim_t(before.size() / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const QString shown = ClickOKAndReadMessage(Find<QPushButton>("_BtnOK"));
    // The limit and the signal handler are restored before any assertion, so a failure here cannot
    // leave the process capped.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(shown, QStringLiteral("Unable to write to ") + SettingsPath());
    EXPECT_TRUE(Form->isVisible()) << "the dialog stays open";
    // The file must still hold every byte it had before OK was pressed.
    EXPECT_EQ(ReadFile(SettingsPath()).toStdString(), before.toStdString())
        << "nothing in the file may be lost";

    // Cancel then closes without further writes.
    auto* cancel = Find<QPushButton>("Button1");
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    EXPECT_FALSE(Form->isVisible());
    // Cancel after the failure must not write anything either.
    EXPECT_EQ(ReadFile(SettingsPath()).toStdString(), before.toStdString());
}
