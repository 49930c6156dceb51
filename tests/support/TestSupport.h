// Helpers shared by every test binary: the per-test scratch directory, test data paths,
// reading and writing whole files, and running peer programs.
#pragma once

#include "platform/host.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The fresh directory the current test runs in (also the current directory).
std::filesystem::path scratchDir();

// A file of the checked-in test data (tests/data), by its path inside that folder.
std::filesystem::path testData(const std::string& relative);

std::vector<uint8_t> readFile(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);

// Runs a shell command (a peer such as sox or python3); returns its exit status and,
// when wanted, its standard output.
int run(const std::string& command, std::string* output = nullptr);

// True when the named program is on PATH (peer tests skip with a message otherwise).
bool haveProgram(const std::string& name);

// A top-level window of a class of its own (registered on first use, with DefWindowProcA), for
// the services that need a window (cooperative levels, the console's devices); null on failure.
HWND makeWindow(const char* className, int width, int height, DWORD style = WS_POPUP | WS_VISIBLE);

}  // namespace testsupport
