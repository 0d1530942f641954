/*
 * Parses "KEY=VALUE" text into typed setting values and writes them, together with the choice of
 * effects, into a saver's settings file. FindSettingKey resolves a name, with or without
 * "Section.", to one key, ignoring case. ParseSettingValue converts the text by the key's field
 * type: bool, string, or integer with colour and range checks. WriteAssignments refuses the whole
 * batch when any text cannot be encoded, then writes each value. ParseEffectList and WriteEffects
 * handle the Transitions section: the default set is effects 1 to 127 without 119 to 122, and
 * WriteEffects switches on the file's own off-keys for wanted effects and adds off-keys only for
 * the rest. WriteFailureReason turns a failed write into a message.
 */
#include "install/SettingAssignment.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The keys whose values the saver uses only within a range (as the settings dialog offers
// them); any other integer key takes every 32-bit value.
struct TKeyRange {
    const char* Key;
    int32_t Min;
    int32_t Max;
};
const TKeyRange kKeyRanges[] = {
    {"ImageInterval", 1, 1000},
    {"EffectSpeed", 1, 5},
    {"Position", cpNone, cpAtXY},
};
// A colour value holds 24 bits, so it runs from 0 to 0xFFFFFF.
constexpr int32_t kMaxColour = 0xFFFFFF;
constexpr int kFirstEffect = 1, kLastEffect = 127;
constexpr int kFirstHidden = 119, kLastHidden = 122; // the rotations the saver never shows

const QString kTransitions = QStringLiteral("Transitions");

// The listed keys are tried first. Any other TColor field is limited to 0 to 0xFFFFFF, and nullopt
// means no limit beyond the 32-bit type.
std::optional<std::pair<int32_t, int32_t>> RangeOf(const TSettingKey& key) {
    for (const TKeyRange& r : kKeyRanges)
        if (qstrcmp(r.Key, key.Key) == 0) return std::pair{r.Min, r.Max};
    if (std::holds_alternative<TColor TSaverSetting::*>(key.Field)) return std::pair{0, kMaxColour};
    return std::nullopt;
}

// #RRGGBB as the file's 0x00BBGGRR.
std::optional<int32_t> HtmlColour(const QString& text) {
    // For example, "#FF8000" gives rgb 0xFF8000 and, with red and blue swapped, 0x0080FF.
    if (text.size() != 7 || !text.startsWith(u'#')) return std::nullopt;
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

std::optional<int32_t> IntegerValue(const TSettingKey& key, const QString& text, QString* error) {
    int32_t value = 0;
    const bool colour = std::holds_alternative<TColor TSaverSetting::*>(key.Field);
    // For a colour, "#RRGGBB" is tried first and a plain integer second. Both then go through the
    // range check.
    if (const auto html = colour ? HtmlColour(text) : std::nullopt)
        value = *html;
    else if (!ParseProfileInteger(text, value)) {
        *error = QStringLiteral("%1 takes a whole number%2, not \"%3\"")
                     .arg(QLatin1String(key.Key),
                          colour ? QStringLiteral(" or #RRGGBB") : QString(), text);
        return std::nullopt;
    }
    // The message shows the text as written; for example, EffectSpeed "9" gives "EffectSpeed runs
    // from 1 to 5, not 9".
    if (const auto range = RangeOf(key); range && (value < range->first || value > range->second)) {
        *error = QStringLiteral("%1 runs from %2 to %3, not %4")
                     .arg(QLatin1String(key.Key))
                     .arg(range->first)
                     .arg(range->second)
                     .arg(text);
        return std::nullopt;
    }
    return value;
}

bool WriteValue(const TProfileFile& file, const TSettingKey& key, const TSettingValue& value) {
    const QString section = QString::fromLatin1(key.Section), name = QString::fromLatin1(key.Key);
    // The variant's alternative picks the write call; section and key names are taken from the key
    // as Latin-1.
    if (const bool* b = std::get_if<bool>(&value)) return file.WriteBool(section, name, *b);
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return file.WriteInteger(section, name, *i);
    return file.WriteString(section, name, std::get<QString>(value));
}

QString UnableToWrite(const QString& path) {
    return QStringLiteral("Unable to write to %1: %2").arg(path, WriteFailureReason(path));
}

// One item of an effect list: its first and last number and whether it switches them on.
struct TEffectItem {
    int First = 0;
    int Last = 0;
    bool On = true;
};

std::optional<TEffectItem> ParseEffectItem(QString item, QString* error) {
    TEffectItem e;
    const QString written = item;
    item = item.trimmed();
    // A leading '-' means the item switches effects off; for example, "-5-8" switches off effects
    // 5 to 8.
    if (item.startsWith(u'-')) {
        e.On = false;
        item.remove(0, 1);
    }
    const QStringList ends = item.split(u'-');
    // After the leading '-' is removed, a second '-' in the rest gives three parts and the item is
    // refused.
    bool ok = ends.size() <= 2;
    if (ok) e.First = ends.first().toInt(&ok);
    if (ok) e.Last = ends.size() == 2 ? ends.last().toInt(&ok) : e.First;
    // A reversed range such as "7-3" is refused too.
    if (!ok || e.First > e.Last) {
        *error = QStringLiteral("\"%1\" is no effect number or range N-M").arg(written);
        return std::nullopt;
    }
    if (e.First < kFirstEffect || e.Last > kLastEffect) {
        *error = QStringLiteral("effects run from %1 to %2, not \"%3\"")
                     .arg(kFirstEffect)
                     .arg(kLastEffect)
                     .arg(written);
        return std::nullopt;
    }
    // Only a single hidden effect switched on is refused. A range such as "100-127" passes, and
    // ParseEffectList masks the hidden effects out afterwards.
    if (e.On && e.First == e.Last && e.First >= kFirstHidden && e.First <= kLastHidden) {
        *error = QStringLiteral("effect %1 cannot be switched on: the saver never shows "
                                "effects %2..%3")
                     .arg(e.First)
                     .arg(kFirstHidden)
                     .arg(kLastHidden);
        return std::nullopt;
    }
    return e;
}

} // namespace

const TSettingKey* FindSettingKey(std::span<const TSettingKey> keys, const QString& name,
                                  QString* error) {
    // The name is split at its first dot. Without a dot the section is empty and mid(0) keeps the
    // whole name, so "EffectSpeed" matches a key of that name in any section.
    const qsizetype dot = name.indexOf(u'.');
    const QString section = dot < 0 ? QString() : name.left(dot);
    const QString key = name.mid(dot + 1);
    QList<const TSettingKey*> found;
    for (const TSettingKey& k : keys)
        if (key.compare(QLatin1String(k.Key), Qt::CaseInsensitive) == 0 &&
            (section.isEmpty() ||
             section.compare(QLatin1String(k.Section), Qt::CaseInsensitive) == 0))
            found << &k;
    // Exactly one match is needed. Several matches produce an error that lists each as
    // "Section.Key".
    if (found.size() == 1) return found.first();
    if (found.isEmpty()) {
        *error = QStringLiteral("unknown key \"%1\"").arg(name);
    } else {
        QStringList qualified;
        for (const TSettingKey* k : found)
            qualified << QStringLiteral("%1.%2").arg(QLatin1String(k->Section),
                                                     QLatin1String(k->Key));
        *error = QStringLiteral("\"%1\" is a key of several sections: write %2")
                     .arg(name, qualified.join(QStringLiteral(" or ")));
    }
    return nullptr;
}

std::optional<TSettingValue> ParseSettingValue(const TSettingKey& key, const QString& text,
                                               QString* error) {
    if (std::holds_alternative<bool TSaverSetting::*>(key.Field)) {
        // Blanks and letter case are ignored, so " TRUE " gives true.
        const QString t = text.trimmed().toLower();
        if (t == u"1" || t == u"true") return TSettingValue(true);
        if (t == u"0" || t == u"false") return TSettingValue(false);
        *error = QStringLiteral("%1 takes 1 or 0 (true or false), not \"%2\"")
                     .arg(QLatin1String(key.Key), text);
        return std::nullopt;
    }
    if (std::holds_alternative<QString TSaverSetting::*>(key.Field)) {
        // A string is kept untrimmed and is limited only in length.
        if (text.size() <= TProfileFile::kMaxStringLength) return TSettingValue(text);
        *error = QStringLiteral("%1 holds at most %2 characters")
                     .arg(QLatin1String(key.Key))
                     .arg(TProfileFile::kMaxStringLength);
        return std::nullopt;
    }
    // Integer text is trimmed before parsing.
    if (const auto value = IntegerValue(key, text.trimmed(), error)) return TSettingValue(*value);
    return std::nullopt;
}

std::optional<TSettingAssignment> ParseAssignment(std::span<const TSettingKey> keys,
                                                  const QString& text, QString* error) {
    const qsizetype equals = text.indexOf(u'=');
    // equals <= 0 refuses both text without '=' (index -1) and an empty key such as "=5".
    // Splitting at the first '=' lets the value hold '='.
    if (equals <= 0) {
        *error = QStringLiteral("\"%1\" is not KEY=VALUE").arg(text);
        return std::nullopt;
    }
    const TSettingKey* key = FindSettingKey(keys, text.left(equals).trimmed(), error);
    if (!key) return std::nullopt;
    const auto value = ParseSettingValue(*key, text.mid(equals + 1), error);
    if (!value) return std::nullopt;
    return TSettingAssignment{key, *value};
}

void ApplyAssignment(TSaverSetting& s, const TSettingAssignment& a) {
    SetSettingValue(s, *a.Key, a.Value);
}

QString UnencodableText(const TProfileFile& file,
                        const QList<std::pair<QString, QString>>& namedTexts) {
    QStringList characters, names;
    // Each missing character is listed once across all texts, and each text that has any is named.
    for (const auto& [name, text] : namedTexts) {
        const QStringList missing = file.Unencodable(text);
        if (missing.isEmpty()) continue;
        names << name;
        for (const QString& c : missing)
            if (!characters.contains(c)) characters << c;
    }
    if (characters.isEmpty()) return {};
    return QStringLiteral("%1 is written in the Windows code page (Windows-1252), which has no "
                          "\"%2\" (%3): nothing was written. Use only characters it has, or "
                          "convert the file to UTF-8 first")
        .arg(file.FileName(), characters.join(QStringLiteral("\", \"")),
             names.join(QStringLiteral(", ")));
}

bool WriteAssignments(const TProfileFile& file, const QList<TSettingAssignment>& assignments,
                      QString* error) {
    QList<std::pair<QString, QString>> texts;
    // Only string values are checked, since only they carry free text.
    for (const TSettingAssignment& a : assignments)
        if (const QString* text = std::get_if<QString>(&a.Value))
            texts.append({QLatin1String(a.Key->Key), *text});
    // Everything is checked before anything is written, so a refused batch leaves the file
    // unchanged.
    if (const QString problem = UnencodableText(file, texts); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // Writing stops at the first failure; values written before it stay in the file.
    for (const TSettingAssignment& a : assignments)
        if (!WriteValue(file, *a.Key, a.Value)) {
            *error = UnableToWrite(file.FileName());
            return false;
        }
    return true;
}

TEffectSet DefaultEffects() {
    TEffectSet effects;
    // Bit n stands for effect n and bit 0 stays clear, so the set holds 123 effects.
    for (int n = kFirstEffect; n <= kLastEffect; ++n)
        if (n < kFirstHidden || n > kLastHidden) effects.set(size_t(n));
    return effects;
}

std::optional<TEffectSet> ParseEffectList(const QString& list, QString* error) {
    const QStringList items = list.split(u',');
    TEffectSet effects;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto item = ParseEffectItem(items[i], error);
        if (!item) return std::nullopt;
        // A list whose first item switches effects off starts from the default set, otherwise from
        // an empty one. For example, "-5" keeps every default effect but 5, and "1-3,-2" leaves
        // {1, 3}.
        if (i == 0 && !item->On) effects = DefaultEffects();
        for (int n = item->First; n <= item->Last; ++n) effects.set(size_t(n), item->On);
    }
    // The mask drops the hidden effects 119 to 122 even when a range switched them on.
    return effects & DefaultEffects();
}

bool WriteEffects(const TProfileFile& file, const TEffectSet& effects, QString* error) {
    const TEffectSet wanted = effects & DefaultEffects();
    TEffectSet off; // what the file switches off now
    const auto write = [&](const QString& key, bool value) {
        if (file.WriteBool(kTransitions, key, value)) return true;
        *error = UnableToWrite(file.FileName());
        return false;
    };
    // Each off-key the file holds is set to true when its effect is wanted. Otherwise its effect
    // counts as switched off already and gets no new key.
    for (const TEffectOffKey& key : EffectOffKeys(file)) {
        if (key.Effect >= kFirstEffect && wanted.test(size_t(key.Effect))) {
            if (!write(key.Key, true)) return false;
        } else {
            off.set(size_t(key.Effect));
        }
    }
    // Only default effects that are neither wanted nor already off get a new key, named 3 times
    // the effect number and set false; for example, effect 5 gets key "15".
    const TEffectSet toSwitchOff = DefaultEffects() & ~wanted & ~off;
    for (int n = kFirstEffect; n <= kLastEffect; ++n)
        if (toSwitchOff.test(size_t(n)) && !write(QString::number(3 * n), false)) return false;
    return true;
}

QString WriteFailureReason(const QString& path) {
    const int failure = errno; // the failed write's own reason, before the checks below
    const QFileInfo info(path);
    const QByteArray file = QFile::encodeName(path),
                     folder = QFile::encodeName(info.absolutePath());
    // The checks run in order and the first that applies gives the reason. access sets errno,
    // which the messages quote.
    if (info.exists() && access(file.constData(), W_OK) != 0)
        return QStringLiteral("the file cannot be written (%1)")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    if (access(folder.constData(), W_OK) != 0)
        return QStringLiteral("its folder cannot be written (%1)")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    // Shifting right by 20 turns the byte limit into MiB.
    if (info.size() > TProfileFile::kMaxProfileFileSize)
        return QStringLiteral("the file is larger than %1 MiB, more than a settings file may be")
            .arg(TProfileFile::kMaxProfileFileSize >> 20);
    if (failure != 0) return QString::fromLocal8Bit(strerror(failure));
    // The fallback when the failed write left errno at 0.
    return QStringLiteral("the file system refused it");
}
