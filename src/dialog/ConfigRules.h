// The settings dialog's rules that need no window: how a spin edit reads its text, when the
// exit conditions leave the show without an end and which web addresses may be opened. The
// form applies them to its controls.
#pragma once

#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>

// A spin edit's text read as a signed 32-bit integer the way `locale` writes numbers (its own
// digits, signs and group separators) or in ASCII digits; leading and trailing blanks are
// ignored. Nothing when the text is no integer or overflows.
std::optional<int> ReadSpinText(const QString& text, const QLocale& locale);

// A spin edit's value: ReadSpinText brought into Min..Max; text that is no integer gives Min.
int SpinTextValue(const QString& text, int min, int max, const QLocale& locale = QLocale::c());

// The four exit check boxes of the dialog.
struct TExitChecks {
    bool MouseMove = false;
    bool MousePress = false;
    bool Keyboard = false;
    bool ShowCursor = false;
};

// What the exit checks imply for the other controls.
struct TExitState {
    // The two mouse check boxes are usable only while the cursor is not shown: a shown cursor
    // ignores every mouse event anyway. Their checked state is kept either way.
    bool MouseChecksEnabled = true;
    // True when no input would end the show.
    bool AlertVisible = false;
};

TExitState ExitConditionState(const TExitChecks& checks);

// The address to hand to the desktop for a clicked web-address label, or nothing when the
// text is not a web or mail address. Accepted (letter case of the scheme ignored, blanks
// around trimmed): "http://" and "https://" with a host, "mailto:" with an address, and
// "www." which gets "http://" in front. The rest is read tolerantly, as a browser's address
// bar reads it ("my page.html" becomes "my%20page.html"). Anything else (file names, programs,
// other schemes) is never opened.
std::optional<QUrl> SafeWebAddress(const QString& text);
