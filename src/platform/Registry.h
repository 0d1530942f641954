// The registry stand-in. The saver reads a few values that Windows keeps in the registry
// under HKEY_CURRENT_USER; here they live in the profile file
// ${XDG_CONFIG_HOME:-~/.config}/imagesaver/registry.ini. Each section is a key path with
// '\' between its parts and no leading '\' ("[Software\Quenbry\OrvelPro]", letter case
// ignored); "@" names the key's default (unnamed) value, any other name a named value:
//
//   [Software\Quenbry\OrvelPro]
//   @=/opt/Pellax/Screensaver Pro
//
//   [Control Panel\desktop]
//   ScreenSaveUsePassword=1
//
// Values are text; an integer value is text in the profile-file integer form.
#pragma once

#include "platform/ProfileFile.h"

#include <QString>
#include <cstdint>
#include <optional>

QString RegistryFileName();

class TRegistryKey {
public:
    // The key at path ("\Software\Quenbry\X" or "Software/Quenbry/X" alike) when it exists:
    // a section of that name stands in the file, with values or without. Never creates it.
    static std::optional<TRegistryKey> Open(const QString& path);

    const QString& Path() const { return FPath; }
    bool ValueExists(const QString& name) const;
    // The value as text; an empty name reads the default value. A missing value reads as "".
    QString ReadString(const QString& name) const;
    // The value as a 32-bit integer; nothing when it is missing or not a number.
    std::optional<int32_t> ReadInteger(const QString& name) const;

private:
    TRegistryKey(QString path) : FPath(std::move(path)), FFile(RegistryFileName()) {}
    QString FPath;
    TProfileFile FFile;
};
