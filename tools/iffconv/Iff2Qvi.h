// The IFF2QVI command as a callable routine, so that tests and the fuzzer drive the same code
// as the executable. Stands on the C++ library only.
#pragma once

#include <ostream>

// Runs `IFF2QVI <infile> <outfile>` (argv[1] and argv[2]; further arguments are ignored).
// Console text goes to `console`, the truncation warning to `warnings`. Returns the exit
// status: 0 converted; 1 missing arguments or an input that cannot be converted (no output
// file is then made); 2 an output file that could not be created or written (an earlier file
// of that name is left as it was). A header stating more samples than the file holds gives
// the samples held, with a warning.
int runIFF2QVI(int argc, const char* const argv[], std::ostream& console, std::ostream& warnings);
