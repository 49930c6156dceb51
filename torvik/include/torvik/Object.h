// The root of every element a container holds (`Object`: hash, order, equality and the
// comparison operators built on them) and the two keyed records the library looks things up
// by: `PointerKey` (an address or an integer) and `StringKey` (a text).
#pragma once

#include <cstdint>

#include "torvik/Export.h"
#include "torvik/String.h"

// The root of every container element: hash, order and equality, by default by identity.
class TORVIK_API Object {
public:
    virtual ~Object();

    // The bucket hash; by default the object's own address folded to 32 bits.
    virtual uint32_t hash() const;
    // Ordering; by default true for every other object (so it holds both ways).
    virtual bool isLess(const Object& other) const;
    // Equality; by default identity.
    virtual bool isEqual(const Object& other) const;

    // The comparison operators, defined once on top of the three above.
    virtual bool operator==(const Object& other) const;
    virtual bool operator!=(const Object& other) const;
    virtual bool operator<(const Object& other) const;
    virtual bool operator<=(const Object& other) const;
    virtual bool operator>(const Object& other) const;
    virtual bool operator>=(const Object& other) const;
};

// A record keyed by one pointer-sized value: an object's address or a plain integer. The key
// keeps the full pointer width so two live objects never share one; `hash` folds it to 32 bits.
class TORVIK_API PointerKey : public Object {
public:
    // A record keyed by the integer `value`.
    explicit PointerKey(uintptr_t value);
    // A record keyed by `address`.
    explicit PointerKey(const void* address);
    ~PointerKey() override;

    // The key folded to 32 bits.
    uint32_t hash() const override;
    // Signed comparison of the two keys (false against a record of another kind).
    bool isLess(const Object& other) const override;
    // Equal keys (false against a record of another kind).
    bool isEqual(const Object& other) const override;

    // The value given at construction.
    virtual uintptr_t key() const;

private:
    uintptr_t value;
};

// A record keyed by a text: equal when the texts are, ordered as strcmp orders them, hashed with
// the `String` hash.
class TORVIK_API StringKey : public Object {
public:
    // A record keyed by a copy of `name`.
    explicit StringKey(const String& name);
    // A record keyed by the text in the first `length` bytes of `text` (see String).
    StringKey(const char* text, int length);
    ~StringKey() override;

    // The `String` hash of the key.
    uint32_t hash() const override;
    // strcmp of the two texts below zero (false against a record of another kind).
    bool isLess(const Object& other) const override;
    // Equal hashes and equal texts (false against a record of another kind).
    bool isEqual(const Object& other) const override;

    // The text given at construction.
    virtual const String& key() const;

private:
    String name;
};
