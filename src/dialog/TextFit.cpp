/*
 * Finds font pixel sizes by stepping down one pixel at a time from a design size to kMinTextPixels
 * and taking the first size whose metrics pass a fit test. The text overload measures a string,
 * without its trailing blanks, against a width. FitPoweredBy runs its own descent over the
 * caption's size and, for each size that passes the caption's tests, asks the text overload for
 * the largest address size that fits the gap the caption leaves.
 */
#include "dialog/TextFit.h"

#include <QFontMetrics>

namespace {

QFont AtPixels(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

QString WithoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    return text.left(end);
}

int Advance(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

std::optional<int> FittingPixelSize(QFont font, int largest,
                                    const std::function<bool(const QFontMetrics&)>& fits) {
    for (int pixels = largest; pixels >= kMinTextPixels; --pixels)
        if (fits(QFontMetrics(AtPixels(font, pixels)))) return pixels;
    return std::nullopt;
}

std::optional<int> FittingPixelSize(QFont font, const QString& text, int room, int largest) {
    const QString inked = WithoutTrailingBlanks(text);
    return FittingPixelSize(
        font, largest, [&](const QFontMetrics& m) { return m.horizontalAdvance(inked) <= room; });
}

TPoweredByFit FitPoweredBy(const QFont& lineFont, const QString& line, const QFont& addressFont,
                           const QString& address, const TPoweredByLayout& l) {
    // The words end at the first double blank. Without one, indexOf gives -1, and left(-1) keeps
    // the whole line.
    const QString words = WithoutTrailingBlanks(line.left(line.indexOf(QStringLiteral("  "))));
    const QString beforeDash = line.chopped(1);
    const int addressStart = l.AddressLeft - l.LineLeft; // in the caption's label
    TPoweredByFit fit{kMinTextPixels, kMinTextPixels, address};
    for (int pixels = l.LinePixels; pixels >= kMinTextPixels; --pixels) {
        const QFont font = AtPixels(lineFont, pixels);
        const int blank = Advance(font, QStringLiteral(" "));
        if (Advance(font, words) + blank > addressStart) continue;
        if (Advance(font, line) > l.LineWidth) continue;
        // Example: with addressStart 100, a caption 250 wide before its dash and a blank 4 wide,
        // the gap is 250 - 4 - 100 = 146, which is capped to an AddressWidth of 120.
        const int room = std::min(l.AddressWidth, Advance(font, beforeDash) - blank - addressStart);
        if (const std::optional<int> a =
                FittingPixelSize(addressFont, address, room, l.AddressPixels))
            return {pixels, *a, address};
        // This is the fallback. The loop goes down, so the last size stored is the smallest
        // caption size that passed both tests, and the address is elided at kMinTextPixels to its
        // room. If no size passes, the result stays at kMinTextPixels with the address whole.
        fit.LinePixels = pixels;
        fit.Address = QFontMetrics(AtPixels(addressFont, kMinTextPixels))
                          .elidedText(address, Qt::ElideRight, std::max(room, 0));
    }
    return fit;
}
