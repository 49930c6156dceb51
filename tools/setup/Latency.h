// The sound latency steps of the dialog: 24 list entries of 10 ms each, and their texts.
#pragma once

#include <string>

namespace quaverosetup {

inline constexpr int kLatencySteps = 24;

// The latency an entry stands for: entry k (from 0) is (k + 1) * 10 ms.
int latencyOfEntry(int entry);

// The list line of an entry: "30 ms.".
std::string latencyListText(int entry);

// The text of the current-latency field: "30 Miliseconds" (the tracker's own spelling).
std::string latencyText(int latency);

}  // namespace quaverosetup
