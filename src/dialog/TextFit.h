// Fitting the dialog's texts into the fixed sizes of its controls with whatever fonts the
// desktop has: a control keeps its position and size, and its text gets the largest pixel
// size (at most the design size) at which the font's own metrics say it fits.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <functional>
#include <optional>

// Below this no text is made smaller; a text that still does not fit is elided.
inline constexpr int kMinTextPixels = 8;

// The largest pixel size from `largest` down to kMinTextPixels at which `fits` holds for the
// font's metrics at that size; nothing when it holds at none.
std::optional<int> FittingPixelSize(QFont font, int largest,
                                    const std::function<bool(const QFontMetrics&)>& fits);

// The largest pixel size from `largest` down to kMinTextPixels at which `text` (blanks at
// its end ignored: they leave no ink) is at most `room` pixels wide in `font`; nothing when
// even the smallest size is too wide.
std::optional<int> FittingPixelSize(QFont font, const QString& text, int room, int largest);

// The "Powered by" line: a caption whose run of blanks holds the builder's address, which a
// label of its own shows above it. Lefts and widths are in the same (form) coordinates.
struct TPoweredByLayout {
    int LineLeft, LineWidth, LinePixels;          // the caption's label, design pixel size
    int AddressLeft, AddressWidth, AddressPixels; // the address's label, design pixel size
};
struct TPoweredByFit {
    int LinePixels;
    int AddressPixels;
    QString Address; // the address, elided only when no size lets it fit
};
// Sizes at which the words before the gap end a blank before the address, the address ends
// a blank before the closing dash, and the dash lies inside the caption's label.
TPoweredByFit FitPoweredBy(const QFont& lineFont, const QString& line, const QFont& addressFont,
                           const QString& address, const TPoweredByLayout& layout);
