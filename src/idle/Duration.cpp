/*
 * Reads a delay with one pattern and a unit table, refusing zero and anything over 24 h.
 */
#include "idle/Duration.h"

#include <QRegularExpression>

namespace {

struct TUnit {
    char16_t Letter;
    qint64 Ms;
};

const TUnit kUnits[] = {{u's', 1000}, {u'm', 60 * 1000}, {u'h', 60 * 60 * 1000}};
constexpr qint64 kLongestMs = 24LL * 60 * 60 * 1000;

} // namespace

std::optional<qint64> ParseDuration(const QString& text) {
    // Six digits at most keep count * 3600000 well inside qint64. Examples: "90s" gives 90000, and
    // "25h" gives 90000000, which is over kLongestMs and so yields nothing.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,6})([smh])$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const qint64 count = match.captured(1).toLongLong();
    const char16_t letter = match.captured(2).at(0).unicode();
    for (const TUnit& unit : kUnits) {
        const qint64 ms = count * unit.Ms;
        if (unit.Letter == letter && count > 0 && ms <= kLongestMs) return ms;
    }
    return std::nullopt;
}

QString NoDurationWhy(const QString& text) {
    return QStringLiteral("'%1' is no duration (90s, 5m, 1h)").arg(text);
}
