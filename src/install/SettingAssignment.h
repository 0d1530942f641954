// Settings given as text, KEY=VALUE, checked against the one key table (SettingKeys()) and
// written into a settings file key by key, so that everything else in the file stays as it
// was; and the effect lists of the command line ("1-57,118,-5").
#pragma once

#include "settings/SaverSettings.h"

#include <QList>
#include <QString>
#include <optional>
#include <span>

// A key of `keys` by its name, letter case ignored, optionally qualified by its section
// ("Caption.Position"); nullptr with the reason when no key or several keys have that name.
const TSettingKey* FindSettingKey(std::span<const TSettingKey> keys, const QString& name,
                                  QString* error);

// The value of a key given as text, or nothing with the reason:
// - Boolean: 1, 0, true or false;
// - integer: the settings file's integer forms (decimal, "0x" or "$" hexadecimal), within the
//   key's range where it has one (ImageInterval 1..1000 s, EffectSpeed 1..5, Position 0..5);
// - colour: an integer 0..0xFFFFFF as the file holds it (0x00BBGGRR), or #RRGGBB;
// - string: the text, at most TProfileFile::kMaxStringLength characters.
std::optional<TSettingValue> ParseSettingValue(const TSettingKey& key, const QString& text,
                                               QString* error);

struct TSettingAssignment {
    const TSettingKey* Key;
    TSettingValue Value;
};

// "KEY=VALUE" (the value may be empty and may hold '='), checked as above.
std::optional<TSettingAssignment> ParseAssignment(std::span<const TSettingKey> keys,
                                                  const QString& text, QString* error);

// Stores the value in its field of the record.
void ApplyAssignment(TSaverSetting& settings, const TSettingAssignment& assignment);

// Why the file cannot take these texts (a name for the message, and the text): its encoding
// has no byte for some of their characters, which are named ("FILE is written in the Windows
// code page (Windows-1252), which has no "東", "京" (ScrName): ..."). Empty when it takes them.
QString UnencodableText(const TProfileFile& file,
                        const QList<std::pair<QString, QString>>& namedTexts);

// Writes each value where its key stands in the file (added to its section when missing).
// Nothing is written when a text value holds characters the file's encoding cannot hold (the
// reason as UnencodableText gives it); otherwise it stops at the first value that cannot be
// written, with "Unable to write to FILE: REASON".
bool WriteAssignments(const TProfileFile& file, const QList<TSettingAssignment>& assignments,
                      QString* error);

// The effects a list gives. Items are separated by commas: N or N-M switches effects on,
// -N or -N-M switches them off, in order. A list that begins by switching on starts from no
// effect ("1-57,118,-5": 1..4, 6..57 and 118); one that begins by switching off starts from
// the saver's own set, every effect but 119..122 ("-5": all those but 5). Effects 119..122 are
// never shown by the saver (its settings file can only switch effects off): a range passes
// over them, naming one alone to switch it on is an error. Numbers run 1..127.
std::optional<TEffectSet> ParseEffectList(const QString& list, QString* error);

// The effect set the saver reads when no effect is switched off: 1..127 but 119..122.
TEffectSet DefaultEffects();

// Makes section "Transitions" read as `effects`: each effect of DefaultEffects() not in
// `effects` and not switched off already gets key 3 * N with value 0, and each key that
// switches off an effect of `effects` gets the value 1. Keys that read as wanted already stay
// as they are, so a new file gets only the keys of the effects switched off.
bool WriteEffects(const TProfileFile& file, const TEffectSet& effects, QString* error);

// Why a write to a profile file could not happen, as far as the file system tells; called at
// once after the failed write, whose system reason (errno) is the last word.
QString WriteFailureReason(const QString& path);
