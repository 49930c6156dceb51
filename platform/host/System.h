// What the host layer keeps of debugger output and the version answer, for the test API.
#pragma once

#include "platform/host.h"

#include <string>
#include <vector>

namespace platform::host {

std::vector<std::string> debugOutput();
void clearDebugOutput();

// The system GetVersionExA reports: an NT-family system of version 5.1 unless a test sets another.
struct VersionAnswer {
    DWORD major = 5;
    DWORD minor = 1;
    DWORD build = 2600;
    DWORD platformId = VER_PLATFORM_WIN32_NT;
};
VersionAnswer& versionAnswer();

}  // namespace platform::host
