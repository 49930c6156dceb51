// Core containers and strings side by side with the standard library and zlib: appending to and
// indexing an ObjectList (std::deque), putting into and finding in an ObjectHashSet
// (std::unordered_set), cached finds, String appends (std::string) and the String hash (zlib's
// crc32). Each benchmark times ours and the peer in the same run and reports "ours/peer" as the
// ratio of our rate to the peer's (above 1 means we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>
#include <zlib.h>

#include "torvik/Collection.h"
#include "torvik/String.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work> double secondsOf(Work work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs both sides once per iteration, the side that goes first alternating, and reports our
// time, the peer's and the ratio of rates over all iterations.
template <typename Ours, typename Peer> void sideBySide(benchmark::State& state, Ours ours, Peer peer)
{
    double ourSeconds = 0;
    double peerSeconds = 0;
    bool peerFirst = false;
    for (auto _ : state) {
        if (peerFirst)
            peerSeconds += secondsOf(peer);
        const double mine = secondsOf(ours);
        if (!peerFirst)
            peerSeconds += secondsOf(peer);
        peerFirst = !peerFirst;
        ourSeconds += mine;
        state.SetIterationTime(mine);
    }
    state.counters["peer_ms"] = benchmark::Counter(peerSeconds * 1000 / state.iterations());
    state.counters["ours/peer"] = benchmark::Counter(ourSeconds > 0 ? peerSeconds / ourSeconds : 0);
}

struct Keys {
    std::vector<std::unique_ptr<PointerKey>> items;
    explicit Keys(int n)
    {
        for (int i = 0; i < n; ++i)
            items.push_back(std::make_unique<PointerKey>(static_cast<uintptr_t>(i) * 2654435761u));
    }
};

struct KeyHash {
    size_t operator()(const PointerKey* k) const { return k->hash(); }
};
struct KeyEqual {
    bool operator()(const PointerKey* a, const PointerKey* b) const { return a->isEqual(*b); }
};

void ListAppendAndGet(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Keys keys(n);
    sideBySide(
        state,
        [&] {
            ObjectList list;
            for (auto& k : keys.items)
                list.put(k.get());
            uintptr_t sum = 0;
            for (int i = 0; i < n; ++i)
                sum += reinterpret_cast<uintptr_t>(list.get(i));
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            std::deque<Object*> list;
            for (auto& k : keys.items)
                list.push_back(k.get());
            uintptr_t sum = 0;
            for (int i = 0; i < n; ++i)
                sum += reinterpret_cast<uintptr_t>(list[i]);
            benchmark::DoNotOptimize(sum);
        });
}

void HashSetPutAndFind(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Keys keys(n);
    Keys probes(n);
    sideBySide(
        state,
        [&] {
            ObjectHashSet set;
            for (auto& k : keys.items)
                set.put(k.get());
            int found = 0;
            for (auto& p : probes.items)
                found += set.find(p.get()) != nullptr;
            benchmark::DoNotOptimize(found);
        },
        [&] {
            std::unordered_set<const PointerKey*, KeyHash, KeyEqual> set;
            for (auto& k : keys.items)
                set.insert(k.get());
            int found = 0;
            for (auto& p : probes.items)
                found += set.find(p.get()) != set.end();
            benchmark::DoNotOptimize(found);
        });
}

void HashSetCachedFind(benchmark::State& state)
{
    Keys keys(10000);
    ObjectHashSet set;
    std::unordered_set<const PointerKey*, KeyHash, KeyEqual> peerSet;
    for (auto& k : keys.items) {
        set.put(k.get());
        peerSet.insert(k.get());
    }
    const PointerKey* hot = keys.items[1234].get();
    sideBySide(
        state,
        [&] {
            int found = 0;
            for (int i = 0; i < 100000; ++i)
                found += set.find(hot) != nullptr;
            benchmark::DoNotOptimize(found);
        },
        [&] {
            int found = 0;
            for (int i = 0; i < 100000; ++i)
                found += peerSet.find(hot) != peerSet.end();
            benchmark::DoNotOptimize(found);
        });
}

void StringAppend(benchmark::State& state)
{
    const String piece("resource/");
    const std::string peerPiece("resource/");
    sideBySide(
        state,
        [&] {
            String s;
            for (int i = 0; i < 100000; ++i)
                s += piece;
            benchmark::DoNotOptimize(s.c_str());
        },
        [&] {
            std::string s;
            for (int i = 0; i < 100000; ++i)
                s += peerPiece;
            benchmark::DoNotOptimize(s.data());
        });
}

void StringHash(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    const String ours(text.c_str());
    sideBySide(
        state,
        [&] {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(ours.hash());
        },
        [&] {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(
                    crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        });
}

}  // namespace

BENCHMARK(ListAppendAndGet)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(HashSetPutAndFind)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK(HashSetCachedFind)->UseManualTime();
BENCHMARK(StringAppend)->UseManualTime();
BENCHMARK(StringHash)->Arg(16)->Arg(4096)->UseManualTime();

BENCHMARK_MAIN();
