// Named resources: loose files, the members of an archive being read, or an archive being
// written. Every resource is handed out as a standard input stream that the caller reads and
// gives back with `close`; the ResourceStream owns it until then.
//
// An archive is a plain run of members, each a header (name length, name, data offset, unpacked
// size, stored size, flags; 32-bit little-endian integers) followed by its data, optionally
// zlib-compressed and then DES-enciphered. There is no file header and no central directory.
#pragma once

#include <iosfwd>

#include "torvik/Export.h"
#include "torvik/Tracked.h"

// A source of named resources, or an archive being written; ended with `release`.
class TORVIK_API ResourceStream : public Tracked {
public:
    // Operation 0 `release` ends the stream and every member stream still open; operation 1
    // `getTypeName` answers "ResourceStream".

    // The member or loose file `name` as a stream owned by this ResourceStream; null when it is
    // not found or not readable, and always while writing.
    virtual std::istream* open(const char* name) = 0;
    // Destroys a stream that `open` handed out (with every layer under it): 1; 0 for any other
    // stream, which is left alone.
    virtual int close(std::istream* stream) = 0;
    // Reads `size` bytes of `name` into `buffer` (-1: all of it, as getSize tells); answers
    // `buffer`, or null when the resource cannot be opened. A shorter resource leaves the rest
    // of the buffer untouched.
    virtual char* read(const char* name, char* buffer, int size) = 0;
    // The resource's size in bytes (a member's unpacked size); -1 when not found.
    virtual int getSize(const char* name) = 0;
    // Appends a member of `size` bytes read from `source`: 0; -1117 when this stream does not
    // write an archive (or its file cannot be written), -1118 when the name is already there,
    // -1119 when `source` ends early (the member is then dropped from the archive again).
    virtual int addMember(const char* name, std::istream* source, int size) = 0;
    // The same from a block of memory.
    virtual int addMember(const char* name, const char* data, int size) = 0;
    // Members added from now on are compressed when `on` is non-zero; answers 0.
    virtual int setCompression(int on) = 0;
    // The key text for enciphering added members and deciphering opened ones (null or empty:
    // none); only its first 8 bytes count, a shorter text is padded with zero bytes. Answers 0.
    virtual int setKey(const char* key) = 0;
    // 0, or -1 when the archive could not be opened for reading or created for writing.
    virtual int getStatus() = 0;

protected:
    virtual ~ResourceStream() = default;
};

// Loose files: names are file paths.
TORVIK_API ResourceStream* newResourceStream();
// Writes an archive into `out`, from where it stands; takes `out` over and deletes it at the end.
TORVIK_API ResourceStream* newResourceStream(std::ofstream* out);
// `create` non-zero: creates (or truncates) the archive file `fileName` for writing; 0: reads the
// directory of the archive file `fileName`.
TORVIK_API ResourceStream* newResourceStream(const char* fileName, int create);
// Makes `stream` the default resource stream (used where a function is given no stream),
// releasing the previous default unless it is the same stream; answers `stream`.
TORVIK_API ResourceStream* setDefaultResourceStream(ResourceStream* stream);
