// imagesaver-tool inspect SAVER_EXECUTABLE_PATH [--json]: what a saver started from that
// path would read. The path need not exist: its folder and name are what count.
#include "ToolCommands.h"

#include "settings/MediaLists.h"
#include "settings/SaverSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// Pairs a key name with a pointer into Settings, so the JSON and text printers walk the same five
// lists in the same order and show what LoadSettings left there.
struct TNamedList {
    const char* Name;
    const QStringList* List;
};

QList<TNamedList> MediaLists() {
    return {{"PictureList", &Settings.PictureList},
            {"MusicList", &Settings.MusicList},
            {"FlashList", &Settings.FlashList},
            {"VideoList", &Settings.VideoList},
            {"WebList", &Settings.WebList}};
}

// Collects, in ascending order, the numbers 0 to 127 whose bit is set in EnabledEffects.
QList<int> EnabledEffectNumbers() {
    QList<int> numbers;
    for (int n = 0; n < 128; ++n)
        if (Settings.EnabledEffects.test(size_t(n))) numbers << n;
    return numbers;
}

// Tries bool, then int32_t, and takes any other value as a QString.
QJsonValue ToJson(const TSettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    if (const int32_t* i = std::get_if<int32_t>(&value)) return *i;
    return std::get<QString>(value);
}

QString ToText(const TSettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const int32_t* i = std::get_if<int32_t>(&value)) return QString::number(*i);
    return std::get<QString>(value);
}

// These names and values open both outputs, in this order.
QList<std::pair<QString, QString>> Locations() {
    return {{QStringLiteral("SaverFolder"), SaverFolder},
            {QStringLiteral("SaverName"), SaverName},
            {QStringLiteral("SettingsFileName"), SettingsFileName},
            {QStringLiteral("BuilderFolder"), BuilderFolder},
            {QStringLiteral("TempImageFile"), Settings.TempImageFile}};
}

// QJsonObject writes its keys sorted by name, so the JSON output is alphabetical rather than in
// the order the keys are inserted here.
void PrintJson() {
    QJsonObject o;
    for (const auto& [name, value] : Locations()) o[name] = value;
    o[QStringLiteral("SettingsFileExists")] = QFileInfo(SettingsFileName).isFile();
    o[QStringLiteral("SettingsFileProblem")] = SettingsIni.LoadProblem(); // empty: none
    // Each setting is stored under its bare key name, without its section.
    for (const TSettingKey& key : SettingKeys())
        o[QString::fromLatin1(key.Key)] = ToJson(SettingValue(Settings, key));
    QJsonArray effects;
    for (int n : EnabledEffectNumbers()) effects.append(n);
    o[QStringLiteral("EnabledEffects")] = effects;
    for (const TNamedList& list : MediaLists())
        o[QString::fromLatin1(list.Name)] = QJsonArray::fromStringList(*list.List);
    QJsonArray dropped;
    for (const TDroppedMediaEntry& d : DroppedMediaEntries)
        dropped.append(QJsonObject{{QStringLiteral("Section"), d.Section},
                                   {QStringLiteral("Entry"), d.Entry},
                                   {QStringLiteral("Reason"), d.Reason}});
    o[QStringLiteral("DroppedEntries")] = dropped;
    QJsonArray cutOff;
    // Count repeats the length of Entries, so a reader need not count them.
    for (const TCutOffMediaEntries& c : CutOffMediaEntries)
        cutOff.append(
            QJsonObject{{QStringLiteral("Section"), c.Section},
                        {QStringLiteral("Count"), int(c.Entries.size())},
                        {QStringLiteral("Entries"), QJsonArray::fromStringList(c.Entries)}});
    o[QStringLiteral("CutOffEntries")] = cutOff;
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
}

// Writes UTF-8 whatever the locale's encoding.
void PrintLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
}

void PrintText() {
    for (const auto& [name, value] : Locations()) PrintLine(name + QStringLiteral(": ") + value);
    if (!QFileInfo(SettingsFileName).isFile())
        PrintLine(QStringLiteral("(no settings file: every key has its default)"));
    if (const QString problem = SettingsIni.LoadProblem(); !problem.isEmpty())
        PrintLine(QStringLiteral("SettingsFileProblem: ") + problem);
    QString section;
    for (const TSettingKey& key : SettingKeys()) {
        // A section header is printed only when the section changes. If SettingKeys() lists keys
        // of one section apart, that header appears more than once.
        if (section != QLatin1String(key.Section)) {
            section = QString::fromLatin1(key.Section);
            PrintLine(QStringLiteral("[%1]").arg(section));
        }
        // This gives lines such as "  Key = 42". Keys whose WrittenBack is false get "  (never
        // written)" appended.
        PrintLine(QStringLiteral("  %1 = %2%3")
                      .arg(QLatin1String(key.Key), ToText(SettingValue(Settings, key)),
                           key.WrittenBack ? QString() : QStringLiteral("  (never written)")));
    }
    QStringList effects;
    for (int n : EnabledEffectNumbers()) effects << QString::number(n);
    PrintLine(
        QStringLiteral("EnabledEffects (%1): %2").arg(effects.size()).arg(effects.join(u' ')));
    for (const TNamedList& list : MediaLists()) {
        PrintLine(QStringLiteral("%1 (%2):").arg(QLatin1String(list.Name)).arg(list.List->size()));
        for (const QString& entry : *list.List) PrintLine(QStringLiteral("  ") + entry);
    }
    PrintLine(QStringLiteral("Dropped entries (%1):").arg(DroppedMediaEntries.size()));
    for (const TDroppedMediaEntry& d : DroppedMediaEntries)
        PrintLine(QStringLiteral("  [%1] %2: %3").arg(d.Section, d.Entry, d.Reason));
    for (const TCutOffMediaEntries& c : CutOffMediaEntries) {
        // The header names the size of the key-name block in bytes, read from
        // TProfileFile::kKeyNameBlockSize.
        PrintLine(QStringLiteral("Entries cut off by the %1-byte key-name block, [%2] (%3):")
                      .arg(QString::number(TProfileFile::kKeyNameBlockSize), c.Section,
                           QString::number(c.Entries.size())));
        for (const QString& entry : c.Entries) PrintLine(QStringLiteral("  ") + entry);
    }
}

} // namespace

int RunInspect(const QStringList& args) {
    QStringList paths = args;
    // Every "--json" is removed, so the flag may stand before or after the path and may appear
    // more than once.
    const bool json = paths.removeAll(QStringLiteral("--json")) > 0;
    // Exactly one argument must remain. Only a leading "--" is refused, so a path such as "-x" is
    // accepted.
    if (paths.size() != 1 || paths.first().startsWith(QStringLiteral("--")))
        return ToolUsageError(kInspectUsage);
    // A relative path counts from the current folder, as the saver's own /proc/self/exe would.
    SetExecutablePath(QDir::cleanPath(QDir::current().absoluteFilePath(paths.first())));
    // Both printers read Settings and the location globals, so they run only after the path is set
    // and the settings are loaded.
    LoadSettings();
    if (json)
        PrintJson();
    else
        PrintText();
    return 0;
}
