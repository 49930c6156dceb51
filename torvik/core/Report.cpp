// The log file "torvik.log": one whole line per call, the file opened and closed each time so
// a line is on disk when the call returns. One process-wide lock keeps lines whole when worker
// threads report while the caller does. The platform layer's own lines come in through its log
// sink, installed when the library is loaded, as infos of their level.
#include "torvik/Report.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/host.h"

namespace {

// Set by the caller, read by worker threads as they report.
std::atomic<int> debugLevel{0};
std::mutex logLock;

// Codes are 32-bit: a `long` code is written as its low 32 bits taken as signed.
std::string codeText(long code) { return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(code))); }

void appendLine(const std::string& line)
{
    std::lock_guard<std::mutex> guard(logLock);
    FILE* file = std::fopen("torvik.log", "a");
    if (!file)
        return;
    // Unbuffered, the line reaches the file in one append, so a second process writing the
    // same log cannot split it either.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

const char* textOf(const char* message) { return message ? message : "(null)"; }

void reportPlatformLine(int level, const char* text) { ReportInfo(text, level); }

// Opens no file: the sink only routes the platform's later lines.
const bool platformSinkInstalled = (platform::setLogSink(reportPlatformLine), true);

}  // namespace

void setDebugLevel(int level)
{
    debugLevel.store(level, std::memory_order_relaxed);
    if (level != 0)
        appendLine("----------------- DEBUG LEVEL: " + std::to_string(level)
            + " ----------------------------------\n");
}

void ReportError(long code, const char* message)
{
    appendLine(codeText(code) + " Error: " + textOf(message) + "\n");
}

void ReportWarning(long code, const char* message, int level)
{
    if (debugLevel.load(std::memory_order_relaxed) < level)
        return;
    appendLine(codeText(code) + " Warning: " + textOf(message) + "\n");
}

void ReportInfo(const char* message, int level)
{
    if (debugLevel.load(std::memory_order_relaxed) < level)
        return;
    appendLine(std::string(" Info: ") + textOf(message) + "\n");
}
