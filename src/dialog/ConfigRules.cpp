#include "dialog/ConfigRules.h"

#include <algorithm>

std::optional<int> ReadSpinText(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    int value = locale.toInt(trimmed, &ok);
    // ASCII digits are what a keyboard types in every locale.
    if (!ok) value = trimmed.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

int SpinTextValue(const QString& text, int min, int max, const QLocale& locale) {
    const std::optional<int> value = ReadSpinText(text, locale);
    return value ? std::clamp(*value, min, max) : min;
}

TExitState ExitConditionState(const TExitChecks& c) {
    TExitState s;
    s.MouseChecksEnabled = !c.ShowCursor;
    const bool mouseEnds = !c.ShowCursor && (c.MousePress || c.MouseMove);
    s.AlertVisible = !c.Keyboard && !mouseEnds;
    return s;
}

namespace {

bool StartsWithNoCase(const QString& text, QLatin1StringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

std::optional<QUrl> SafeWebAddress(const QString& text) {
    QString address = text.trimmed();
    if (StartsWithNoCase(address, QLatin1StringView("www."))) address.prepend(u"http://");
    const bool web = StartsWithNoCase(address, QLatin1StringView("http://")) ||
                     StartsWithNoCase(address, QLatin1StringView("https://"));
    const bool mail = StartsWithNoCase(address, QLatin1StringView("mailto:"));
    if (!web && !mail) return std::nullopt;
    // Read as a browser's address bar reads what is typed into it: blanks, a '%' that starts
    // no escape and other characters an address may not hold are encoded, not refused.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    if (web && url.host().isEmpty()) return std::nullopt;
    if (mail && url.path().isEmpty()) return std::nullopt;
    return url;
}
