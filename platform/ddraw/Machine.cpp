// Machine-wide state of the DirectDraw stand-in: live surfaces, exclusive mode, providers.
#include "ddraw/Machine.h"

#include "ddraw/DirectDraw.h"
#include "ddraw/Surface.h"

#include <cstring>
#include <map>
#include <utility>

namespace platform::ddraw {

namespace {

// A map needs some consistent order of its keys; comparing the raw bytes gives one, with no
// meaning beyond that.
struct IidLess {
    bool operator()(const IID& a, const IID& b) const { return std::memcmp(&a, &b, sizeof(IID)) < 0; }
};
using Providers = std::map<IID, InterfaceProvider, IidLess>;

// Built on first use, so a provider can be registered during static initialisation, whatever the
// order of the source files.
Providers& directDrawProviders()
{
    static Providers providers;
    return providers;
}

Providers& surfaceProviders()
{
    static Providers providers;
    return providers;
}

// Takes machineLock itself, so the caller must not hold it: the mutex is not recursive.
InterfaceProvider find(Providers& providers, const IID& iid)
{
    std::lock_guard<std::mutex> guard(machineLock());
    auto it = providers.find(iid);
    return it == providers.end() ? nullptr : it->second;
}

}  // namespace

std::mutex& machineLock()
{
    static std::mutex guard;
    return guard;
}

// Hold machineLock while walking or changing this list.
std::vector<Surface*>& liveSurfaces()
{
    static std::vector<Surface*> surfaces;
    return surfaces;
}

// Takes machineLock, so it must not be called with the lock held.
uint64_t videoMemoryInUse(int driverIndex)
{
    std::lock_guard<std::mutex> guard(machineLock());
    uint64_t total = 0;
    for (Surface* s : liveSurfaces())
        if (s->owner() && s->owner()->driverIndex() == driverIndex)
            total += s->videoBytes();
    return total;
}

// lose runs with machineLock held, so it must not take that lock.
void loseAllSurfaces()
{
    std::lock_guard<std::mutex> guard(machineLock());
    for (Surface* s : liveSurfaces())
        s->lose();
}

// Returned by reference so that callers can claim or clear it, under machineLock; null means
// nobody is exclusive.
DirectDraw*& exclusiveOwner()
{
    static DirectDraw* owner = nullptr;
    return owner;
}

void provideDirectDrawInterface(const IID& iid, InterfaceProvider provider)
{
    std::lock_guard<std::mutex> guard(machineLock());
    // Registering the same interface again replaces the earlier provider.
    directDrawProviders()[iid] = provider;
}

void provideSurfaceInterface(const IID& iid, InterfaceProvider provider)
{
    std::lock_guard<std::mutex> guard(machineLock());
    surfaceProviders()[iid] = provider;
}

InterfaceProvider directDrawProvider(const IID& iid) { return find(directDrawProviders(), iid); }
InterfaceProvider surfaceProvider(const IID& iid) { return find(surfaceProviders(), iid); }

// The result points into the DirectDraw object and is valid only as long as that object lives.
const DisplayDriver* driverOf(IDirectDraw4* directDraw)
{
    DirectDraw* object = DirectDraw::from(directDraw);
    return object ? &object->driver() : nullptr;
}

}  // namespace platform::ddraw
