// Handles of materials and textures: small numbers a device resolves to the live object at the
// next draw. A destroyed object's handle resolves to nothing.
#pragma once

#include "platform/types.h"

#include <mutex>
#include <unordered_map>

namespace platform::d3d {

template <class T> class Handles {
public:
    DWORD add(T* object)
    {
        std::lock_guard lock(mutex);
        DWORD handle = ++last;
        objects[handle] = object;
        return handle;
    }
    void remove(DWORD handle)
    {
        std::lock_guard lock(mutex);
        objects.erase(handle);
    }
    // Calls use(object) under the registry's lock when the handle is live; false otherwise.
    template <class Use> bool with(DWORD handle, Use use)
    {
        std::lock_guard lock(mutex);
        auto it = objects.find(handle);
        if (it == objects.end())
            return false;
        use(*it->second);
        return true;
    }

private:
    std::mutex mutex;
    std::unordered_map<DWORD, T*> objects;
    DWORD last = 0;
};

}  // namespace platform::d3d
