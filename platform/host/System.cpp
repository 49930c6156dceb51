// Debugger output and the version query. Debugger lines go to stderr when TORVIK_DEBUG_OUTPUT is
// set, and are kept for the test API only while it asks.
#include "host/System.h"

#include "platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::host {

namespace {
std::mutex outputLock;
bool recordingOutput = false;  // guarded by outputLock
std::vector<std::string> outputLines;
}  // namespace

void recordDebugOutput(bool on)
{
    std::lock_guard<std::mutex> guard(outputLock);
    recordingOutput = on;
    if (!on)
        outputLines.clear();
}

std::vector<std::string> debugOutput()
{
    std::lock_guard<std::mutex> guard(outputLock);
    return outputLines;
}

void clearDebugOutput()
{
    std::lock_guard<std::mutex> guard(outputLock);
    outputLines.clear();
}

VersionAnswer& versionAnswer()
{
    static VersionAnswer answer;
    return answer;
}

}  // namespace platform::host

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    {
        std::lock_guard<std::mutex> guard(platform::host::outputLock);
        if (platform::host::recordingOutput)
            platform::host::outputLines.emplace_back(text);
    }
    if (std::getenv("TORVIK_DEBUG_OUTPUT"))
        std::fputs(text, stderr);
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    const platform::host::VersionAnswer& answer = platform::host::versionAnswer();
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA) || answer.fails)
        return FALSE;
    info->dwMajorVersion = answer.major;
    info->dwMinorVersion = answer.minor;
    info->dwBuildNumber = answer.build;
    info->dwPlatformId = answer.platformId;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}
