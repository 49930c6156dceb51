// The registry of live stand-in objects behind Object::from (Object.h): a map from every
// interface pointer of a live object to the object and its kind, under one lock, since objects
// are made and released on any thread.
#include "host/Object.h"

#include <mutex>
#include <unordered_map>

namespace platform::host {

namespace {

struct Entry {
    const void* object;
    const void* type;
};

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<const void*, Entry>& registry()
{
    static std::unordered_map<const void*, Entry> live;
    return live;
}

}  // namespace

void enrolObject(std::initializer_list<const void*> pointers, const void* object, const void* type)
{
    std::lock_guard<std::mutex> guard(registryLock());
    for (const void* pointer : pointers)
        registry()[pointer] = Entry{object, type};
}

void withdrawObject(std::initializer_list<const void*> pointers)
{
    std::lock_guard<std::mutex> guard(registryLock());
    for (const void* pointer : pointers)
        registry().erase(pointer);
}

const void* liveObject(const void* pointer, const void* type)
{
    if (!pointer)
        return nullptr;
    std::lock_guard<std::mutex> guard(registryLock());
    auto found = registry().find(pointer);
    return found != registry().end() && found->second.type == type ? found->second.object : nullptr;
}

}  // namespace platform::host
