// The network tests read the warnings the library wrote to torvik.log in the test's directory.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "torvik/Report.h"

namespace netlog {

inline std::vector<std::string> lines()
{
    std::vector<std::string> result;
    std::ifstream file("torvik.log");
    for (std::string line; std::getline(file, line);)
        result.push_back(line);
    return result;
}

// How many lines start with `prefix` (such as "10035 Warning: ").
inline int count(const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : lines())
        n += line.rfind(prefix, 0) == 0;
    return n;
}

// Warnings of level 1 are written from now on.
inline void logWarnings() { setDebugLevel(1); }

}  // namespace netlog
