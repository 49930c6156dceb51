// Where a QVI file goes: a byte sink that can also be positioned back into what it has
// written (the loop and length fields are filled in last). A file and a memory sink are
// offered. Stands on the C++ library and POSIX files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class QviSink {
public:
    virtual ~QviSink() = default;

    // Writes `count` bytes at the current position; false when they could not all be written.
    virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;

    // Moves the write position to `offset` bytes from the start; false on failure.
    virtual bool seek(std::uint64_t offset) = 0;

    // Pushes everything written so far to its destination; false on failure.
    virtual bool flush() = 0;
};

// A file that takes the place of `path` only once it is whole: the bytes go to a temporary
// file in the same folder, which `commit` renames over `path`. Until then, and whenever a
// write fails, a file that was there stays as it was. A device named as the path (such as
// /dev/null) is written in place, as nothing can be put in its stead.
class QviFileSink : public QviSink {
public:
    explicit QviFileSink(const char* path);
    ~QviFileSink() override;  // removes the temporary file when nothing was committed
    QviFileSink(const QviFileSink&) = delete;
    QviFileSink& operator=(const QviFileSink&) = delete;

    // False when the file could not be created.
    bool isOpen() const { return file != nullptr; }

    // Writes the last bytes out and puts the file in place; false when that failed (the
    // earlier file, if any, is then untouched).
    bool commit();

    bool write(const std::uint8_t* bytes, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    bool flush() override;

private:
    void discard();

    std::FILE* file = nullptr;
    std::string targetPath;  // the file to replace; empty when writing a device in place
    std::string temporaryPath;
};

// A growing byte buffer, for tests and for callers that want the file in memory.
class QviMemorySink : public QviSink {
public:
    bool write(const std::uint8_t* bytes, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    bool flush() override { return true; }

    const std::vector<std::uint8_t>& bytes() const { return storedBytes; }

private:
    std::vector<std::uint8_t> storedBytes;
    std::size_t position = 0;
};
