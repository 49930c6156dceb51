// Reporting: every Part of the library appends its progress, fallbacks and failures to the log
// file "torvik.log" in the current directory, one whole line per call. Errors are always
// written; warnings and infos only when the debug level is at least their level.
#pragma once

#include "torvik/Export.h"

// Stores the process-wide debug level; a level other than 0 also writes a banner line.
TORVIK_API void setDebugLevel(int level);
// Writes "<code> Error: <message>".
TORVIK_API void ReportError(long code, const char* message);
// Writes "<code> Warning: <message>" when the debug level is at least `level`.
TORVIK_API void ReportWarning(long code, const char* message, int level);
// Writes " Info: <message>" when the debug level is at least `level`.
TORVIK_API void ReportInfo(const char* message, int level);

// The symbolic name of a result code, for a program to print: the library's own codes
// (-1101 to -1124, such as "TORVIK_NO_SURFACE" for -1105), DirectDraw and Direct3D results by
// the names the log gives them (the common COM codes under their DirectDraw names, such as
// "DDERR_INVALIDPARAMS" for -2147024809), DirectSound and DirectInput results ("DSERR_BUFFERLOST"),
// and Windows Sockets error numbers ("WSAECONNRESET" for 10054); "Unknown" for any other code,
// 0 included. A constant string, never null, never to be freed.
TORVIK_API const char* getErrorName(int code);
