// The filter streams: standard streams that read or write through a FilterBuffer of their own
// kind. They are stacked to read and write archive members: a window on a file, zlib
// inflating and deflating, DES deciphering and enciphering, and blocks of memory. A filter
// never owns its source or sink; destroying an output filter finishes its pending output.
#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "torvik/Export.h"
#include "torvik/FilterBuffer.h"
#include "torvik/InputFilter.h"
#include "torvik/OutputFilter.h"

// The common part of the input filters: a standard input stream over its own buffer.
class TORVIK_API InputFilterStream : public InputFilter, public std::istream {
public:
    ~InputFilterStream() override;
    // The standard unformatted read; answers the count read (short only at the end).
    int read(char* buffer, int size) override;

protected:
    // An input stream reading through `buffer`, which it owns.
    explicit InputFilterStream(std::unique_ptr<FilterBuffer> buffer);

private:
    std::unique_ptr<FilterBuffer> streamBuffer;
};

// The common part of the output filters: a standard output stream with a written counter.
class TORVIK_API OutputFilterStream : public OutputFilter, public std::ostream {
public:
    ~OutputFilterStream() override;
    int addWritten(int count) override;
    // The standard unformatted write; answers `size`.
    int write(const char* data, int size) override;
    // The bytes the buffer accepted so far.
    int getWritten() const { return written; }

protected:
    // An output stream writing through `buffer`, which it owns.
    explicit OutputFilterStream(std::unique_ptr<FilterBuffer> buffer);

private:
    int written = 0;
    std::unique_ptr<FilterBuffer> streamBuffer;
};

// A window of at most `length` bytes (none when length < 1) of `source`, from where it stands.
class TORVIK_API SliceInput : public InputFilterStream {
public:
    // The window of `length` bytes from where `source` stands now.
    SliceInput(std::istream* source, int length);
    // Where the source stood when the window was made (-1 when it could not tell).
    std::streamoff getStart() const { return start; }

private:
    std::streamoff start;
};

// The bytes of the zlib stream that `source` holds; a corrupt or cut stream ends early.
class TORVIK_API InflateInput : public InputFilterStream {
public:
    // Inflates what `source` holds from where it stands.
    explicit InflateInput(std::istream* source);
};

// Compresses what is written into a zlib stream on `sink`, completed when destroyed.
class TORVIK_API DeflateOutput : public OutputFilterStream {
public:
    // Deflates onto `sink` at the default level.
    explicit DeflateOutput(std::ostream* sink);
};

// Deciphers `source` with the first 8 bytes of `key` (a shorter key padded with zero bytes):
// whole 8-byte blocks in DES ECB, a final 1-7 byte tail taken as it stands.
class TORVIK_API DecipherInput : public InputFilterStream {
public:
    // Deciphers `source` with `key`.
    DecipherInput(std::istream* source, const char* key);
};

// Enciphers what is written onto `sink`, the counterpart of DecipherInput; the tail of 1-7
// bytes is written unchanged when the stream is destroyed.
class TORVIK_API EncipherOutput : public OutputFilterStream {
public:
    // Enciphers onto `sink` with `key`.
    EncipherOutput(std::ostream* sink, const char* key);
};

// The `size` bytes at `data` (not copied: the block must outlive the stream).
class TORVIK_API MemoryInput : public InputFilterStream {
public:
    // Reads the `size` bytes at `data`.
    MemoryInput(const char* data, int size);
};

// Fills the `size` bytes at `data`; writing past the block's end is refused.
class TORVIK_API MemoryOutput : public OutputFilterStream {
public:
    // Writes into the `size` bytes at `data`.
    MemoryOutput(char* data, int size);
};
