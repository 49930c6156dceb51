// Interface tracking: once enabled, every object a factory hands out is registered until it is
// released, and DestroyConsole reports (and for bitmaps dumps) the ones never released.
#pragma once

#include "torvik/Export.h"

// Turns tracking on for the rest of the process.
TORVIK_API void enableDiagnostics();
