/*
 * Gives the settings dialog its flat look and its small custom controls. TFlatStyle wraps Fusion:
 * it draws check and radio indicators and group-box frames itself with one-pixel kFlatBorderColor
 * lines, shifts group titles inward and cuts a gap for them, and draws a flat border over Fusion's
 * combo and spin frames. ApplyFlatLook sets that style on the matching children of a root widget.
 * TFlatSpinEditInteger reads, validates and corrects its text through ReadSpinText and
 * SpinTextValue. TFlatColorComboBox lists sixteen standard colours, at most one extra entry for
 * the colour shown, and a last "Custom" entry that asks a picker.
 */
#include "dialog/FlatControls.h"

#include "dialog/ConfigRules.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <array>

// ---------------------------------------------------------------------------------------------
// TFlatStyle

TFlatStyle::TFlatStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

namespace {

QPen FlatPen() {
    return QPen(QColor(kFlatBorderColor), 1);
}

// The 1-pixel border inside `rect`.
void DrawFlatBorder(QPainter* p, const QRect& rect) {
    p->save();
    p->setPen(FlatPen());
    p->setBrush(Qt::NoBrush);
    p->setRenderHint(QPainter::Antialiasing, false);
    // With a one-pixel pen and no antialiasing, drawRect covers one pixel more than the rectangle
    // on the right and bottom, so shrinking by one keeps the line inside rect; a 13 x 13 indicator
    // gets its border on columns 0 and 12.
    p->drawRect(rect.adjusted(0, 0, -1, -1));
    p->restore();
}

QColor IndicatorFill(const QStyleOption* o) {
    return (o->state & QStyle::State_Enabled) ? o->palette.color(QPalette::Base)
                                              : o->palette.color(QPalette::Window);
}

QColor MarkColor(const QStyleOption* o) {
    return o->palette.color(
        (o->state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled, QPalette::Text);
}

void DrawCheckIndicator(const QStyleOption* o, QPainter* p) {
    const QRect r = o->rect;
    p->save();
    // Only the inside is filled, so the border drawn next lies on unfilled pixels.
    p->fillRect(r.adjusted(1, 1, -1, -1), IndicatorFill(o));
    DrawFlatBorder(p, r);
    // A partly checked box (NoChange) shows the same tick as a checked one.
    if (o->state & (QStyle::State_On | QStyle::State_NoChange)) {
        // A tick from the left middle down to the lower third and up to the right.
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(MarkColor(o), 1.6));
        // For a 13 x 13 rect at 0,0, in runs from 3 to 10 on both axes, so the tick goes (3, 6.5),
        // (5.8, 10), (10, 3).
        const QRectF in = QRectF(r).adjusted(3, 3, -3, -3);
        const std::array<QPointF, 3> tick = {QPointF(in.left(), in.center().y()),
                                             QPointF(in.left() + in.width() * 0.4, in.bottom()),
                                             QPointF(in.right(), in.top())};
        p->drawPolyline(tick.data(), int(tick.size()));
    }
    p->restore();
}

void DrawRadioIndicator(const QStyleOption* o, QPainter* p) {
    // The half-pixel inset puts the antialiased pen on pixel centres, so the circle stays inside
    // the option rect.
    const QRectF r = QRectF(o->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(FlatPen());
    p->setBrush(IndicatorFill(o));
    p->drawEllipse(r);
    if (o->state & QStyle::State_On) {
        p->setPen(Qt::NoPen);
        p->setBrush(MarkColor(o));
        // A 30% inset on each side leaves a dot 40% of the circle's width: a 12-wide circle gets
        // inset 3.6 and a 4.8-wide dot.
        const qreal inset = r.width() * 0.3;
        p->drawEllipse(r.adjusted(inset, inset, -inset, -inset));
    }
    p->restore();
}

} // namespace

void TFlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    // The three elements handled here return without calling Fusion; every other primitive is
    // Fusion's.
    switch (element) {
    case PE_IndicatorCheckBox:
        DrawCheckIndicator(option, painter);
        return;
    case PE_IndicatorRadioButton:
        DrawRadioIndicator(option, painter);
        return;
    case PE_FrameGroupBox:
        DrawFlatBorder(painter, option->rect);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

// The frame with a gap around the title, then the title.
void TFlatStyle::DrawGroupBox(const QStyleOptionGroupBox* box, QPainter* painter,
                              const QWidget* widget) const {
    // This goes through the class's own subControlRect, so the title is already moved by
    // kGroupTitleInset.
    const QRect title = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
    QStyleOption frame(*box);
    frame.rect = subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
    painter->save();
    // The frame is clipped out under the title widened by kGroupTitleGap on each side; the restore
    // before drawItemText keeps the title itself unclipped.
    painter->setClipRegion(
        QRegion(box->rect).subtracted(title.adjusted(-kGroupTitleGap, 0, kGroupTitleGap, 0)));
    drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    painter->restore();
    drawItemText(painter, title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                 box->palette, box->state & State_Enabled, box->text, QPalette::WindowText);
}

void TFlatStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    // An option that is not a group-box option falls through to Fusion.
    if (control == CC_GroupBox) {
        if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option))
            return DrawGroupBox(box, painter, widget);
    }
    // Fusion draws first so the flat border lands on top of its frame.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // Fusion's rounded, shaded frame gives way to the flat grey one.
    if (control == CC_ComboBox || control == CC_SpinBox) DrawFlatBorder(painter, option->rect);
}

QRect TFlatStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl sub, const QWidget* widget) const {
    const QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    // Fusion puts the title on the frame's corner.
    if (control == CC_GroupBox && sub == SC_GroupBoxLabel)
        return rect.translated(kGroupTitleInset, 0);
    return rect;
}

void ApplyFlatLook(QWidget* root, TFlatStyle* style) {
    const auto apply = [style](QWidget* w) {
        // QWidget::setStyle does not take ownership, so the style must outlive every widget it is
        // set on; the root itself keeps its own style.
        w->setStyle(style);
        // The spin edits show their number on the button-face colour, the drop-down too.
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        if (qobject_cast<QSpinBox*>(w)) w->setPalette(palette);
    };
    for (QGroupBox* w : root->findChildren<QGroupBox*>()) apply(w);
    for (QRadioButton* w : root->findChildren<QRadioButton*>()) apply(w);
    for (QCheckBox* w : root->findChildren<QCheckBox*>()) apply(w);
    for (TFlatColorComboBox* w : root->findChildren<TFlatColorComboBox*>()) apply(w);
    for (TFlatSpinEditInteger* w : root->findChildren<TFlatSpinEditInteger*>()) apply(w);
}

// ---------------------------------------------------------------------------------------------
// TFlatSpinEditInteger

TFlatSpinEditInteger::TFlatSpinEditInteger(QWidget* parent) : QSpinBox(parent) {
    // Text still Intermediate when editing ends is corrected, through fixup below, instead of
    // being restored.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int TFlatSpinEditInteger::Value() const {
    // Reads the text, not value(), so what was typed counts at once; text with no integer gives
    // the minimum.
    return SpinTextValue(text(), minimum(), maximum(), locale());
}

// A sign is '+' or '-', or a character of the locale's own signs (some carry a direction
// mark); a digit is a digit of any script.
bool TFlatSpinEditInteger::IsDigitOrSign(QChar c) const {
    return c.isDigit() || c == u'-' || c == u'+' || locale().negativeSign().contains(c) ||
           locale().positiveSign().contains(c);
}

QValidator::State TFlatSpinEditInteger::validate(QString& input, int&) const {
    // Any character that is not a digit or sign refuses the whole input, so blanks and group
    // separators cannot be typed.
    for (const QChar c : input)
        if (!IsDigitOrSign(c)) return QValidator::Invalid;
    const std::optional<int> value = ReadSpinText(input, locale());
    // With range 1..60: "30" is Acceptable, "75" and a lone "-" are Intermediate, so typing may
    // continue.
    return value && *value >= minimum() && *value <= maximum() ? QValidator::Acceptable
                                                               : QValidator::Intermediate;
}

void TFlatSpinEditInteger::fixup(QString& input) const {
    // With range 1..60, "75" becomes 60 and "-" becomes 1.
    input = textFromValue(SpinTextValue(input, minimum(), maximum(), locale()));
}

// ---------------------------------------------------------------------------------------------
// TFlatColorComboBox

namespace {

struct TNamedColor {
    const char* Name;
    TColor Color; // 0x00BBGGRR
};

// Values are 0x00BBGGRR, so Red is 0x0000FF; the order fixes combo indices 0 to 15.
constexpr TNamedColor kStandardColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};
constexpr int kStandardCount = int(std::size(kStandardColors));

// The colour box in front of each name: 12 pixels wide, framed.
QIcon ColorBox(TColor color) {
    QPixmap box(12, 12);
    box.fill(ColorToQColor(color));
    QPainter p(&box);
    p.setPen(Qt::black);
    // With a 1-pixel pen, 0..11 covers the outermost pixels of the 12 x 12 box.
    p.drawRect(0, 0, 11, 11);
    return QIcon(box);
}

std::optional<QColor> AskWithColorDialog(const QColor& initial, QWidget* parent) {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // The dialog returns an invalid colour when cancelled.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

} // namespace

TFlatColorComboBox::TFlatColorComboBox(QWidget* parent)
    : QComboBox(parent), FPicker(AskWithColorDialog) {
    setIconSize(QSize(12, 12));
    for (const TNamedColor& c : kStandardColors)
        addItem(ColorBox(c.Color), QString::fromLatin1(c.Name), QVariant::fromValue(c.Color));
    addItem(QStringLiteral("Custom"));
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &TFlatColorComboBox::Activated);
}

void TFlatColorComboBox::SetColor(TColor color) {
    FColor = color;
    ShowColor(color);
}

void TFlatColorComboBox::ShowColor(TColor color) {
    // Only one extra entry at a time: the one of the colour shown now.
    if (count() > kStandardCount + 1) removeItem(kStandardCount);
    for (int i = 0; i < kStandardCount; ++i) {
        if (kStandardColors[i].Color == color) {
            setCurrentIndex(i);
            return;
        }
    }
    // A colour off the list gets its own entry just before Custom, named in #rrggbb form.
    insertItem(kStandardCount, ColorBox(color), ColorToQColor(color).name(),
               QVariant::fromValue(color));
    setCurrentIndex(kStandardCount);
}

void TFlatColorComboBox::Activated(int index) {
    // Every entry but Custom carries its TColor as item data, the extra entry included.
    if (index != CustomIndex()) {
        FColor = itemData(index).value<TColor>();
        return;
    }
    // With no picker or a cancelled one, SetColor(FColor) selects the current colour again, so the
    // box does not stay on Custom.
    const std::optional<QColor> chosen =
        FPicker ? FPicker(ColorToQColor(FColor), this) : std::nullopt;
    SetColor(chosen ? QColorToColor(*chosen) : FColor);
}

// ---------------------------------------------------------------------------------------------
// TClickLabel, TShape

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press dragged out of the label and released outside emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    // A white cross-hatch inside a one-pixel black frame, kept inside the widget by the -1
    // adjustment.
    p.setBrush(QBrush(Qt::white, Qt::CrossPattern));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
