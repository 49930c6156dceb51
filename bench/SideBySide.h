// The one way the benchmarks compare us with a peer: both sides run the same work in alternating
// rounds (which side goes first alternates as well, so neither always meets the caches the other
// left), each round's ratio is the peer's time over ours (a ratio of rates: above 1 we are
// faster), and the figure printed is the median over the rounds with the range beside it, then
// the goal and whether it is met.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Result {
    double median;
    double low;
    double high;
};

template <typename Work> double secondsOf(Work&& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `rounds` rounds of `ours` and `peer`, each called `repeat` times a round.
template <typename Ours, typename Peer> Result compare(int rounds, int repeat, Ours&& ours, Peer&& peer)
{
    auto timed = [repeat](auto& work) {
        return secondsOf([&] {
            for (int i = 0; i < repeat; ++i)
                work();
        });
    };
    ours();  // warm both sides up once
    peer();
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double mine, theirs;
        if (r % 2 == 0) {
            mine = timed(ours);
            theirs = timed(peer);
        } else {
            theirs = timed(peer);
            mine = timed(ours);
        }
        ratios.push_back(theirs / mine);
    }
    auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    return {medianOf(ratios), *low, *high};
}

// One line: what was compared, the median ratio with its range, and the goal (0: none).
inline void report(const std::string& what, const Result& result, double goal)
{
    std::printf("  %-58s ours/peer %6.2f (%.2f-%.2f)", what.c_str(), result.median, result.low, result.high);
    if (goal > 0)
        std::printf("  goal >= %.2f: %s", goal, result.median >= goal ? "met" : "NOT MET");
    std::printf("\n");
}

}  // namespace bench
