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
        std::lock_guard lock(mutex_);
        DWORD handle = ++last_;
        objects_[handle] = object;
        return handle;
    }
    void remove(DWORD handle)
    {
        std::lock_guard lock(mutex_);
        objects_.erase(handle);
    }
    // Calls use(object) under the registry's lock when the handle is live; false otherwise.
    template <class Use> bool with(DWORD handle, Use use)
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(handle);
        if (it == objects_.end())
            return false;
        use(*it->second);
        return true;
    }

private:
    std::mutex mutex_;
    std::unordered_map<DWORD, T*> objects_;
    DWORD last_ = 0;
};

}  // namespace platform::d3d
