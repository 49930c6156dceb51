// Interface tracking: the process-wide registry of live objects (PointerKey records keyed by
// address in an ObjectHashSet), the diagnostics switch, whether a console exists, and the
// report of forgotten objects at shutdown. Factories and release run on the caller's thread,
// but a sound clip's watcher thread releases its clip when it ends, so the registry is changed
// under a lock. The lock is recursive because the report calls into the forgotten objects.
#include "core/Tracking.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/DiagDump.h"
#include "torvik/Collection.h"
#include "torvik/Diagnostics.h"
#include "torvik/Report.h"
#include "torvik/Tracked.h"

namespace {

// Made when the library is loaded, gone when it is unloaded; a release that runs later (from
// another static destructor) finds it gone and does nothing.
struct Registry {
    Registry() { alive = true; }
    ~Registry() { alive = false; }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    std::recursive_mutex lock;
    // Owns its PointerKey records; never the tracked objects.
    ObjectHashSet records{true};
    static inline bool alive = false;
};

Registry registry;
std::atomic<bool> diagnosticsEnabled{false};
std::atomic<bool> consolePresent{false};
// Objects outlive a destroyed console: their platform objects went with it.
std::atomic<bool> consoleDestroyed{false};

}  // namespace

void enableDiagnostics() { diagnosticsEnabled = true; }

void registerInterface(Tracked* object)
{
    if (!diagnosticsEnabled || !object || !Registry::alive)
        return;
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    PointerKey probe(object);
    if (!registry.records.contains(&probe))
        registry.records.put(new PointerKey(object));
}

int unregisterInterface(Tracked* object)
{
    if (!consolePresent && consoleDestroyed)
        return -1;
    if (!diagnosticsEnabled || !object || !Registry::alive)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    PointerKey probe(object);
    if (Object* record = registry.records.find(&probe))
        registry.records.remove(record);
    return 0;
}

void setConsoleExists(bool exists)
{
    if (consolePresent.exchange(exists) && !exists)
        consoleDestroyed = true;
}

bool consoleExists() { return consolePresent; }

void reportForgottenInterfaces()
{
    if (!diagnosticsEnabled || !Registry::alive)
        return;
    // Held throughout, so no object is released while it is being reported.
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    ReportInfo("Running Diagnostics.", 1);
    CollectionIterator records;
    registry.records.iterate(records);
    int forgotten = 0;
    while (records.hasMore()) {
        auto* record = static_cast<PointerKey*>(records.next());
        auto* object = reinterpret_cast<Tracked*>(record->key());
        const char* typeName = object->getTypeName();
        const std::string text = std::string("Interface not released: ") + (typeName ? typeName : "(null)");
        ReportWarning(-1, text.c_str(), 1);
        dumpForgottenInterface(object, forgotten);
        ++forgotten;
    }
    if (forgotten > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Total %d interfaces not released.", forgotten);
        ReportWarning(0, text, 1);
    } else {
        ReportInfo("Diagnostics complete.  All interfaces were released!", 1);
    }
}
