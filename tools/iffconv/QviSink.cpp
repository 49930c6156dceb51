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
        file_ = std::fopen(path, "wb");
        return;
    }
    struct stat old;
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? old.st_mode & 07777 : newFileMode();

    std::string pattern = target.string() + ".XXXXXX";
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return;
    file_ = ::fdopen(descriptor, "w+b");
    if (!file_ || ::fchmod(descriptor, mode) != 0) {
        if (!file_)
            ::close(descriptor);
        ::unlink(pattern.c_str());
        discard();
        return;
    }
    target_ = target.string();
    temporary_ = pattern;
}

QviFileSink::~QviFileSink() { discard(); }

void QviFileSink::discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool QviFileSink::commit()
{
    if (!file_)
        return false;
    if (temporary_.empty()) {
        bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return closed;
    }
    // The data must be on the disk before the name points to it, or a crash could leave an
    // empty file where the old one was.
    bool written = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

bool QviFileSink::write(const std::uint8_t* bytes, std::size_t count)
{
    return file_ && std::fwrite(bytes, 1, count, file_) == count;
}

bool QviFileSink::seek(std::uint64_t offset)
{
    return file_ && std::fseek(file_, long(offset), SEEK_SET) == 0;
}

bool QviFileSink::flush() { return file_ && std::fflush(file_) == 0; }

bool QviMemorySink::write(const std::uint8_t* bytes, std::size_t count)
{
    if (position_ + count > bytes_.size())
        bytes_.resize(position_ + count);
    if (count)
        std::memcpy(bytes_.data() + position_, bytes, count);
    position_ += count;
    return true;
}

bool QviMemorySink::seek(std::uint64_t offset)
{
    if (offset > bytes_.size())
        return false;
    position_ = std::size_t(offset);
    return true;
}
