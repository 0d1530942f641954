/*
 * Reads string and integer values of registry keys that are kept as sections of one profile file.
 * A key path becomes a section name, and an empty value name becomes "@". Open returns a key only
 * when its section stands in the file, and every later read goes through that key's TProfileFile
 * with the normalized section name.
 */
#include "platform/Registry.h"

#include <QDir>

namespace {

// The section name of a key path: '\' separators, no leading or trailing separator.
QString SectionOf(QString path) {
    // Example: "/Software/X/" becomes "\Software\X\", and the two loops then trim it to
    // "Software\X".
    path.replace(u'/', u'\\');
    while (path.startsWith(u'\\')) path.remove(0, 1);
    while (path.endsWith(u'\\')) path.chop(1);
    return path;
}

QString ValueName(const QString& name) {
    return name.isEmpty() ? QStringLiteral("@") : name;
}

} // namespace

QString RegistryFileName() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/imagesaver/registry.ini");
}

std::optional<TRegistryKey> TRegistryKey::Open(const QString& path) {
    TRegistryKey key(SectionOf(path));
    // A path made only of separators trims to empty and is refused.
    if (key.FPath.isEmpty() || !key.FFile.SectionExists(key.FPath)) return std::nullopt;
    return key;
}

bool TRegistryKey::ValueExists(const QString& name) const {
    const QString value = ValueName(name);
    // The names are compared without regard to letter case, as the file's own lookups do.
    for (const QString& n : FFile.ReadSection(FPath))
        if (n.compare(value, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TRegistryKey::ReadString(const QString& name) const {
    return FFile.ReadString(FPath, ValueName(name), QString());
}

std::optional<int32_t> TRegistryKey::ReadInteger(const QString& name) const {
    int32_t value = 0;
    // A missing value reads as empty text and is parsed like any other; a false result gives
    // nullopt.
    if (!ParseProfileInteger(FFile.ReadString(FPath, ValueName(name), QString()), value))
        return std::nullopt;
    return value;
}
