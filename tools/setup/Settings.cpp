// qvr.cfg reading and writing, byte by byte so the layout never depends on the host's structs;
// the file is replaced whole or not at all (POSIX files).
#include "Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaverosetup {

namespace {

void putInt32(uint8_t* out, int32_t value)
{
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t getInt32(const uint8_t* in)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// The mode a new file gets from fopen: 0666 less the process's umask.
mode_t newFileMode()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int descriptor, const uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t done = ::write(descriptor, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// A device such as /dev/null cannot be replaced by a file; it is written as it stands.
bool writeInPlace(const std::string& path, const uint8_t* bytes, std::size_t size)
{
    int descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (descriptor < 0)
        return false;
    bool whole = writeAll(descriptor, bytes, size);
    int error = errno;
    bool closed = ::close(descriptor) == 0;
    if (!whole)
        errno = error;
    return whole && closed;
}

}  // namespace

std::array<uint8_t, kSettingsFileSize> encodeSettings(const Settings& settings)
{
    std::array<uint8_t, kSettingsFileSize> bytes{};
    putInt32(&bytes[0], settings.latency);
    putInt32(&bytes[4], settings.width);
    putInt32(&bytes[8], settings.height);
    bytes[12] = settings.windowed;
    bytes[13] = settings.extra;
    return bytes;
}

int decodeSettings(const uint8_t* bytes, std::size_t size, Settings& settings)
{
    // A field cut short by the end of the file keeps its earlier value whole rather than
    // mixing a few bytes of the file into it.
    int taken = 0;
    if (size >= 4) {
        settings.latency = getInt32(&bytes[0]);
        ++taken;
    }
    if (size >= 8) {
        settings.width = getInt32(&bytes[4]);
        ++taken;
    }
    if (size >= 12) {
        settings.height = getInt32(&bytes[8]);
        ++taken;
    }
    if (size >= 13) {
        settings.windowed = bytes[12];
        ++taken;
    }
    if (size >= 14) {
        settings.extra = bytes[13];
        ++taken;
    }
    return taken;
}

bool readSettings(const std::string& path, Settings& settings)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::array<uint8_t, kSettingsFileSize> bytes{};
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    decodeSettings(bytes.data(), got, settings);
    return true;
}

bool writeSettings(const std::string& path, const Settings& settings)
{
    auto bytes = encodeSettings(settings);
    std::string target = path;
    struct stat old { };
    if (::lstat(path.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) {
        // The file the link points to is replaced, and the link kept.
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return writeInPlace(path, bytes.data(), bytes.size());

    // The bytes go to a new file beside the old one, which is replaced only once they are all
    // on the disk: a full disk or a crash half-way leaves the earlier settings as they were.
    std::string temporary = target + ".XXXXXX";
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    mode_t mode = exists ? old.st_mode & 07777 : newFileMode();
    bool done = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, bytes.data(), bytes.size())
        && ::fsync(descriptor) == 0;
    done = ::close(descriptor) == 0 && done;
    if (done && ::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
}

}  // namespace quaverosetup
