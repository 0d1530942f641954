#include "settings/SaverSettings.h"

TSaverSetting Settings;
QString SaverFolder;
QString SaverName;
QString SettingsFileName;
QString BuilderFolder;
