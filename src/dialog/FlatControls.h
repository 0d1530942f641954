// Stand-ins for the flat-look controls of the settings dialog, built on Qt's own controls,
// and the few plain controls Qt lacks (a hatched shape, a clickable label).
//
// The flat look itself (1-pixel borders in grey 143, 143, 143 around group boxes, check and
// radio indicators, the colour drop-down and the spin edits) lives in one place: TFlatStyle,
// which ApplyFlatLook installs on every flat control of a form.
#pragma once

#include "platform/WinTypes.h"

#include <QComboBox>
#include <QLabel>
#include <QProxyStyle>
#include <QSpinBox>
#include <QStyleOptionGroupBox>
#include <functional>
#include <optional>

inline constexpr QRgb kFlatBorderColor = qRgb(143, 143, 143);
// A group box's title starts this far right of its frame's left side; the frame line stops
// kGroupTitleGap pixels before the title and goes on as far after it.
inline constexpr int kGroupTitleInset = 8;
inline constexpr int kGroupTitleGap = 2;

// Draws the flat controls' borders over Fusion's drawing. One instance serves a whole form.
class TFlatStyle : public QProxyStyle {
public:
    TFlatStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;

private:
    void DrawGroupBox(const QStyleOptionGroupBox* box, QPainter* painter,
                      const QWidget* widget) const;
};

// Gives every flat control under `root` (group boxes, radio buttons, check boxes, colour
// drop-downs, spin edits) the flat look. `style` must outlive the controls.
void ApplyFlatLook(QWidget* root, TFlatStyle* style);

// An integer spin edit. Typed characters other than digits and signs are refused; a value set
// by the program is brought into range at once (QSpinBox does), a typed value when the edit
// loses the focus or Enter is pressed. Value() reads the text, so it is right even before
// that happens. Numbers are shown and read in the widget's locale (its digits may be
// Arabic-Indic, for one); ASCII digits are read in every locale.
class TFlatSpinEditInteger : public QSpinBox {
    Q_OBJECT
public:
    explicit TFlatSpinEditInteger(QWidget* parent = nullptr);
    // The text read as an integer and brought into range; text that is no integer gives the
    // minimum.
    int Value() const;

protected:
    bool IsDigitOrSign(QChar c) const;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// A drop-down of the 16 standard colours by name, each with a 12-pixel colour box, and a last
// entry "Custom" that asks for any colour. A colour outside the 16 that the program sets, or
// that the user picks, is shown as one extra entry named by its #rrggbb value just before
// "Custom", and Color() gives it back unchanged (high byte included).
class TFlatColorComboBox : public QComboBox {
    Q_OBJECT
public:
    // Asks the user for a colour, starting at `initial`; nothing when the user cancels.
    using TColorPicker = std::function<std::optional<QColor>(const QColor& initial, QWidget*)>;

    explicit TFlatColorComboBox(QWidget* parent = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    // Replaces the picker "Custom" opens (Qt's QColorDialog by default); tests use this.
    void SetColorPicker(TColorPicker picker) { FPicker = std::move(picker); }
    int CustomIndex() const { return count() - 1; }

private:
    void Activated(int index);
    void ShowColor(TColor color);

    TColor FColor = 0;
    TColorPicker FPicker;
};

// A label that reports a left click while it is enabled (a disabled widget gets no mouse
// events at all).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A rectangle with a black 1-pixel pen and a white cross-hatch brush over its parent's
// background.
class TShape : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
