/*
 * Both hooks are empty on Linux; calling them has no effect.
 */
#include "platform/SaverSystem.h"

void SetSystemSaverRunning(bool) {}

void HideApplicationTopWindow() {}
