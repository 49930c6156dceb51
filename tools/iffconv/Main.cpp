// IFF2QVI: converts one Amiga IFF 8SVX sample into one Quavero QVI instrument file.
#include "Iff2Qvi.h"

#include <iostream>

int main(int argc, char* argv[]) { return runIFF2QVI(argc, argv, std::cout, std::cerr); }
