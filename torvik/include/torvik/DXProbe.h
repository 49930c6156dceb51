// Probing the machine before (or instead of) making a console: the installed DirectX level and
// the Windows platform, and a snapshot of every display driver, sound device and input device in
// the file "dxenum.bin" (a tree of tagged, size-prefixed chunks; docs/settings-and-backends.md
// gives its layout).
#pragma once

#include "torvik/Export.h"

// version: 0, 0x100, 0x200, 0x300, 0x500 or 0x600; platform: 0 unknown, 1 Windows 95 family,
// 2 Windows NT. Failures go to the debugger output, never to the log.
TORVIK_API void GetDXVersion(unsigned long* version, unsigned long* platform);

// Writes "dxenum.bin" in the current directory, replacing it whole.
TORVIK_API void createDXEnum();
