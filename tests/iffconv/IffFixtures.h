// Helpers for the IFF2QVI tests: building IFF files chunk by chunk, running the converter
// (in-process or as the built executable), reading QVI fields, and asking the independent
// Python reader what an 8SVX file holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iffconv {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::string id;
    Bytes data;
};

Bytes bigEndian32(std::uint32_t value);
Bytes text(const std::string& s);

// FORM of `type` holding the chunks in order, odd ones padded, with the FORM length filled in.
Bytes form(const std::string& type, const std::vector<Chunk>& chunks);

// A 20-byte Voice8Header. `volume` is the 16.16 fixed-point volume.
Bytes vhdr(std::uint32_t oneShot, std::uint32_t repeat, std::uint32_t cycle, std::uint8_t compression = 0,
    std::uint32_t volume = 0x10000);

// The classic layout: NAME with exactly 22 bytes, then VHDR, then BODY.
Bytes classic(
    const std::string& type, const std::string& name22, const Bytes& voiceHeader, const Bytes& body);

// Counting bytes 0, 1, 2, ... (wrapping), `count` of them.
Bytes ramp(std::size_t count, std::uint8_t start = 0);

struct RunResult {
    int status = -1;
    std::string console;  // standard output
    std::string warnings;  // standard error
};

// The whole command in-process, with argv {"IFF2QVI", args...}.
RunResult convert(const std::vector<std::string>& args);

// The built executable, in the current directory.
RunResult convertWithExecutable(const std::vector<std::string>& args);

// Converts `input` (written as in.iff) to out.qvi in-process and returns the QVI bytes.
Bytes convertBytes(const Bytes& input, RunResult* run = nullptr);

std::int32_t le32(const Bytes& qvi, std::size_t offset);

// The fields a QVI header carries, read back from a file.
struct QviFields {
    std::int32_t loopStart, loopEnd, length;
    std::uint8_t loopFlag, volume;
    std::string instrumentName, sampleName;  // the 20 bytes as they stand
    Bytes data;  // the sample bytes between header and closing block
};
QviFields readQvi(const Bytes& qvi);

// `iff8svx.py facts` of a file: key -> value; "name" and "body" decoded from hex.
struct Facts {
    std::map<std::string, std::string> values;
    Bytes name, body;
    long number(const std::string& key) const { return std::stol(values.at(key)); }
};
Facts factsOf(const std::string& path);

// Runs the Python tool's "edit" command (see iff8svx.py); false when it failed.
bool editWithScript(const std::string& arguments);

// The banner lines every run starts with.
extern const char* const Banner;

// The console text after the banner; a test failure when the banner is not there.
std::string afterBanner(const std::string& console);

// The 427 header bytes as the tracker's layout gives them, zero at the places a conversion
// fills (9-28, 148-167, 405-417, 421); `filled` lists those places.
Bytes instrumentLayout();
bool filled(std::size_t offset);

}  // namespace iffconv
