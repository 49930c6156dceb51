// The file and memory sinks.
#include "QviSink.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode a new file gets from fopen: 0666 less the process's umask.
mode_t newFileMode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

QviFileSink::QviFileSink(const char* path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target = path;
    if (fs::is_symlink(target, error)) {
        // The file the link points to is replaced, and the link kept.
        fs::path resolved = fs::canonical(target, error);
        if (!error)
            target = resolved;
    }
    fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        file = std::fopen(path, "wb");
        return;
    }
    struct stat old;
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? old.st_mode & 07777 : newFileMode();

    std::string pattern = target.string() + ".XXXXXX";
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return;
    file = ::fdopen(descriptor, "w+b");
    if (!file || ::fchmod(descriptor, mode) != 0) {
        if (!file)
            ::close(descriptor);
        ::unlink(pattern.c_str());
        discard();
        return;
    }
    targetPath = target.string();
    temporaryPath = pattern;
}

QviFileSink::~QviFileSink() { discard(); }

void QviFileSink::discard()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    if (!temporaryPath.empty())
        ::unlink(temporaryPath.c_str());
    temporaryPath.clear();
}

bool QviFileSink::commit()
{
    if (!file)
        return false;
    if (temporaryPath.empty()) {
        bool closed = std::fclose(file) == 0;
        file = nullptr;
        return closed;
    }
    // The data must be on the disk before the name points to it, or a crash could leave an
    // empty file where the old one was.
    bool written = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!written || !closed || ::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        discard();
        return false;
    }
    temporaryPath.clear();
    return true;
}

bool QviFileSink::write(const std::uint8_t* bytes, std::size_t count)
{
    return file && std::fwrite(bytes, 1, count, file) == count;
}

bool QviFileSink::seek(std::uint64_t offset) { return file && std::fseek(file, long(offset), SEEK_SET) == 0; }

bool QviFileSink::flush() { return file && std::fflush(file) == 0; }

bool QviMemorySink::write(const std::uint8_t* bytes, std::size_t count)
{
    if (position + count > storedBytes.size())
        storedBytes.resize(position + count);
    if (count)
        std::memcpy(storedBytes.data() + position, bytes, count);
    position += count;
    return true;
}

bool QviMemorySink::seek(std::uint64_t offset)
{
    if (offset > storedBytes.size())
        return false;
    position = std::size_t(offset);
    return true;
}
