// The millisecond clock and sleeping, from the backend (manual on the virtual machine).
#include "backend/Backend.h"
#include "platform/host.h"

DWORD GetTickCount() { return platform::backend().ticks(); }

void Sleep(DWORD milliseconds) { platform::backend().sleep(milliseconds); }
