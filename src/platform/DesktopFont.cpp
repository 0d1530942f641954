/*
 * Asks fontconfig, through its default configuration, which family it matches for the "sans-serif"
 * alias; each pattern is freed by its unique_ptr, and any failed step or an empty name gives "Sans
 * Serif".
 */
#include "platform/DesktopFont.h"

#include <fontconfig/fontconfig.h>
#include <memory>

QString DesktopSansSerifFamily() {
    const QString fallback = QStringLiteral("Sans Serif");
    // The process-wide configuration, as Qt's own font database uses it.
    const std::unique_ptr<FcPattern, void (*)(FcPattern*)> wanted(
        FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")), FcPatternDestroy);
    if (!wanted || !FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern)) return fallback;
    // Fills the properties still unset, such as size and weight, with fontconfig's defaults, which
    // a pattern needs before it is matched.
    FcDefaultSubstitute(wanted.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, void (*)(FcPattern*)> found(
        FcFontMatch(nullptr, wanted.get(), &result), FcPatternDestroy);
    FcChar8* family = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        !family)
        return fallback;
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
    return name.isEmpty() ? fallback : name;
}
