// Core containers and strings side by side with the standard library and zlib, in alternating
// rounds (bench/SideBySide.h): appending to and indexing an ObjectList (std::deque), putting into
// and finding in an ObjectHashSet (std::unordered_set), cached finds, String appends
// (std::string) and the String hash (zlib's crc32).
#include "SideBySide.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>
#include <zlib.h>

#include "torvik/Collection.h"
#include "torvik/String.h"

namespace {

constexpr int rounds = 9;
volatile uintptr_t sink = 0;  // keeps the work of both sides from being optimised away

// The keys live behind unique_ptr, so the raw pointers handed to the containers stay valid even
// when `items` grows. A Keys object has to outlive the containers filled from it.
struct Keys {
    std::vector<std::unique_ptr<PointerKey>> items;
    explicit Keys(int n)
    {
        // The multiplier is odd, so different i give different values: 0, 2654435761, 5308871522
        // and so on, spread far apart instead of running in sequence.
        for (int i = 0; i < n; ++i)
            items.push_back(std::make_unique<PointerKey>(static_cast<uintptr_t>(i) * 2654435761u));
    }
};

// The standard set gets the key class's own hash() and isEqual(), which keeps the comparison about
// the containers and not about two different hash functions.
struct KeyHash {
    size_t operator()(const PointerKey* k) const { return k->hash(); }
};
struct KeyEqual {
    bool operator()(const PointerKey* a, const PointerKey* b) const { return a->isEqual(*b); }
};

void listAppendAndGet(int n, int repeat)
{
    // Built before compare() starts, so the allocation of the keys is in neither side's time.
    Keys keys(n);
    bench::Result result = bench::compare(
        rounds, repeat,
        [&] {
            // A new list on each call: growing from empty and tearing down are part of the
            // measured time, as they are for the deque.
            ObjectList list;
            for (auto& k : keys.items)
                list.put(k.get());
            uintptr_t sum = 0;
            for (int i = 0; i < n; ++i)
                sum += reinterpret_cast<uintptr_t>(list.get(i));
            sink = sink + sum;
        },
        [&] {
            std::deque<Object*> list;
            for (auto& k : keys.items)
                list.push_back(k.get());
            uintptr_t sum = 0;
            for (int i = 0; i < n; ++i)
                sum += reinterpret_cast<uintptr_t>(list[i]);
            sink = sink + sum;
        });
    bench::report("ObjectList append and get, " + std::to_string(n) + " vs std::deque", result, 0);
}

void hashSetPutAndFind(int n, int repeat)
{
    Keys keys(n);
    // Same values as `keys` but separate objects at other addresses, so a find cannot succeed by
    // comparing pointers and has to go through the hash and isEqual().
    Keys probes(n);
    bench::Result result = bench::compare(
        rounds, repeat,
        [&] {
            ObjectHashSet set;
            for (auto& k : keys.items)
                set.put(k.get());
            int found = 0;
            for (auto& p : probes.items)
                found += set.find(p.get()) != nullptr;
            sink = sink + found;
        },
        [&] {
            std::unordered_set<const PointerKey*, KeyHash, KeyEqual> set;
            for (auto& k : keys.items)
                set.insert(k.get());
            int found = 0;
            for (auto& p : probes.items)
                found += set.find(p.get()) != set.end();
            sink = sink + found;
        });
    bench::report("ObjectHashSet put and find, " + std::to_string(n) + " vs std::unordered_set", result, 0);
}

void hashSetCachedFind()
{
    Keys keys(10000);
    // Both sets are filled once, outside the timed work, which leaves only lookups in the figure:
    // 20 calls of 100 000 finds, 2 000 000 a side in each round.
    ObjectHashSet set;
    std::unordered_set<const PointerKey*, KeyHash, KeyEqual> peerSet;
    for (auto& k : keys.items) {
        set.put(k.get());
        peerSet.insert(k.get());
    }
    // Unlike the probes above, this is the very object that was put in, and it is looked up again
    // and again with nothing in between.
    const PointerKey* hot = keys.items[1234].get();
    bench::report("ObjectHashSet find of one key, 100 000 times vs std::unordered_set",
        bench::compare(
            rounds, 20,
            [&] {
                int found = 0;
                for (int i = 0; i < 100000; ++i)
                    found += set.find(hot) != nullptr;
                sink = sink + found;
            },
            [&] {
                int found = 0;
                for (int i = 0; i < 100000; ++i)
                    found += peerSet.find(hot) != peerSet.end();
                sink = sink + found;
            }),
        0);
}

void stringAppend()
{
    const String piece("resource/");
    const std::string peerPiece("resource/");
    bench::report("String append, 100 000 times vs std::string",
        bench::compare(
            rounds, 20,
            [&] {
                // Starts empty on each call, so the reallocations on the way to 900 000 characters
                // (9 for each append) are measured too.
                String s;
                for (int i = 0; i < 100000; ++i)
                    s += piece;
                // Reading one character makes the built string an input of the volatile sink.
                sink = sink + static_cast<uintptr_t>(s.c_str()[0]);
            },
            [&] {
                std::string s;
                for (int i = 0; i < 100000; ++i)
                    s += peerPiece;
                sink = sink + static_cast<uintptr_t>(s[0]);
            }),
        0);
}

void stringHash(size_t length, int repeat)
{
    // Filled with 'x' and free of NUL bytes, so building `ours` from the C string on the next line
    // keeps the full length.
    const std::string text(length, 'x');
    const String ours(text.c_str());
    bench::report("String hash of " + std::to_string(length) + " bytes, 1000 times vs zlib crc32",
        bench::compare(
            rounds, repeat,
            [&] {
                // A volatile update for each hash stops the thousand equal calls from being folded
                // into one; the peer loop pays the same cost.
                for (int i = 0; i < 1000; ++i)
                    sink = sink + ours.hash();
            },
            [&] {
                for (int i = 0; i < 1000; ++i)
                    sink = sink
                        + crc32(
                            0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
            }),
        0);
}

}  // namespace

int main()
{
    std::printf("core: ours/peer is the peer's time over ours, median of %d rounds (range)\n", rounds);
    // Repeats shrink as sizes grow, to keep the work of a round level: 1000 × 2000 and 100 000 ×
    // 20 are both 2 000 000 elements, and the two hash set runs both put 1 000 000 keys.
    listAppendAndGet(1000, 2000);
    listAppendAndGet(100000, 20);
    hashSetPutAndFind(1000, 1000);
    hashSetPutAndFind(100000, 10);
    hashSetCachedFind();
    stringAppend();
    stringHash(16, 2000);
    stringHash(4096, 20);
    return 0;
}
