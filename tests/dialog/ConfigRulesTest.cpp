#include "dialog/ConfigRules.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <span>

TEST(SpinTextValueTest, ReadsTextAsIntegerWithinRange) {
    struct Case {
        const char* Text;
        int Expected;
    };
    const Case cases[] = {
        {"3", 3},    {"1000", 1000}, {"5000", 1000}, {"0", 1},           {"-7", 1},
        {"+12", 12}, {" 42 ", 42},   {"", 1},        {"-", 1},           {"1-2", 1},
        {"abc", 1},  {"12abc", 1},   {"0x10", 1},    {"99999999999", 1}, {"-99999999999", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpinTextValue(QString::fromLatin1(c.Text), 1, 1000), c.Expected) << c.Text;
}

TEST(SpinTextValueTest, ReadsTheNumberAsTheLocaleShowsIt) {
    struct Case {
        const char* Locale;
        const char* Why;
    };
    const Case cases[] = {
        {"C", "ASCII digits"},
        {"ar_EG", "Arabic-Indic digits and an Arabic group separator"},
        {"fa_IR", "Persian digits"},
        {"hi_IN", "Indian grouping (1,00,000)"},
        {"de_DE", "'.' as the group separator"},
        {"fr_FR", "a narrow no-break space as the group separator"},
        {"en_US", "',' as the group separator"},
    };
    for (const Case& c : cases) {
        const QLocale locale(QString::fromLatin1(c.Locale));
        for (const int value : {7, 2, 1000, 123456}) {
            // As a spin edit shows it (without group separators) and as the locale writes it.
            QLocale plain = locale;
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            for (const QString& shown : {plain.toString(value), locale.toString(value)})
                EXPECT_EQ(SpinTextValue(shown, 1, 1000000, locale), value)
                    << c.Locale << " (" << c.Why << "): " << shown.toStdString();
        }
        // ASCII digits typed under any locale still count.
        EXPECT_EQ(SpinTextValue(QStringLiteral("42"), 1, 1000, locale), 42) << c.Locale;
        EXPECT_EQ(SpinTextValue(QStringLiteral("abc"), 1, 1000, locale), 1) << c.Locale;
        EXPECT_EQ(SpinTextValue(locale.toString(5000), 1, 1000, locale), 1000) << c.Locale;
    }
    EXPECT_NE(QLocale(QStringLiteral("ar_EG")).toString(7), QStringLiteral("7"))
        << "the Arabic row must show other digits";
}

TEST(ExitConditionStateTest, AlertWhenNoInputEndsTheShow) {
    struct Case {
        TExitChecks Checks; // move, press, keyboard, cursor
        bool MouseEnabled;
        bool Alert;
    };
    const Case cases[] = {
        {{false, false, false, false}, true, true}, {{true, false, false, false}, true, false},
        {{false, true, false, false}, true, false}, {{false, false, true, false}, true, false},
        {{true, true, false, true}, false, true}, // a shown cursor ignores the mouse
        {{true, true, true, true}, false, false},   {{false, false, true, true}, false, false},
    };
    for (const Case& c : cases) {
        const TExitState s = ExitConditionState(c.Checks);
        const std::string which =
            std::to_string(c.Checks.MouseMove) + std::to_string(c.Checks.MousePress) +
            std::to_string(c.Checks.Keyboard) + std::to_string(c.Checks.ShowCursor);
        EXPECT_EQ(s.MouseChecksEnabled, c.MouseEnabled) << which;
        EXPECT_EQ(s.AlertVisible, c.Alert) << which;
    }
}

namespace {

struct TAddressCase {
    const char* Text;   // UTF-8
    const char* Opened; // nullptr: never handed to the desktop
};

// Each row's text is opened as the row says; `shown` gives the opened address as the rows
// write it.
void ExpectOpened(std::span<const TAddressCase> cases, std::string (*shown)(const QUrl&)) {
    for (const TAddressCase& c : cases) {
        const std::optional<QUrl> url = SafeWebAddress(QString::fromUtf8(c.Text));
        EXPECT_EQ(url.has_value(), c.Opened != nullptr)
            << c.Text << " -> " << (url ? shown(*url) : std::string("nothing"));
        if (url && c.Opened) EXPECT_EQ(shown(*url), c.Opened) << c.Text;
    }
}

} // namespace

TEST(SafeWebAddressTest, OpensOnlyWebAndMailAddresses) {
    const TAddressCase cases[] = {
        {"http://example.org/a?b=1", "http://example.org/a?b=1"},
        {"https://example.org", "https://example.org"},
        {"HTTPS://Example.org/x", "https://example.org/x"},
        {"www.example.org", "http://www.example.org"},
        {"  www.example.org  ", "http://www.example.org"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"", nullptr},
        {"http://", nullptr}, // the building tool's default "BuildWebsite"
        {"mailto:", nullptr},
        {"example.org", nullptr},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"C:\\Windows\\notepad.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.org", nullptr},
        {"wwwexample.org", nullptr},
        {"http://exa mple.org", nullptr},
    };
    ExpectOpened(cases, [](const QUrl& url) { return url.toString().toStdString(); });
}

// Addresses as people type them into a browser's address bar, with blanks, a lone '%' or a
// '|': opened with those characters encoded, still only for the web and mail schemes.
TEST(SafeWebAddressTest, ReadsAddressesAsABrowserDoes) {
    // Opened: as handed to the desktop (encoded).
    const TAddressCase cases[] = {
        {"http://www.example.com/my page.html", "http://www.example.com/my%20page.html"},
        {"http://example.com/100%", "http://example.com/100%25"},
        {"https://example.com/a?q=x y", "https://example.com/a?q=x%20y"},
        {"www.example.com/a|b", "http://www.example.com/a%7Cb"},
        {"http://example.com/50%25", "http://example.com/50%25"}, // already encoded stays
        {"https://example.com/caf\xc3\xa9", "https://example.com/caf%C3%A9"},
        {"mailto:Ann Example <ann@example.org>", "mailto:Ann%20Example%20%3Cann@example.org%3E"},
        {"http://exa mple.org", nullptr}, // a blank in the host is no address
        {"javascript:alert('http://x')", nullptr},
        {"file:///tmp/my page.html", nullptr},
        {"example.com/my page.html", nullptr},
    };
    ExpectOpened(cases, [](const QUrl& url) { return url.toEncoded().toStdString(); });
}
