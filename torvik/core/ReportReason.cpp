// The reason lines of the loaders (ReportReason.h), over the reporting functions and the
// system's own texts for the errors of opening a file.
#include "core/ReportReason.h"

#include "torvik/Report.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr int reasonLevel = 2;

}  // namespace

void reportReason(const std::string& subject, const std::string& reason, long code)
{
    ReportWarning(code, (subject + ": " + reason).c_str(), reasonLevel);
}

std::string namedSubject(const char* function, const char* name)
{
    return std::string(function) + " \"" + (name ? name : "") + "\"";
}

std::string fileProblem(const char* path)
{
    if (!path || !*path)
        return "no file name was given";
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return "it is a folder";
    errno = 0;
    FILE* file = std::fopen(path, "rb");
    if (file) {
        std::fclose(file);
        return "";
    }
    int error = errno;
    return error ? std::generic_category().message(error) : "it cannot be opened";
}
