// Delays as a user types them: a whole number and its unit, "90s", "5m", "1h".
#pragma once

#include <QString>
#include <optional>

// The duration in milliseconds; nothing for anything else (no unit, another unit, a sign, a
// fraction, blanks, zero, or more than 24 h).
std::optional<qint64> ParseDuration(const QString& text);

// Why `text` is refused as a duration, in one line with the forms that are taken.
QString NoDurationWhy(const QString& text);
