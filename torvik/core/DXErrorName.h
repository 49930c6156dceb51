// The symbolic name of a DirectDraw or Direct3D result code, for the log line that follows a
// failed platform call (the second of the two level-1 warnings).
#pragma once

// The name the DirectX 6 headers give `code` (its low 32 bits), or "Unknown"; a constant,
// static string, never null.
const char* getDXErrorName(long code);
