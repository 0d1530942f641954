/*
 * Checks the text-fitting functions against advances measured here with QFontMetrics, in two font
 * families that must be installed. FittingPixelSize must return the largest pixel size, up to the
 * design size, whose advance fits the room, or nothing when even kMinTextPixels is too wide.
 * FitPoweredBy must show the underlined address whole, between the line's label and its closing
 * dash.
 */
#include "dialog/TextFit.h"
#include "DialogFixture.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

// Takes the font by value, so setting the pixel size leaves the caller's font as it was.
int Advance(QFont font, int pixels, const QString& text) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).horizontalAdvance(text);
}

const char* const kFamilies[] = {"DejaVu Sans", "Liberation Sans"};

} // namespace

TEST(TextFitTest, TheLargestSizeThatFits) {
    TestApp();
    for (const char* family : kFamilies) {
        const QFont font{QString::fromLatin1(family)};
        // QFont quietly falls back to another family, so a missing font would otherwise be
        // measured under the wrong name; this makes it fail the test.
        ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(family)) << "font not installed";
        const QString text = QStringLiteral("Image Interval (secs):");
        for (const int room : {60, 90, 110, 130, 400}) {
            const std::optional<int> pixels = FittingPixelSize(font, text, room, 11);
            if (!pixels) {
                EXPECT_GT(Advance(font, kMinTextPixels, text), room) << family << " " << room;
                continue;
            }
            EXPECT_LE(Advance(font, *pixels, text), room) << family << " " << room;
            // Only below the design size of 11 must one pixel more overflow; at 11 the result is
            // capped, not tight.
            if (*pixels < 11)
                EXPECT_GT(Advance(font, *pixels + 1, text), room) << family << " " << room;
        }
        EXPECT_EQ(FittingPixelSize(font, text, 400, 11), 11) << "never larger than the design";
        // Blanks at the end leave no ink and take no room.
        EXPECT_EQ(FittingPixelSize(font, QStringLiteral("Author:    "),
                                   Advance(font, 11, QStringLiteral("Author:")), 11),
                  11);
        // Twenty pixels is narrower than this text at the smallest allowed size, so no size may be
        // returned.
        EXPECT_FALSE(FittingPixelSize(font, text, 20, 11).has_value()) << "too narrow at any size";
    }
}

TEST(TextFitTest, PoweredByLineHoldsTheAddressBeforeItsClosingDash) {
    TestApp();
    const QString line = QStringLiteral("- Powered by                           -");
    const QString address = QStringLiteral("www.pellax.com");
    const TPoweredByLayout layout{18, 146, 11, 83, 75, 12};
    for (const char* family : kFamilies) {
        const QFont font{QString::fromLatin1(family)};
        QFont link = font;
        link.setUnderline(true);
        const TPoweredByFit fit = FitPoweredBy(font, line, link, address, layout);
        EXPECT_EQ(fit.Address, address) << family << ": shown whole";
        const int blank = Advance(font, fit.LinePixels, QStringLiteral(" "));
        // The address's offset within the line, the frame the measured advances below are compared
        // in.
        const int addressStart = layout.AddressLeft - layout.LineLeft;
        const int addressEnd = addressStart + Advance(link, fit.AddressPixels, address);
        EXPECT_LE(Advance(font, fit.LinePixels, QStringLiteral("- Powered by")) + blank,
                  addressStart)
            << family;
        EXPECT_LE(addressEnd - addressStart, layout.AddressWidth) << family;
        // The address plus a blank must end before the closing dash, that is, within the advance
        // of the line without its last character.
        EXPECT_LE(addressEnd + blank, Advance(font, fit.LinePixels, line.chopped(1))) << family;
        EXPECT_LE(Advance(font, fit.LinePixels, line), layout.LineWidth) << family;
    }
}
