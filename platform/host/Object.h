// The base of every COM-style object of the stand-ins: one reference count, QueryInterface
// answered from the object's table of {interface id, cast} (IUnknown by the table's first
// entry), the test API's hooks (interfaces taken away, injected QueryInterface results) applied
// alike to every object, and a registry of live objects, so that a stand-in tells its own
// objects from foreign ones without reading through a pointer it did not make.
//
// A new object derives from Object with the interfaces it implements, names itself for the
// fault hooks and lists what QueryInterface answers:
//
//     class Texture final : public host::Object<Texture, IDirect3DTexture2, IDirect3DTexture> {
//     public:
//         // failNext("IDirect3DTexture2::QueryInterface", ...) reaches every texture.
//         static constexpr const char* interfaceName = "IDirect3DTexture2";
//         static std::span<const Interface> interfaces();
//         ...
//     private:
//         ~Texture() override;  // objects end by Release only
//     };
//
//     std::span<const Texture::Interface> Texture::interfaces()
//     {
//         static const Interface table[] = {
//             answer<IDirect3DTexture2>(IID_IDirect3DTexture2),  // first: also IUnknown
//             answer<IDirect3DTexture>(IID_IDirect3DTexture),
//             // An interface offered only in some states casts to null in the others.
//             {&IID_IDirect3DTextureEx, [](Texture& t) -> void* {
//                  return t.extended() ? static_cast<IDirect3DTexture2*>(&t) : nullptr; }},
//         };
//         return table;
//     }
//
//     Texture* texture = Texture::from(pointer);  // null unless `pointer` is a live Texture's
//
// (An object that asks about the same pointer on every call of a hot path keeps a
// LastFound<Kind> and asks it instead.)
//
// An object that also hands out other objects' interfaces (as DirectDraw does for the 3D
// stand-in) defines a public `HRESULT queryOther(REFIID, void**)`, asked when its table has
// no answer; it applies the hooks itself.
#pragma once

#include "host/Fault.h"
#include "host/System.h"
#include "platform/types.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace platform::host {

// The registry of live objects (Object.cpp): each interface pointer of a live object, with the
// object and its type.
void enrolObject(std::initializer_list<const void*> pointers, const void* object, const void* type);
void withdrawObject(std::initializer_list<const void*> pointers);
// The object `pointer` belongs to when it is a live one of `type`, else null.
const void* liveObject(const void* pointer, const void* type);
// Moved by every object made or released; odd while the registry changes.
extern std::atomic<uint64_t> registryVersion;

// One row of an object's interface table: the interface id and the cast of the object to it
// (null where the object does not offer it in its present state).
template <class Self> struct Interface {
    const IID* iid;
    void* (*cast)(Self& self);
};

template <class Self, class... Interfaces> class Object : public Interfaces... {
public:
    using Interface = host::Interface<Self>;

    HRESULT QueryInterface(REFIID riid, void** object) final
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (interfaceHidden(riid))
            return E_NOINTERFACE;
        Self& self = static_cast<Self&>(*this);
        void* answer = find(self, riid);
        if (!answer)
            return self.queryOther(riid, object);
        if (HRESULT injected = fault::take(queryOperation()))
            return injected;
        AddRef();
        *object = answer;
        return S_OK;
    }

    ULONG AddRef() final { return ++references; }

    // A Release more than the references taken answers 0 and frees nothing twice.
    ULONG Release() final
    {
        ULONG left = references.load();
        do {
            if (left == 0)
                return 0;
        } while (!references.compare_exchange_weak(left, left - 1));
        if (left == 1) {
            // Out of the registry before the object's own destructor runs: from() never meets a
            // half-destroyed object.
            withdrawObject({static_cast<const void*>(static_cast<Interfaces*>(this))...});
            delete this;
        }
        return left - 1;
    }

    // The object behind an interface pointer of any of its interfaces, or null for a pointer
    // that is not a live object of this kind (foreign, released, another kind).
    static Self* from(const void* pointer)
    {
        const void* object = liveObject(pointer, &type);
        return object ? static_cast<Self*>(static_cast<Object*>(const_cast<void*>(object))) : nullptr;
    }

    HRESULT queryOther(REFIID, void**) { return E_NOINTERFACE; }

protected:
    Object() { enrolObject({static_cast<const void*>(static_cast<Interfaces*>(this))...}, this, &type); }
    ~Object() override { withdrawObject({static_cast<const void*>(static_cast<Interfaces*>(this))...}); }

    // The table row answering interface `I` by a plain cast.
    template <class I> static constexpr Interface answer(const IID& iid)
    {
        return Interface{&iid, [](Self& self) -> void* { return static_cast<I*>(&self); }};
    }

private:
    static void* find(Self& self, REFIID riid)
    {
        std::span<const Interface> table = Self::interfaces();
        if (riid == IID_IUnknown)
            return table.front().cast(self);
        for (const Interface& row : table)
            if (*row.iid == riid)
                return row.cast(self);
        return nullptr;
    }

    static const std::string& queryOperation()
    {
        static const std::string operation = std::string(Self::interfaceName) + "::QueryInterface";
        return operation;
    }

    static inline char type = 0;  // its address, never its value, tells the kinds of object apart
    std::atomic<ULONG> references{1};
};

// A caller's memory of its last from(), for one that asks about the same pointer again and again
// (a destination surface about the source of a run of glyph copies): while no object was made
// or released since, the answer costs one load. Used by one thread at a time, as the object
// holding it is.
template <class Self> class LastFound {
public:
    Self* from(const void* pointer)
    {
        uint64_t now = registryVersion.load(std::memory_order_acquire);
        if (pointer == lastPointer && now == lastVersion)
            return lastObject;
        lastObject = Self::from(pointer);
        lastPointer = pointer;
        // What was looked up while the registry changed is not kept.
        lastVersion = now & 1 ? unknown : now;
        return lastObject;
    }

private:
    static constexpr uint64_t unknown = ~uint64_t{0};
    const void* lastPointer = nullptr;
    Self* lastObject = nullptr;
    uint64_t lastVersion = unknown;
};

}  // namespace platform::host
