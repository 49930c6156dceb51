// The reference count and interface lookup that every media object shares: an object answers
// IUnknown and the interfaces it lists, and is deleted with its last reference.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <initializer_list>
#include <utility>

namespace platform::media {

template <typename Interface> class Unknown : public Interface {
public:
    ULONG AddRef() override { return ++references; }
    ULONG Release() override
    {
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Unknown() = default;

    // Answers `riid` from the table of {identifier, this object seen as that interface}.
    HRESULT lookUp(REFIID riid, void** object, std::initializer_list<std::pair<const IID*, void*>> table)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        for (const auto& [iid, cast] : table) {
            if (*iid == riid || riid == IID_IUnknown) {
                *object = cast;
                AddRef();
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> references{1};
};

}  // namespace platform::media
