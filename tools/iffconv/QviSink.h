// Where a QVI file goes: a byte sink that can also be positioned back into what it has
// written (the loop and length fields are filled in last). A file and a memory sink are
// offered. Stands on the C++ library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class QviSink
{
public:
    virtual ~QviSink() = default;

    // Writes `count` bytes at the current position; false when they could not all be written.
    virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;

    // Writes `count` copies of one 16-bit sample (two bytes, as given); false on failure.
    virtual bool writeRepeated(std::uint8_t first, std::uint8_t second, std::uint64_t count);

    // Moves the write position to `offset` bytes from the start; false on failure.
    virtual bool seek(std::uint64_t offset) = 0;

    // Pushes everything written so far to its destination; false on failure.
    virtual bool flush() = 0;
};

// A file created (or truncated) for binary writing.
class QviFileSink : public QviSink
{
public:
    explicit QviFileSink(const char* path);
    ~QviFileSink() override;
    QviFileSink(const QviFileSink&) = delete;
    QviFileSink& operator=(const QviFileSink&) = delete;

    // False when the file could not be created.
    bool isOpen() const { return file_ != nullptr; }

    // Closes the file; false when the last bytes could not be written.
    bool close();

    bool write(const std::uint8_t* bytes, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    bool flush() override;

private:
    std::FILE* file_;
};

// A growing byte buffer, for tests and for callers that want the file in memory.
class QviMemorySink : public QviSink
{
public:
    bool write(const std::uint8_t* bytes, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    bool flush() override { return true; }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};
