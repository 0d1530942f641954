#include "dialog/ImageConfigFormP.h"

#include "dialog/ConfigRules.h"
#include "dialog/FlatControls.h"
#include "dialog/TextFit.h"
#include "settings/Readme.h"
#include "settings/SaverSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

enum class TKind {
    Shape,
    Label,
    LinkLabel,
    PageControl,
    Page,
    GroupBox,
    Radio,
    Check,
    ColorCombo,
    SpinEdit,
    Memo,
    Button
};

// One control of the form: its object name, kind, parent (empty for the form itself), bounds
// inside the parent in pixels and design caption. A width of 0 sizes a label to its text; a
// page is placed by its page control and the memo fills its page.
struct TControlRow {
    const char* Name;
    TKind Kind;
    const char* Parent;
    int Left, Top, Width, Height;
    const char* Caption;
};

// Parents come before their children; later rows lie above earlier ones.
constexpr TControlRow kControls[] = {
    {"Shape1", TKind::Shape, "", 8, 9, 396, 62, ""},
    {"title_label", TKind::Label, "", 18, 10, 228, 26, ""},
    {"Label2", TKind::Label, "", 30, 37, 37, 13, "Author: "},
    {"AuthorLabel", TKind::Label, "", 73, 37, 57, 13, ""},
    {"Label1", TKind::Label, "", 22, 52, 42, 13, "Website:"},
    {"WebsiteLabel", TKind::LinkLabel, "", 74, 52, 106, 13, ""},
    {"PageControl1", TKind::PageControl, "", 8, 79, 397, 201, ""},
    {"OptionsPage", TKind::Page, "PageControl1", 0, 0, 0, 0, "Options"},
    {"ExitPage", TKind::Page, "PageControl1", 0, 0, 0, 0, "Exit Conditions"},
    {"ReadmePage", TKind::Page, "PageControl1", 0, 0, 0, 0, "Readme"},
    {"FlatGroupBox5", TKind::GroupBox, "OptionsPage", 10, 15, 191, 102, "Transition Setting"},
    {"Label5", TKind::Label, "FlatGroupBox5", 10, 23, 0, 0, "Background Color: "},
    {"BackcolorCb", TKind::ColorCombo, "FlatGroupBox5", 112, 19, 69, 22, ""},
    {"Label6", TKind::Label, "FlatGroupBox5", 10, 50, 0, 0, "Image Interval (secs):"},
    {"IntervalEdit", TKind::SpinEdit, "FlatGroupBox5", 124, 46, 57, 20, ""},
    {"Label7", TKind::Label, "FlatGroupBox5", 10, 75, 0, 0, "Effect Speed:"},
    {"SpeedEdit", TKind::SpinEdit, "FlatGroupBox5", 124, 72, 57, 20, ""},
    {"FlatGroupBox1", TKind::GroupBox, "OptionsPage", 212, 15, 167, 50, "Image Size"},
    {"OriginalRadio", TKind::Radio, "FlatGroupBox1", 8, 24, 81, 17, "Original Size"},
    {"StretchRadio", TKind::Radio, "FlatGroupBox1", 92, 24, 65, 17, "Stretch"},
    {"FlatGroupBox2", TKind::GroupBox, "OptionsPage", 212, 71, 167, 46, "Image Sequence"},
    {"NormalizeRadio", TKind::Radio, "FlatGroupBox2", 8, 20, 93, 17, "Normalize"},
    {"RandomizeRadio", TKind::Radio, "FlatGroupBox2", 92, 20, 65, 17, "Shuffle"},
    {"PlayMusicCheck", TKind::Check, "OptionsPage", 20, 126, 141, 17, "Play background music"},
    {"CaptionCheck", TKind::Check, "OptionsPage", 20, 146, 141, 17, "Show Image Caption"},
    {"FlatGroupBox6", TKind::GroupBox, "ExitPage", 18, 11, 255, 96, "Saver Exit Conditions"},
    {"MouseMoveCheck", TKind::Check, "FlatGroupBox6", 20, 21, 181, 17, "Mouse Move Event"},
    {"MousePressCheck", TKind::Check, "FlatGroupBox6", 20, 45, 173, 17, "Mouse Button Press"},
    {"KeyboardCheck", TKind::Check, "FlatGroupBox6", 20, 69, 173, 17, "Keyboard Button Press"},
    {"ShowCursorCheck", TKind::Check, "ExitPage", 30, 115, 257, 17,
     "Show mouse cursor && Ignore mouse events"},
    {"AlertLabel", TKind::Label, "ExitPage", 283, 16, 94, 133,
     "Alert: Screensaver will never exit if you didn't select any Exit Condition."},
    {"Memo1", TKind::Memo, "ReadmePage", 0, 0, 0, 0, ""},
    {"_TextPellax", TKind::Label, "", 18, 294, 146, 13, "- Powered by                           -"},
    {"_TextWebsite", TKind::LinkLabel, "", 83, 294, 75, 13, TDistributeConfigForm::kBuilderWebsite},
    {"_BtnOK", TKind::Button, "", 244, 289, 73, 25, "&OK"},
    {"Button1", TKind::Button, "", 328, 289, 73, 25, "&Cancel"},
};

// Tab order of the whole form: the page control, the controls of each page in page order
// (Qt skips those of hidden pages), then the two buttons.
constexpr const char* kTabOrder[] = {
    "PageControl1",   "OriginalRadio",   "StretchRadio",   "BackcolorCb",     "IntervalEdit",
    "SpeedEdit",      "NormalizeRadio",  "RandomizeRadio", "PlayMusicCheck",  "CaptionCheck",
    "MouseMoveCheck", "MousePressCheck", "KeyboardCheck",  "ShowCursorCheck", "Memo1",
    "_BtnOK",         "Button1"};

constexpr int kOptionsPage = 0;
// Design pixel sizes: the form's font ("MS Sans Serif" 8 points at 96 dpi) and the addresses.
constexpr int kFormPixels = 11;
constexpr int kLinkPixels = 12;
constexpr int kReadmePage = 2;

QWidget* NewControl(TKind kind, const QString& caption, QWidget* parent) {
    switch (kind) {
    case TKind::Shape:
        return new TShape(parent);
    case TKind::Label:
        return new QLabel(caption, parent);
    case TKind::LinkLabel:
        return new TClickLabel(caption, parent);
    case TKind::PageControl:
        return new QTabWidget(parent);
    case TKind::Page:
        return new QWidget();
    case TKind::GroupBox:
        return new QGroupBox(caption, parent);
    case TKind::Radio:
        return new QRadioButton(caption, parent);
    case TKind::Check:
        return new QCheckBox(caption, parent);
    case TKind::ColorCombo:
        return new TFlatColorComboBox(parent);
    case TKind::SpinEdit:
        return new TFlatSpinEditInteger(parent);
    case TKind::Memo:
        return new QPlainTextEdit(parent);
    case TKind::Button:
        return new QPushButton(caption, parent);
    }
    return nullptr;
}

// "MS Sans Serif" at 8 points on the 96-dpi screens the layout was made for: 11 pixels, so
// the fixed layout does not grow with the screen's font settings. Where the font is missing
// (Linux desktops) the nearest narrow sans-serif takes its place, so the captions fit the
// table's sizes.
QFont FormFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans Serif")});
    font.setPixelSize(kFormPixels);
    return font;
}

QFont PixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Blue, underlined, 12 pixels high, with the hand cursor: how a web address looks.
void LookLikeLink(QLabel* label) {
    QFont font = label->font();
    font.setPixelSize(kLinkPixels);
    font.setUnderline(true);
    label->setFont(font);
    // Blue while enabled; a disabled address is greyed like any disabled label.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
}

bool OpenWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// Text taken from the settings file is shown as it stands, never as rich text.
void SetPlainText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->adjustSize();
}

// The text a control shows: a doubled '&' is one '&', a single one marks the mnemonic.
QString ShownText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

QString TextOf(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return ShownText(button->text());
    if (auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
    return {};
}

// A label sized to its text may reach up to the next control on its row, less a 2-pixel gap.
int RoomToTheRight(const QWidget* label) {
    int right = label->parentWidget()->width();
    for (const QObject* o : label->parentWidget()->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(o);
        if (!sibling || sibling == label || sibling->isWindow()) continue;
        const QRect g = sibling->geometry();
        if (g.left() > label->x() && g.top() < label->geometry().bottom() &&
            g.bottom() > label->y())
            right = std::min(right, g.left());
    }
    return right - label->x() - 2;
}

// The width a control has for its text, from its style's own metrics. A control that the
// table lets overlap the next one on its row (a radio button under its neighbour) has only
// the part that stays visible.
int TextRoom(const QWidget* w, bool sizedToText) {
    const bool radio = qobject_cast<const QRadioButton*>(w);
    if (radio || qobject_cast<const QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(w);
        option.rect.setWidth(std::min(w->width(), RoomToTheRight(w)));
        // Less one pixel: a glyph may reach a little past its advance.
        return w->style()
                   ->subElementRect(radio ? QStyle::SE_RadioButtonContents
                                          : QStyle::SE_CheckBoxContents,
                                    &option, w)
                   .width() -
               1;
    }
    if (qobject_cast<const QGroupBox*>(w)) return w->width() - 2 * kGroupTitleInset - 4;
    return sizedToText ? RoomToTheRight(w) : w->contentsRect().width();
}

// The drop-down shows any of its names (and "#rrggbb") beside the colour box.
int ComboTextRoom(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = true;
    option.editable = false;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    return field.width() - combo->iconSize().width() - 4;
}

// Gives `w` the largest pixel size, up to `design`, at which `fits`; the smallest otherwise.
void SetFittingSize(QWidget* w, int design, const std::function<bool(const QFontMetrics&)>& fits) {
    QFont font = w->font();
    font.setPixelSize(FittingPixelSize(font, design, fits).value_or(kMinTextPixels));
    w->setFont(font);
}

// Qt 6.4 splits the focus chain when setTabOrder is given a widget with a focus proxy (the
// page control's tab bar, a spin edit's line edit), so the chain links the proxies.
QWidget* FocusTarget(QWidget* w) {
    while (w->focusProxy()) w = w->focusProxy();
    return w;
}

} // namespace

template <class T> T* TDistributeConfigForm::Control(const char* name) const {
    T* control = findChild<T*>(QString::fromLatin1(name));
    Q_ASSERT_X(control, "TDistributeConfigForm::Control", name);
    return control;
}

TDistributeConfigForm::TDistributeConfigForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      FFlatStyle(std::make_unique<TFlatStyle>()), FOpenUrl(OpenWithDesktop) {
    setWindowTitle(QString::fromLatin1(kDesignCaption));
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);
    setSizeGripEnabled(false);
    CreateControls();
    DecorateControls();
    SetTabOrders();
    ConnectHandlers();
    ApplyFlatLook(this, FFlatStyle.get());
    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// The controls are children of this form and go before FFlatStyle, which they use.
TDistributeConfigForm::~TDistributeConfigForm() {
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

void TDistributeConfigForm::CreateControls() {
    for (const TControlRow& row : kControls) {
        QWidget* parent = *row.Parent ? findChild<QWidget*>(QString::fromLatin1(row.Parent))
                                      : static_cast<QWidget*>(this);
        Q_ASSERT(parent);
        const QString caption = QString::fromLatin1(row.Caption);
        QWidget* control = NewControl(row.Kind, caption, parent);
        control->setObjectName(QString::fromLatin1(row.Name));
        if (row.Kind == TKind::Page) {
            static_cast<QTabWidget*>(parent)->addTab(control, caption);
        } else if (row.Kind == TKind::Memo) {
            auto* fill = new QVBoxLayout(parent);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(control);
        } else if (row.Width == 0) {
            control->move(row.Left, row.Top);
            control->adjustSize();
        } else {
            control->setGeometry(row.Left, row.Top, row.Width, row.Height);
        }
    }
    title_label = Control<QLabel>("title_label");
    AuthorLabel = Control<QLabel>("AuthorLabel");
    WebsiteLabel = Control<TClickLabel>("WebsiteLabel");
    PageControl1 = Control<QTabWidget>("PageControl1");
    BackcolorCb = Control<TFlatColorComboBox>("BackcolorCb");
    IntervalEdit = Control<TFlatSpinEditInteger>("IntervalEdit");
    SpeedEdit = Control<TFlatSpinEditInteger>("SpeedEdit");
    OriginalRadio = Control<QRadioButton>("OriginalRadio");
    StretchRadio = Control<QRadioButton>("StretchRadio");
    NormalizeRadio = Control<QRadioButton>("NormalizeRadio");
    RandomizeRadio = Control<QRadioButton>("RandomizeRadio");
    PlayMusicCheck = Control<QCheckBox>("PlayMusicCheck");
    CaptionCheck = Control<QCheckBox>("CaptionCheck");
    MouseMoveCheck = Control<QCheckBox>("MouseMoveCheck");
    MousePressCheck = Control<QCheckBox>("MousePressCheck");
    KeyboardCheck = Control<QCheckBox>("KeyboardCheck");
    ShowCursorCheck = Control<QCheckBox>("ShowCursorCheck");
    AlertLabel = Control<QLabel>("AlertLabel");
    Memo1 = Control<QPlainTextEdit>("Memo1");
    _TextPellax = Control<QLabel>("_TextPellax");
    _TextWebsite = Control<TClickLabel>("_TextWebsite");
    _BtnOK = Control<QPushButton>("_BtnOK");
    Button1 = Control<QPushButton>("Button1");
}

// The design-time settings that the control table does not carry.
void TDistributeConfigForm::DecorateControls() {
    QFont title = PixelFont(QStringLiteral("Comic Sans MS"), 19);
    // Without it, a rounded sans-serif rather than fontconfig's first pick (a monospace one).
    title.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"),
                       QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    title_label->setFont(title);
    LookLikeLink(WebsiteLabel);
    LookLikeLink(_TextWebsite);
    _TextPellax->setEnabled(false);
    _TextWebsite->setEnabled(false);

    BackcolorCb->SetColor(0); // black
    IntervalEdit->setRange(1, 1000);
    IntervalEdit->setValue(3);
    SpeedEdit->setRange(1, 5);
    SpeedEdit->setValue(4);
    OriginalRadio->setChecked(true);
    NormalizeRadio->setChecked(true);

    QFont alertFont = AlertLabel->font();
    alertFont.setBold(true);
    AlertLabel->setFont(alertFont);
    QPalette alertPalette = AlertLabel->palette();
    alertPalette.setColor(QPalette::WindowText, Qt::red);
    AlertLabel->setPalette(alertPalette);
    AlertLabel->setWordWrap(true);
    AlertLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AlertLabel->hide();

    Memo1->setReadOnly(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    Memo1->setPalette(memoPalette);

    _BtnOK->setDefault(true);
}

void TDistributeConfigForm::SetTabOrders() {
    for (size_t i = 1; i < std::size(kTabOrder); ++i)
        setTabOrder(FocusTarget(Control<QWidget>(kTabOrder[i - 1])),
                    FocusTarget(Control<QWidget>(kTabOrder[i])));
}

void TDistributeConfigForm::ConnectHandlers() {
    for (QCheckBox* check : {MouseMoveCheck, MousePressCheck, KeyboardCheck, ShowCursorCheck})
        connect(check, &QCheckBox::toggled, this, &TDistributeConfigForm::ShowCursorCheckClick);
    connect(_BtnOK, &QPushButton::clicked, this, &TDistributeConfigForm::_BtnOKClick);
    connect(Button1, &QPushButton::clicked, this, &TDistributeConfigForm::Button1Click);
    for (TClickLabel* label : {WebsiteLabel, _TextWebsite})
        connect(label, &TClickLabel::clicked, this, [this, label] { _TextWebsiteClick(label); });
}

void TDistributeConfigForm::showEvent(QShowEvent* event) {
    // Qt also sends show events when a minimized window comes back; only a real show loads.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

// Escape does nothing: only the buttons and the title bar close the dialog, each as its
// handler says.
void TDistributeConfigForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TDistributeConfigForm::FormShow() {
    PageControl1->setCurrentIndex(kOptionsPage);
    SetPlainText(AuthorLabel, Settings.Author);
    SetPlainText(WebsiteLabel, Settings.Website);
    // Built from the design caption, so showing the form twice does not repeat the title.
    setWindowTitle(QString::fromLatin1(kDesignCaption) + QStringLiteral(" - ") + Settings.ScrName);
    SetPlainText(title_label, Settings.ScrName);
    Memo1->setPlainText(ReadReadme(BuilderFolder));

    (Settings.StetchImage ? StretchRadio : OriginalRadio)->setChecked(true);
    (Settings.RandomImage ? RandomizeRadio : NormalizeRadio)->setChecked(true);
    BackcolorCb->SetColor(Settings.BackgroundColor);
    IntervalEdit->setValue(Settings.ImageInterval); // QSpinBox brings it into range
    SpeedEdit->setValue(Settings.EffectSpeed);

    PlayMusicCheck->setVisible(!Settings.MusicList.isEmpty());
    CaptionCheck->setVisible(Settings.Position != cpNone);
    // A hidden check box keeps its design state: unchecked.
    CaptionCheck->setChecked(CaptionCheck->isVisibleTo(this) && !Settings.ForceHide);
    PlayMusicCheck->setChecked(PlayMusicCheck->isVisibleTo(this) && Settings.PlayMusic);

    MouseMoveCheck->setChecked(Settings.MouseMove);
    MousePressCheck->setChecked(Settings.MousePress);
    KeyboardCheck->setChecked(Settings.KeyboardPress);
    ShowCursorCheck->setChecked(Settings.ShowCursor);
    ShowCursorCheckClick();

    _TextWebsite->setVisible(!Settings.HidePellaxText);
    _TextPellax->setVisible(!Settings.HidePellaxText);

    for (int page = 0; page < PageControl1->count(); ++page) {
        PageControl1->setTabVisible(page, true);
        PageControl1->setTabEnabled(page, true);
    }
    if (Settings.NoUserSetting) {
        // A hidden tab alone still lets Ctrl+Tab and the arrow keys select its page; a
        // disabled one (its page and controls disabled with it) is out of reach of every key,
        // click and focus chain.
        for (const int page : {0, 1}) {
            PageControl1->setTabVisible(page, false);
            PageControl1->setTabEnabled(page, false);
        }
        if (Memo1->toPlainText().isEmpty()) PageControl1->setTabVisible(kReadmePage, false);
        PageControl1->setCurrentIndex(kReadmePage);
    }
    FitTexts();
}

void TDistributeConfigForm::FitTexts() {
    for (const TControlRow& row : kControls) {
        const bool fixedCaption = *row.Caption && row.Kind != TKind::Page &&
                                  row.Kind != TKind::Button && row.Kind != TKind::LinkLabel;
        if (!fixedCaption || row.Name == std::string_view("_TextPellax")) continue;
        QWidget* w = Control<QWidget>(row.Name);
        const QString text = TextOf(w);
        if (w == AlertLabel) {
            SetFittingSize(w, kFormPixels, [&](const QFontMetrics& m) {
                const QRect r = m.boundingRect(w->contentsRect(), Qt::TextWordWrap, text);
                return r.height() <= w->height() && r.width() <= w->width();
            });
            continue;
        }
        const int room = TextRoom(w, row.Width == 0);
        const QString inked = text.trimmed();
        SetFittingSize(w, kFormPixels,
                       [&](const QFontMetrics& m) { return m.horizontalAdvance(inked) <= room; });
        if (row.Width == 0) w->adjustSize();
    }
    const int comboRoom = ComboTextRoom(BackcolorCb);
    SetFittingSize(BackcolorCb, kFormPixels, [&](const QFontMetrics& m) {
        for (int i = 0; i < BackcolorCb->count(); ++i)
            if (m.horizontalAdvance(BackcolorCb->itemText(i)) > comboRoom) return false;
        return m.horizontalAdvance(QStringLiteral("#000000")) <= comboRoom;
    });
    FitPoweredByLine();
}

// The address must sit in the gap of the line below it, with the closing dash after it.
void TDistributeConfigForm::FitPoweredByLine() {
    const QString address = QString::fromLatin1(kBuilderWebsite);
    const TPoweredByFit fit =
        FitPoweredBy(_TextPellax->font(), _TextPellax->text(), _TextWebsite->font(), address,
                     {_TextPellax->x(), _TextPellax->width(), kFormPixels, _TextWebsite->x(),
                      _TextWebsite->width(), kLinkPixels});
    QFont line = _TextPellax->font();
    line.setPixelSize(fit.LinePixels);
    _TextPellax->setFont(line);
    QFont link = _TextWebsite->font();
    link.setPixelSize(fit.AddressPixels);
    _TextWebsite->setFont(link);
    _TextWebsite->setText(fit.Address);
}

void TDistributeConfigForm::ShowCursorCheckClick() {
    const TExitState state =
        ExitConditionState({MouseMoveCheck->isChecked(), MousePressCheck->isChecked(),
                            KeyboardCheck->isChecked(), ShowCursorCheck->isChecked()});
    MouseMoveCheck->setEnabled(state.MouseChecksEnabled);
    MousePressCheck->setEnabled(state.MouseChecksEnabled);
    AlertLabel->setVisible(state.AlertVisible);
}

void TDistributeConfigForm::_BtnOKClick() {
    // With "NoUserSetting" the user saw none of the controls, so none of them is stored: the
    // settings are written back as they were read (not as the hidden controls would bring
    // them into range).
    if (!Settings.NoUserSetting) StoreControls();
    try {
        WriteSettings();
    } catch (const TSettingsWriteError& error) {
        // The keys written before the failing one stay written; the dialog stays open so the
        // user can cancel or try again.
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
        return;
    }
    close();
}

void TDistributeConfigForm::StoreControls() {
    Settings.MouseMove = MouseMoveCheck->isChecked();
    Settings.MousePress = MousePressCheck->isChecked();
    Settings.KeyboardPress = KeyboardCheck->isChecked();
    Settings.ShowCursor = ShowCursorCheck->isChecked();
    Settings.BackgroundColor = BackcolorCb->Color();
    Settings.ImageInterval = IntervalEdit->Value();
    Settings.StetchImage = StretchRadio->isChecked();
    Settings.RandomImage = RandomizeRadio->isChecked();
    Settings.EffectSpeed = SpeedEdit->Value();
    // Hidden check boxes are stored too: unchecked, they give "PlayMusic" false and
    // "ForceHide" true.
    Settings.PlayMusic = PlayMusicCheck->isChecked();
    Settings.ForceHide = !CaptionCheck->isChecked();
}

void TDistributeConfigForm::Button1Click() {
    close();
}

void TDistributeConfigForm::_TextWebsiteClick(const QLabel* clicked) {
    if (!clicked || !clicked->isEnabled()) return;
    if (const std::optional<QUrl> url = SafeWebAddress(clicked->text())) FOpenUrl(*url);
}

QWidget* CreateSettingsDialog() {
    auto* form = new TDistributeConfigForm();
    form->show();
    return form;
}
