// What the host layer keeps of debugger output and the version answer, for the test API.
#pragma once

#include "platform/host.h"

#include <string>
#include <vector>

namespace platform::host {

// Debugger lines are kept only while the test API asks (off by default, forgotten when turned off).
void recordDebugOutput(bool on);
std::vector<std::string> debugOutput();
void clearDebugOutput();

// The system GetVersionExA reports: an NT-family system of version 5.1 unless a test sets another.
struct VersionAnswer {
    DWORD major = 5;
    DWORD minor = 1;
    DWORD build = 2600;
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    bool fails = false;
};
VersionAnswer& versionAnswer();

// Interfaces a test took away: QueryInterface of the stand-ins answers E_NOINTERFACE for them.
bool interfaceHidden(const IID& iid);
void hideInterface(const IID& iid);
// Modules and exports a test took away from LoadLibraryA and GetProcAddress.
void hideModule(const std::string& name);
void hideExport(const std::string& module, const std::string& name);
void restoreSystem();

}  // namespace platform::host
