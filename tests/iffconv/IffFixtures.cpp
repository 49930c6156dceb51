// The test helpers of IffFixtures.h.
#include "IffFixtures.h"

#include "Iff2Qvi.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

namespace iffconv {

// These two lines must match what the converter prints after its title line; afterBanner compares
// them exactly.
const char* const Banner = "Usage  : IFF2QVI <infile> <outfile>\nExample: IFF2QVI myvoc.iff myvoc.qvi\n";

// Removes the title line and the usage lines, so that tests compare only what a run itself says.
// The title is checked as a prefix, so more text may follow it on its line. A mismatch is recorded
// as a failure but does not stop the test.
std::string afterBanner(const std::string& console)
{
    const std::string title = "IFF2QVI Sample Converter v0.2";
    std::size_t lineEnd = console.find('\n');
    EXPECT_EQ(console.compare(0, title.size(), title), 0) << console;
    // With no line end there is no banner to remove, and the caller's comparison then shows the
    // whole text.
    if (lineEnd == std::string::npos)
        return console;
    std::string rest = console.substr(lineEnd + 1);
    EXPECT_EQ(rest.compare(0, std::string(Banner).size(), Banner), 0) << console;
    // The min keeps substr from throwing when the text is shorter than the banner.
    return rest.substr(std::min(rest.size(), std::string(Banner).size()));
}

namespace {

// A stretch of template bytes at a fixed offset. Offsets that no run covers are zero.
struct LayoutRun {
    std::size_t offset;
    std::string bytes;  // hexadecimal
};

// Offsets and bytes as the instrument layout lists them.
const LayoutRun layoutRuns[] = {
    {0, "51554156494e5330"},  // QUAVINS0
    {29, "ff"},
    {31, "556e7469746c6564"},  // Untitled
    {51, "0101000000010000000100"},
    {63, "40104040"},
    {72, "0a0000000a0000100000000040000000"},
    {88, "0a0000000a0000100000000040000010000000100000"},
    {111, "4040404040404040404040404040404040404040"},
    {131, "8080404040404040404040408000000001"},
    {212, "556e6e616d6564"},  // Unnamed
    {276, "556e6e616d6564"},
    {340, "556e6e616d6564"},
    {404, "3c"},
    {422, "3f"},
};

}  // namespace

// Builds the 427-byte header from the runs, two hexadecimal digits to a byte: "51" at offset 0
// becomes 0x51. It is written out separately from the converter, so it can serve as an independent
// expectation.
Bytes instrumentLayout()
{
    Bytes header(427, 0);
    for (const LayoutRun& run : layoutRuns)
        for (std::size_t i = 0; i < run.bytes.size() / 2; ++i)
            header[run.offset + i] = std::uint8_t(std::stoi(run.bytes.substr(2 * i, 2), nullptr, 16));
    return header;
}

// True for the offsets that a conversion sets itself: the two 20-byte names, the loop start, loop
// end, flag and length from 405 to 417, and the volume. Both ends of each range are included.
bool filled(std::size_t offset)
{
    return (offset >= 9 && offset <= 28) || (offset >= 148 && offset <= 167)
        || (offset >= 405 && offset <= 417) || offset == 421;
}

Bytes bigEndian32(std::uint32_t value)
{
    return {
        std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A chunk states its size without the pad byte, while the FORM size counts the type, the chunk
// headers and the pads. An AUTH of 3 bytes states 3 but takes 12, so a file with nothing else has
// a FORM size of 16 and 24 bytes in all.
Bytes form(const std::string& type, const std::vector<Chunk>& chunks)
{
    Bytes inner = text(type);
    for (const Chunk& chunk : chunks) {
        Bytes id = text(chunk.id), size = bigEndian32(std::uint32_t(chunk.data.size()));
        inner.insert(inner.end(), id.begin(), id.end());
        inner.insert(inner.end(), size.begin(), size.end());
        inner.insert(inner.end(), chunk.data.begin(), chunk.data.end());
        if (chunk.data.size() & 1)
            inner.push_back(0);
    }
    Bytes file = text("FORM"), size = bigEndian32(std::uint32_t(inner.size()));
    file.insert(file.end(), size.begin(), size.end());
    file.insert(file.end(), inner.begin(), inner.end());
    return file;
}

// Makes the 20 bytes of VHDR data in file order: three 32-bit counts, rate, octaves and
// compression in four bytes, then the 32-bit volume at 16.
Bytes vhdr(std::uint32_t oneShot, std::uint32_t repeat, std::uint32_t cycle, std::uint8_t compression,
    std::uint32_t volume)
{
    Bytes v;
    for (std::uint32_t field : {oneShot, repeat, cycle}) {
        Bytes b = bigEndian32(field);
        v.insert(v.end(), b.begin(), b.end());
    }
    v.insert(v.end(), {0x1F, 0x40, 1, compression});  // 8000 Hz, one octave
    Bytes vol = bigEndian32(volume);
    v.insert(v.end(), vol.begin(), vol.end());
    return v;
}

// The name is cut or zero-filled to 22 bytes, which fixes VHDR at 42, the BODY size at 74 and the
// samples at 78. The tests that edit or cut files by offset depend on this.
Bytes classic(const std::string& type, const std::string& name22, const Bytes& voiceHeader, const Bytes& body)
{
    Bytes name = text(name22);
    name.resize(22, 0);
    return form(type, {{"NAME", name}, {"VHDR", voiceHeader}, {"BODY", body}});
}

// Values wrap at 256: from 0xF0, the 17th byte is 0x00.
Bytes ramp(std::size_t count, std::uint8_t start)
{
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i)
        b[i] = std::uint8_t(start + i);
    return b;
}

// Runs the converter inside the test process. The pointers in argv refer to the strings in args,
// which outlive the call, and the closing null is not counted in argc.
RunResult convert(const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {"IFF2QVI"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::ostringstream console, warnings;
    RunResult run;
    run.status = runIFF2QVI(int(args.size() + 1), argv.data(), console, warnings);
    run.console = console.str();
    run.warnings = warnings.str();
    return run;
}

// Runs the built program through a shell. Arguments stand in single quotes, so spaces are kept,
// but an argument must not contain a single quote. Standard error goes to stderr.txt in the
// working directory, which keeps it apart from the console text.
RunResult convertWithExecutable(const std::vector<std::string>& args)
{
    std::string command = "'" IFF2QVI_EXECUTABLE "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " 2>stderr.txt";
    RunResult run;
    run.status = testsupport::run(command, &run.console);
    run.warnings = testsupport::readText("stderr.txt");
    return run;
}

// Leaves in.iff and out.qvi in the working directory. The status and texts reach the caller only
// when run is not null.
Bytes convertBytes(const Bytes& input, RunResult* run)
{
    testsupport::writeFile("in.iff", input);
    RunResult done = convert({"in.iff", "out.qvi"});
    if (run)
        *run = done;
    return testsupport::readFile("out.qvi");
}

// The value is put together unsigned and then made signed, so four 0xFF bytes read as -1. The at
// calls throw if the field runs past the end.
std::int32_t le32(const Bytes& qvi, std::size_t offset)
{
    return std::int32_t(std::uint32_t(qvi.at(offset)) | std::uint32_t(qvi.at(offset + 1)) << 8
        | std::uint32_t(qvi.at(offset + 2)) << 16 | std::uint32_t(qvi.at(offset + 3)) << 24);
}

QviFields readQvi(const Bytes& qvi)
{
    QviFields f{};
    // 443 is the header plus the tail, the size with no samples. Anything shorter gives zeroed
    // fields, as the range for data below would otherwise end before it starts.
    if (qvi.size() < 443)
        return f;
    f.loopStart = le32(qvi, 405);
    f.loopEnd = le32(qvi, 409);
    f.loopFlag = qvi[413];
    f.length = le32(qvi, 414);
    f.volume = qvi[421];
    f.instrumentName.assign(qvi.begin() + 9, qvi.begin() + 29);
    f.sampleName.assign(qvi.begin() + 148, qvi.begin() + 168);
    f.data.assign(qvi.begin() + 427, qvi.end() - 16);
    return f;
}

namespace {

// A lone "-" stands for no bytes. A last digit without a partner is ignored.
Bytes fromHex(const std::string& hex)
{
    Bytes b;
    if (hex == "-")
        return b;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

}  // namespace

// The script must print pairs of words. Reading by whitespace cannot give an empty value, which is
// why fromHex knows "-". If the script fails, the result is left without facts; if a key is
// missing, its bytes are empty.
Facts factsOf(const std::string& path)
{
    std::string out;
    Facts facts;
    if (testsupport::run("python3 '" IFF8SVX_SCRIPT "' facts '" + path + "'", &out) != 0)
        return facts;
    std::istringstream lines(out);
    std::string key, value;
    while (lines >> key >> value)
        facts.values[key] = value;
    facts.name = fromHex(facts.values["name"]);
    facts.body = fromHex(facts.values["body"]);
    return facts;
}

// The arguments go to the shell as they are, so the caller has to quote paths in them. True means
// the script exited with 0.
bool editWithScript(const std::string& arguments)
{
    return testsupport::run("python3 '" IFF8SVX_SCRIPT "' edit " + arguments) == 0;
}

}  // namespace iffconv
