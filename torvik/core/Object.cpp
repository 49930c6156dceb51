// Object's defaults (address hash, identity) and the comparison operators built on them, and the
// two keyed records: PointerKey (a pointer-sized value) and StringKey (a text).
#include "torvik/Object.h"

#include <cstring>
#include <typeinfo>

namespace {

// The other record as a `Keyed`, or null when it is not one. `self` is a Keyed: the other being of
// the very same class (the common case in a container) answers without a dynamic_cast.
template <typename Keyed> const Keyed* asKeyed(const Keyed& self, const Object& other)
{
    if (typeid(other) == typeid(self))
        return static_cast<const Keyed*>(&other);
    return dynamic_cast<const Keyed*>(&other);
}

uint32_t fold(uintptr_t value)
{
    uint64_t wide = value;
    return static_cast<uint32_t>(wide ^ (wide >> 32));
}

}  // namespace

Object::~Object() = default;

uint32_t Object::hash() const { return fold(reinterpret_cast<uintptr_t>(this)); }
bool Object::isLess(const Object& other) const { return this != &other; }
bool Object::isEqual(const Object& other) const { return this == &other; }

bool Object::operator==(const Object& other) const { return isEqual(other); }
bool Object::operator!=(const Object& other) const { return !isEqual(other); }
bool Object::operator<(const Object& other) const { return isLess(other); }
bool Object::operator<=(const Object& other) const { return isLess(other) || isEqual(other); }
bool Object::operator>(const Object& other) const { return !(*this <= other); }
bool Object::operator>=(const Object& other) const { return !(*this < other); }

PointerKey::PointerKey(uintptr_t value)
    : value(value)
{
}
PointerKey::PointerKey(const void* address)
    : value(reinterpret_cast<uintptr_t>(address))
{
}
PointerKey::~PointerKey() = default;

uintptr_t PointerKey::key() const { return value; }
uint32_t PointerKey::hash() const { return fold(key()); }

bool PointerKey::isLess(const Object& other) const
{
    const auto* keyed = asKeyed<PointerKey>(*this, other);
    return keyed && static_cast<intptr_t>(key()) < static_cast<intptr_t>(keyed->key());
}

bool PointerKey::isEqual(const Object& other) const
{
    const auto* keyed = asKeyed<PointerKey>(*this, other);
    return keyed && key() == keyed->key();
}

StringKey::StringKey(const String& name)
    : name(name)
{
}
StringKey::StringKey(const char* text, int length)
    : name(text, length)
{
}
StringKey::~StringKey() = default;

const String& StringKey::key() const { return name; }
uint32_t StringKey::hash() const { return key().hash(); }

bool StringKey::isLess(const Object& other) const
{
    const auto* keyed = asKeyed<StringKey>(*this, other);
    return keyed && std::strcmp(key().c_str(), keyed->key().c_str()) < 0;
}

bool StringKey::isEqual(const Object& other) const
{
    const auto* keyed = asKeyed<StringKey>(*this, other);
    // Equal texts have equal hashes, so comparing the texts alone gives the same answer.
    return keyed && key().length() == keyed->key().length()
        && std::memcmp(key().c_str(), keyed->key().c_str(), key().length()) == 0;
}
