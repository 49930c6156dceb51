// The command's flow: banner, argument check, reading the input, creating the output, the
// conversion, and the console line for each outcome.
#include "Iff2Qvi.h"

#include "QviSink.h"
#include "QviWriter.h"
#include "SampleInput.h"

#include <cstdio>
#include <vector>

namespace {

// Carries one conversion from the command line to the finished file and turns each failure into a
// console line and an exit status. The input is read whole and checked by prepareInput before the
// sink is made, so a rejected input creates no output. writeQvi then fills the sink, and commit
// must succeed too before the run counts as converted. An early return is enough to clean up, as
// the sink's destructor removes a temporary file that was not committed.
enum ExitStatus { Converted = 0, BadInput = 1, BadOutput = 2 };

bool readWholeFile(const char* path, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread gives 0 both at the end of the file and on an error, so the error flag tells them
    // apart; it must be read before fclose.
    bool readAll = !std::ferror(file);
    std::fclose(file);
    return readAll;
}

// The console line for an input that cannot be converted.
void reportInput(InputStatus status, const ConversionInput& input, const char* path, std::ostream& console)
{
    switch (status) {
    case InputStatus::NotIff:
        console << "Not a valid AmigaIFF wave format!\n";
        break;
    case InputStatus::TooShort:
        console << "Input file too short: " << path << "\n";
        break;
    case InputStatus::NoVhdr:
        console << "No VHDR chunk in the 8SVX file!\n";
        break;
    case InputStatus::NoBody:
        console << "No BODY chunk in the 8SVX file!\n";
        break;
    case InputStatus::UnknownCompression:
        // The cast makes the compression byte print as a number; without it, 2 would come out as a
        // control character.
        console << "Unsupported 8SVX compression " << int(input.compression)
                << " (only 0 and 1, Fibonacci-delta, can be read)!\n";
        break;
    case InputStatus::Ready:
        break;
    }
}

}  // namespace

int runIFF2QVI(int argc, const char* const argv[], std::ostream& console, std::ostream& warnings)
{
    console << "IFF2QVI Sample Converter v0.2 - Amiga IFF 8SVX to Quavero instrument\n"
            << "Usage  : IFF2QVI <infile> <outfile>\n"
            << "Example: IFF2QVI myvoc.iff myvoc.qvi\n";
    // argc is tested first, so argv[1] and argv[2] are read only when they exist.
    if (argc < 3 || !argv[1] || !argv[2]) {
        console << "Two parameters must be specified!\n";
        return BadInput;
    }
    const char* inName = argv[1];
    const char* outName = argv[2];

    std::vector<std::uint8_t> file;
    if (!readWholeFile(inName, file)) {
        console << "File not found: " << inName << "\n";
        return BadInput;
    }
    ConversionInput input;
    // input keeps views into the bytes of file, so the vector must stay alive and unchanged until
    // writeQvi is done.
    InputStatus status = prepareInput(file, input);
    if (status != InputStatus::Ready) {
        reportInput(status, input, inName, console);
        return BadInput;
    }

    // The input is already in memory and closed here, so both arguments may name the same file.
    QviFileSink out(outName);
    if (!out.isOpen()) {
        console << "Cannot create output file: " << outName << "\n";
        return BadOutput;
    }
    console << (input.eightBit ? "Copying and converting 8bit sampledata to 16bit..."
                               : "Copying sampledata...");
    if (input.truncated())
        warnings << "IFF2QVI: " << inName << " is truncated: it holds " << input.samples().size() << " of "
                 << input.mennyi << " bytes of sample data; only the samples it holds are converted.\n";

    // On failure the output file is left as it was before the run (or not made at all).
    if (!writeQvi(input, out, console) || !out.commit()) {
        // The path message left its line open.
        console << "\nCannot write output file: " << outName << "\n";
        return BadOutput;
    }
    console << "Sampledata converted successfully.\n";
    return Converted;
}
