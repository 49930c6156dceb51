// Latency steps and texts.
#include "Latency.h"

#include <cstdio>

namespace quaverosetup {

// Turns a zero-based list entry into milliseconds and formats the list and field texts: entry 0
// gives 10, the last entry, 23, gives 240.
int latencyOfEntry(int entry) { return (entry + 1) * 10; }

std::string latencyListText(int entry)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d ms.", latencyOfEntry(entry));
    return text;
}

std::string latencyText(int latency)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d Miliseconds", latency);
    return text;
}

}  // namespace quaverosetup
