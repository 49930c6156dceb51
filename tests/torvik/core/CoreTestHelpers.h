// Helpers of the core tests: elements that count their destruction (and their hash calls), and
// the log file read back as lines.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "torvik/Object.h"

namespace coretest {

// A PointerKey element that adds one to a counter when it is destroyed.
class Counted : public PointerKey {
public:
    Counted(uintptr_t value, int& destroyed)
        : PointerKey(value)
        , destroyed(destroyed)
    {
    }
    ~Counted() override { ++destroyed; }

private:
    int& destroyed;
};

// A PointerKey element that counts how often it is hashed.
class HashCounting : public PointerKey {
public:
    HashCounting(uintptr_t value, int& hashes)
        : PointerKey(value)
        , hashes(hashes)
    {
    }
    uint32_t hash() const override
    {
        ++hashes;
        return PointerKey::hash();
    }

private:
    int& hashes;
};

// The lines of "torvik.log" in the current directory, without their line ends.
inline std::vector<std::string> logLines()
{
    std::vector<std::string> lines;
    std::istringstream text(testsupport::readText("torvik.log"));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace coretest
