// The registry of live stand-in objects behind Object::from (Object.h): every interface pointer
// of a live object, with the object and its kind, in an open-addressed table.
//
// Every blit asks it about its source, so a lookup takes no lock: objects are made and released
// under a mutex that also bumps the registry's version (odd while the table changes), and a
// reader retries when the version moved while it looked. The slots are written with release and read
// with acquire, so a reader that saw any part of a change also sees the version that tells it
// to look again. A table that grows is replaced whole.
#include "host/Object.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace platform::host {

namespace {

struct Slot {
    std::atomic<const void*> pointer{nullptr};  // null: free
    std::atomic<const void*> object{nullptr};
    std::atomic<const void*> type{nullptr};
};

// A power-of-two number of slots, at most half of them used, so a probe always ends at a free one.
struct Table {
    int shift;  // 64 - log2(slots)
    size_t mask;
    Slot* slots;
    size_t used;  // by the writer, under the lock

    size_t home(const void* pointer) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(pointer) * 0x9E3779B97F4A7C15ull) >> shift);
    }
};

// Set up before any code runs and never destroyed, since objects are made by static
// initialisers and released by static destructors. Grown tables are never freed either: a
// reader may still be looking into an old one (they double, so all together stay under twice
// the last).
constinit Slot firstSlots[64];
constinit Table firstTable{64 - 6, 63, firstSlots, 0};

struct Registry {
    std::mutex lock;  // writers
    std::atomic<Table*> current{&firstTable};
    Table* grown[48] = {};
    int grownCount = 0;
};
constinit Registry registry;
static_assert(std::is_trivially_destructible_v<Registry>);

}  // namespace

constinit std::atomic<uint64_t> registryVersion{0};

namespace {

void put(Table& table, const void* pointer, const void* object, const void* type)
{
    size_t i = table.home(pointer);
    while (true) {
        const void* at = table.slots[i].pointer.load(std::memory_order_relaxed);
        if (!at || at == pointer)
            break;
        i = (i + 1) & table.mask;
    }
    Slot& slot = table.slots[i];
    if (!slot.pointer.load(std::memory_order_relaxed))
        ++table.used;
    slot.object.store(object, std::memory_order_release);
    slot.type.store(type, std::memory_order_release);
    slot.pointer.store(pointer, std::memory_order_release);
}

// Takes `pointer` out, moving later entries of its probe run back so that no run has a gap.
void remove(Table& table, const void* pointer)
{
    size_t i = table.home(pointer);
    while (true) {
        const void* at = table.slots[i].pointer.load(std::memory_order_relaxed);
        if (!at)
            return;
        if (at == pointer)
            break;
        i = (i + 1) & table.mask;
    }
    for (size_t j = (i + 1) & table.mask;; j = (j + 1) & table.mask) {
        const void* at = table.slots[j].pointer.load(std::memory_order_relaxed);
        if (!at)
            break;
        // An entry may fill the gap when its home is not cyclically within (i, j].
        size_t k = table.home(at);
        bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (stays)
            continue;
        Slot &gap = table.slots[i], &from = table.slots[j];
        gap.object.store(from.object.load(std::memory_order_relaxed), std::memory_order_release);
        gap.type.store(from.type.load(std::memory_order_relaxed), std::memory_order_release);
        gap.pointer.store(at, std::memory_order_release);
        i = j;
    }
    table.slots[i].pointer.store(nullptr, std::memory_order_release);
    --table.used;
}

// A table twice the size with the same entries, when `more` would fill over half of this one.
void reserve(Registry& r, size_t more)
{
    Table& old = *r.current.load(std::memory_order_relaxed);
    if (2 * (old.used + more) <= old.mask + 1)
        return;
    size_t slots = 2 * (old.mask + 1);
    auto* grown = new Table{old.shift - 1, slots - 1, new Slot[slots], 0};
    for (size_t i = 0; i <= old.mask; ++i)
        if (const void* at = old.slots[i].pointer.load(std::memory_order_relaxed))
            put(*grown, at, old.slots[i].object.load(std::memory_order_relaxed),
                old.slots[i].type.load(std::memory_order_relaxed));
    // Released: a reader that finds the new table finds it filled.
    r.current.store(grown, std::memory_order_release);
    r.grown[r.grownCount++] = grown;
}

// Runs `change` as one writer: readers that overlap it see the version move and look again.
template <class Change> void write(Change change)
{
    Registry& r = registry;
    std::lock_guard<std::mutex> guard(r.lock);
    uint64_t at = registryVersion.load(std::memory_order_relaxed);
    registryVersion.store(at + 1, std::memory_order_relaxed);
    change(r);
    registryVersion.store(at + 2, std::memory_order_release);
}

}  // namespace

void enrolObject(std::initializer_list<const void*> pointers, const void* object, const void* type)
{
    write([&](Registry& r) {
        reserve(r, pointers.size());
        for (const void* pointer : pointers)
            put(*r.current.load(std::memory_order_relaxed), pointer, object, type);
    });
}

void withdrawObject(std::initializer_list<const void*> pointers)
{
    write([&](Registry& r) {
        for (const void* pointer : pointers)
            remove(*r.current.load(std::memory_order_relaxed), pointer);
    });
}

const void* liveObject(const void* pointer, const void* type)
{
    if (!pointer)
        return nullptr;
    Registry& r = registry;
    while (true) {
        uint64_t before = registryVersion.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        const Table& table = *r.current.load(std::memory_order_acquire);
        const void* found = nullptr;
        // Bounded by the table's size: a look into a table that is changing may meet no free slot.
        size_t i = table.home(pointer);
        for (size_t probes = 0; probes <= table.mask; ++probes, i = (i + 1) & table.mask) {
            const Slot& slot = table.slots[i];
            const void* at = slot.pointer.load(std::memory_order_acquire);
            if (!at)
                break;
            if (at == pointer) {
                if (slot.type.load(std::memory_order_acquire) == type)
                    found = slot.object.load(std::memory_order_acquire);
                break;
            }
        }
        if (registryVersion.load(std::memory_order_relaxed) == before)
            return found;
    }
}

}  // namespace platform::host
