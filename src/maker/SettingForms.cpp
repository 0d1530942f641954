/*
 * Builds Qt forms for the saver settings from static row tables and keeps each control in step
 * with the document. Each row names a key of the SettingKeys table and a control kind, and for
 * spins a range. MakeControl makes one control per row: it connects the control's edit signal to
 * the document and records a binding that shows the document's value. ShowAll and ShowKey run
 * those bindings with FShowing set, so values put into controls are not written back.
 * ShowConditions then enables rows that depend on another key's integer value.
 */
#include "maker/SettingForms.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

using K = TControlKind;

// Each Key must equal a name in SettingKeys byte for byte, since FindSettingKey compares with
// qstrcmp; the spelling follows the table.
const TSettingRow kShowRows[] = {
    {"ImageInterval", K::Spin, 1, 1000}, {"StetchImage", K::Check},
    {"SmoothScaling", K::Check},         {"RandomImage", K::Check},
    {"RandomPosition", K::Check},        {"ClearOldImage", K::Check},
    {"BackgroundColor", K::Colour},
};

// The stored value is the item's index, so these texts must stay in the order of the values. X and
// Y are enabled only while Position holds cpAtXY.
const TSettingRow kCaptionRows[] = {
    {"Position",
     K::Choice,
     0,
     0,
     {"No caption", "Below the picture", "Above the picture", "At the bottom of the screen",
      "At the top of the screen", "At X, Y"}},
    {"X", K::Spin, -10000, 10000, {}, "Position", cpAtXY},
    {"Y", K::Spin, -10000, 10000, {}, "Position", cpAtXY},
    {"IncludeFilename", K::Check},
    {"Filepath", K::Check},
    {"FileExt", K::Check},
    {"IncludeAdditionalText", K::Check},
    {"AddtionalText", K::Line},
    {"FontName", K::Font},
    {"FontSize", K::Spin, 1, 500},
    {"FontColor", K::Colour},
    {"FontBold", K::Check},
    {"FontItalic", K::Check},
    {"FontUnderline", K::Check},
    {"FontStrikeout", K::Check},
    {"ForceHide", K::Check},
};

const TSettingRow kMusicRows[] = {
    {"PlayMusic", K::Check},
    {"RandomMusic", K::Check},
    {"LoopMusic", K::Check},
};

// nagText is shown over several lines, with "$$" in the value standing for each break.
const TSettingRow kExitRows[] = {
    {"KeyboardPress", K::Check}, {"MouseMove", K::Check}, {"MousePress", K::Check},
    {"ShowCursor", K::Check},    {"nagText", K::Lines},
};

const TSettingRow kAboutRows[] = {
    {"ScrName", K::Line},        {"Author", K::Line},          {"Website", K::Line},
    {"NoUserSetting", K::Check}, {"HidePellaxText", K::Check},
};

// The speed spin box allows only 1 to 5.
const TSettingRow kTransitionRows[] = {
    {"EffectSpeed", K::Spin, 1, 5},
    {"AllowReverseTransition", K::Check},
};

const TSettingRow kPictureRows[] = {
    {"Subfolders", K::Check},
    {"ImageEncrypt", K::Check},
};

// "$$" stands for a line break in the closing message.
QString LinesFromValue(const QString& value) {
    // Example: "Bye$$See you" shows as two lines, and ValueFromLines turns them back into the same
    // value.
    return QString(value).replace(QStringLiteral("$$"), QStringLiteral("\n"));
}
QString ValueFromLines(const QString& lines) {
    return QString(lines).replace(u'\n', QStringLiteral("$$"));
}

// The colour framed in the text colour, so that a colour like the button's own still shows.
void PaintSwatch(QPushButton* button, TColor colour) {
    // The rectangle is shrunk by one pixel so that the frame's right and bottom edges fall inside
    // the 32 by 14 pixmap.
    QPixmap swatch(32, 14);
    swatch.fill(ColourOf(colour));
    QPainter frame(&swatch);
    frame.setPen(button->palette().color(QPalette::ButtonText));
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    // Painting is ended before the pixmap is turned into the icon.
    frame.end();
    button->setIconSize(swatch.size());
    button->setIcon(QIcon(swatch));
    // The colour's name is shown in #rrggbb form beside the swatch.
    button->setText(ColourOf(colour).name());
}

} // namespace

std::span<const TSettingRow> ShowRows() {
    return kShowRows;
}
std::span<const TSettingRow> CaptionRows() {
    return kCaptionRows;
}
std::span<const TSettingRow> MusicRows() {
    return kMusicRows;
}
std::span<const TSettingRow> ExitRows() {
    return kExitRows;
}
std::span<const TSettingRow> AboutRows() {
    return kAboutRows;
}
std::span<const TSettingRow> TransitionRows() {
    return kTransitionRows;
}
std::span<const TSettingRow> PictureRows() {
    return kPictureRows;
}

// Returns null when no key has that name.
const TSettingKey* FindSettingKey(const char* name) {
    for (const TSettingKey& key : SettingKeys())
        if (qstrcmp(key.Key, name) == 0) return &key;
    return nullptr;
}

// Red is in the lowest byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top byte is
// ignored.
QColor ColourOf(TColor colour) {
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The inverse of ColourOf. The top byte is left zero and any alpha of the QColor is dropped.
TColor TColorOf(const QColor& colour) {
    return TColor(colour.red()) | TColor(colour.green()) << 8 | TColor(colour.blue()) << 16;
}

TSettingsForm::TSettingsForm(TSaverDocument* document, std::span<const TSettingRow> rows,
                             QWidget* parent)
    : QWidget(parent), FDocument(document) {
    auto* layout = new QFormLayout(this);
    for (const TSettingRow& row : rows) {
        const TSettingKey* key = FindSettingKey(row.Key);
        Q_ASSERT(key); // a row names a key of the table
        QWidget* control = MakeControl(row, *key);
        control->setObjectName(QString::fromLatin1(row.Key));
        const QString label = QString::fromUtf8(key->Label);
        control->setAccessibleName(label);
        // A list that drops down is named as its box.
        if (auto* combo = qobject_cast<QComboBox*>(control)) combo->view()->setAccessibleName(label);
        // The key that controls the condition is looked up once, here. ShowConditions later
        // enables or disables the control.
        if (row.OnlyWhen) FConditions.push_back({control, FindSettingKey(row.OnlyWhen), row.OnlyWhenValue});
        // A check box carries its own text, so it takes the whole row; every other control gets
        // the key's label beside it.
        if (row.Kind == K::Check)
            layout->addRow(control);
        else
            layout->addRow(label, control);
    }
    // Changed refreshes only the controls of the named key, Reset refreshes them all, and the last
    // call here gives the new controls the document's current values.
    connect(document, &TSaverDocument::Changed, this, &TSettingsForm::ShowKey);
    connect(document, &TSaverDocument::Reset, this, &TSettingsForm::ShowAll);
    ShowAll();
}

// The control for one row, wired both ways.
QWidget* TSettingsForm::MakeControl(const TSettingRow& row, const TSettingKey& key) {
    const TSettingKey* k = &key;
    TSaverDocument* doc = FDocument;
    // store drops anything the form itself raises while showing a value; otherwise document,
    // control, signal and document would loop.
    const auto store = [this, doc, k](const TSettingValue& value) {
        if (!FShowing) doc->SetValue(*k, value);
    };
    const auto value = [doc, k] { return doc->Value(*k); };
    switch (row.Kind) {
    case K::Check: {
        auto* box = new QCheckBox(QString::fromUtf8(key.Label), this);
        connect(box, &QCheckBox::toggled, this, [store](bool on) { store(on); });
        // Each binding reads the value as the type its kind needs (bool, int32_t or QString), so a
        // key's value type must match its row's kind or std::get throws.
        FBindings.push_back({k, [box, value] { box->setChecked(std::get<bool>(value())); }});
        return box;
    }
    case K::Spin: {
        auto* spin = new QSpinBox(this);
        spin->setRange(row.Min, row.Max);
        // As wide as its longest value, not the form's width.
        spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(spin, &QSpinBox::valueChanged, this, [store](int v) { store(int32_t(v)); });
        FBindings.push_back({k, [spin, value] { spin->setValue(std::get<int32_t>(value())); }});
        return spin;
    }
    case K::Line: {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(TProfileFile::kMaxStringLength);
        // textEdited fires only for the user's edits and not for setText, so showing a value never
        // stores it.
        connect(edit, &QLineEdit::textEdited, this, [store](const QString& t) { store(t); });
        // While typing, the text may end in a blank the file will not keep; once done the
        // field shows what is kept.
        connect(edit, &QLineEdit::editingFinished, this, [edit, value] {
            // When editing ends, the field takes the stored text, for example without a trailing
            // blank the file drops.
            if (edit->text() != std::get<QString>(value()))
                edit->setText(std::get<QString>(value()));
        });
        FBindings.push_back({k, [edit, value] {
                                 // Compares what the field would store. When the user types "Hi ",
                                 // the stored value lacks the blank, but the field is left alone
                                 // and the cursor keeps its place.
                                 if (StringAsStored(edit->text()) != std::get<QString>(value()))
                                     edit->setText(std::get<QString>(value()));
                             }});
        return edit;
    }
    case K::Lines: {
        auto* edit = new QPlainTextEdit(this);
        edit->setTabChangesFocus(true);
        edit->setMaximumHeight(90);
        // textChanged also fires on setPlainText; FShowing keeps that from storing while a binding
        // runs.
        connect(edit, &QPlainTextEdit::textChanged, this,
                [store, edit] { store(ValueFromLines(edit->toPlainText())); });
        FBindings.push_back({k, [edit, value] {
                                 const QString now = std::get<QString>(value());
                                 // The text is replaced only when it would store something else,
                                 // so typing is not disturbed.
                                 if (StringAsStored(ValueFromLines(edit->toPlainText())) != now)
                                     edit->setPlainText(LinesFromValue(now));
                             }});
        return edit;
    }
    case K::Colour: {
        auto* button = new QPushButton(this);
        connect(button, &QPushButton::clicked, this, [this, store, value, k] {
            // The dialog opens at the current colour. A cancelled dialog returns an invalid
            // colour, and then nothing is stored.
            const QColor chosen = QColorDialog::getColor(
                ColourOf(TColor(std::get<int32_t>(value()))), this, QString::fromUtf8(k->Label));
            if (chosen.isValid()) store(int32_t(TColorOf(chosen)));
        });
        FBindings.push_back(
            {k, [button, value] { PaintSwatch(button, TColor(std::get<int32_t>(value()))); }});
        return button;
    }
    case K::Font: {
        auto* fonts = new QFontComboBox(this);
        // Editable, so a family name can be typed even when it is not in the list;
        // currentTextChanged stores each change.
        fonts->setEditable(true);
        connect(fonts, &QComboBox::currentTextChanged, this,
                [store](const QString& family) { store(family); });
        FBindings.push_back({k, [fonts, value] {
                                 const QString family = std::get<QString>(value());
                                 // The edit text is set only when it differs, so a name being
                                 // typed is not overwritten.
                                 if (StringAsStored(fonts->currentText()) != family)
                                     fonts->setEditText(family);
                             }});
        return fonts;
    }
    case K::Choice: {
        auto* choice = new QComboBox(this);
        for (const char* text : row.Choices) choice->addItem(QString::fromUtf8(text));
        // currentIndexChanged also fires on setCurrentIndex, which FShowing keeps from being
        // stored.
        connect(choice, &QComboBox::currentIndexChanged, this,
                [store](int index) { store(int32_t(index)); });
        FBindings.push_back(
            {k, [choice, value] { choice->setCurrentIndex(std::get<int32_t>(value())); }});
        return choice;
    }
    }
    return nullptr;
}

void TSettingsForm::ShowAll() {
    // FShowing covers the whole pass, so every signal that controls raise while taking values is
    // dropped; conditions are updated afterwards because they only change which controls are
    // enabled.
    FShowing = true;
    for (const TBinding& b : FBindings) b.Show();
    FShowing = false;
    ShowConditions();
}

void TSettingsForm::ShowKey(const QString& key) {
    FShowing = true;
    // Matched by the key's name, so only controls bound to that key are refreshed.
    for (const TBinding& b : FBindings)
        if (key == QLatin1String(b.Key->Key)) b.Show();
    FShowing = false;
    ShowConditions();
}

void TSettingsForm::ShowConditions() {
    for (const TCondition& c : FConditions) {
        const TSettingValue now = FDocument->Value(*c.Key);
        // A key whose value is not an integer disables its dependent controls. Any value other
        // than the row's OnlyWhenValue also disables them.
        const int32_t* value = std::get_if<int32_t>(&now);
        const bool on = value && *value == c.Value;
        c.Control->setEnabled(on);
        // A check-box row has no separate label, so labelForField returns null there and only the
        // control changes.
        if (QWidget* label = static_cast<QFormLayout*>(layout())->labelForField(c.Control))
            label->setEnabled(on);
    }
}
