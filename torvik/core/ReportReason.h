// The one line that says why a loader or factory gave nothing: a level-2 warning
// "<subject>: <reason>", so that a caller who raises the debug level learns what was wrong
// with the file or the call.
#pragma once

#include <string>

// Writes "<code> Warning: <subject>: <reason>" at level 2; `code` is the platform's result
// where one caused the failure, 0 otherwise.
void reportReason(const std::string& subject, const std::string& reason, long code = 0);

// The subject of such a line for a call on a named file or member: `function "name"`.
std::string namedSubject(const char* function, const char* name);

// Why the file at `path` cannot be opened for reading, in the system's words ("No such file or
// directory"); "it is a folder" for one; empty when it can be opened.
std::string fileProblem(const char* path);
