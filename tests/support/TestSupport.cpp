// Shared test helpers (see TestSupport.h).
#include "TestSupport.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace testsupport {

// The test main makes the scratch directory current before each test, so a test that changes
// directory also changes this answer.
std::filesystem::path scratchDir() { return std::filesystem::current_path(); }

std::filesystem::path testData(const std::string& relative)
{
    return std::filesystem::path(TORVIK_TESTDATA) / relative;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int run(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> chunk;
    size_t got;
    // Reads to the end even when the caller wants no output; otherwise a command that prints a lot
    // could block on a full pipe.
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        if (output)
            output->append(chunk.data(), got);
    int status = pclose(pipe);
    // A command ended by a signal gives -1, the same answer as a failed popen; a command the shell
    // cannot find gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveProgram(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

HWND makeWindow(const char* className, int width, int height, DWORD style)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = WNDCLASSEXA_SIZE;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = className;
    // The result is ignored because a repeated class name fails to register, and the class from
    // the earlier call then serves the window.
    RegisterClassExA(&windowClass);
    return CreateWindowExA(
        0, className, className, style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace testsupport
