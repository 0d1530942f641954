#include "app/ProgramEntry.h"

int32_t SaverMode = 1;
uint32_t ParentWindow = 0;
uint32_t PreviousForegroundWindow = 0;

int RunProgram(int, char**) { return 0; }
