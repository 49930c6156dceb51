// Containers of `Object` pointers behind one interface: `ObjectList`, an indexed sequence in
// 1024-pointer blocks, and `ObjectHashSet`, a chained hash table with prime bucket counts, plus
// `CollectionIterator`, a snapshot taken from either. Containers move pointers, never objects;
// a container made with `ownsElements` destroys the elements it drops. Misuse throws the
// exceptions of torvik/Exception.h.
#pragma once

#include <cstdint>

#include "torvik/Exception.h"
#include "torvik/Export.h"
#include "torvik/Object.h"

class CollectionIterator;
class ObjectList;

// The abstract container. Index -1 means "the end" for `put`.
class TORVIK_API Collection : public Object {
public:
    // The bit of the flag word that makes a collection destroy the elements it drops.
    static constexpr uint32_t ownsElementsFlag = 16;

    // An empty collection that destroys the elements it drops when `ownsElements`.
    explicit Collection(bool ownsElements);
    ~Collection() override;

    // Stores `element` at `index` (-1 or count(): append); 1 when the collection grew, 0 when
    // an element was replaced.
    virtual int put(Object* element, int index = -1) = 0;
    // The stored element equal to `probe`, or null.
    virtual Object* find(const Object* probe);
    // The element at `index`.
    virtual Object* get(int index) const = 0;
    // Removes one element and hands it back; see each container for which one.
    virtual Object* take();
    // Removes the stored element equal to `element`; true when one was removed. An owning
    // collection destroys `element` in both cases (and the stored equal element it removed),
    // so pass it the stored element itself.
    virtual bool remove(Object* element);
    // Removes the element at `index`, destroying it when owning.
    virtual void removeAt(int index) = 0;
    // Removes every element from the front; `destroy` destroys them even when not owning.
    virtual void removeAll(bool destroy);
    // The number of elements.
    virtual int count() const = 0;
    // Fills `out` with a snapshot of the elements, in `get` order.
    virtual void iterate(CollectionIterator& out) const = 0;
    // Adds every element `source` still yields; the number added. Throws DestructiveCopy when
    // this collection or the source's collection owns its elements.
    virtual int assignFrom(CollectionIterator& source, bool consume) = 0;
    // Adds every element of `other` (through assignFrom); the number added.
    virtual int addAll(const Collection& other);
    // The index of the first element equal to `probe`, or -1.
    virtual int indexOf(const Object* probe) const;
    // True when an element equal to `probe` is stored.
    virtual bool contains(const Object* probe);

    // True when the collection destroys the elements it drops.
    bool ownsElements() const { return (flags & ownsElementsFlag) != 0; }

protected:
    // Destroys an element the collection drops, when it owns its elements.
    void dropElement(Object* element) const;

    // The flag word; ownsElementsFlag is the bit that subclasses read.
    uint32_t flags;
};

class ObjectListStorage;

// An indexed sequence. `get(-1)` is the last element (null when empty); `take` removes the last
// one. Storage comes in blocks of 1024 pointers, so appending never moves stored pointers; it is
// allocated on the first insertion and freed whenever the list becomes empty.
class TORVIK_API ObjectList : public Collection {
public:
    // An empty list; no storage until the first insertion.
    explicit ObjectList(bool ownsElements = false);
    ObjectList(const ObjectList&) = delete;
    ~ObjectList() override;

    // -1 or count() appends (1); 0..count()-1 replaces (0), destroying the replaced element
    // when owning; any other index throws IndexOutOfBounds.
    int put(Object* element, int index = -1) override;
    // 0..count()-1, or -1 for the last element (null when empty); else IndexOutOfBounds.
    Object* get(int index) const override;
    // Removes the last element and hands it back (null when empty). An owning list destroys it
    // first: the pointer handed back then only says that something was taken.
    Object* take() override;
    // 0..count()-1; any other index throws IndexOutOfBounds.
    void removeAt(int index) override;
    int count() const override;
    void iterate(CollectionIterator& out) const override;
    // Appends what `source` still yields. An empty list given a fresh source with `consume`
    // takes the snapshot's storage over and leaves the source consumed.
    int assignFrom(CollectionIterator& source, bool consume) override;

    // Replaces this list's elements by the other's pointers and flag word; DestructiveCopy
    // when either list owns its elements.
    ObjectList& operator=(const ObjectList& other);

    // Drops every element (destroying them when owning) and frees the storage.
    virtual void clearElements();
    // Appends the other's pointers in order; DestructiveCopy when either list owns its elements.
    virtual void appendAll(const ObjectList& other);

private:
    int storedCount() const;

    ObjectListStorage* storage;
};

class ObjectHashTable;
struct ObjectHashCache;

// A hash set: `hash` picks a bucket, `isEqual` matches. Bucket counts come from a fixed list of
// primes (the first table has 193); the table grows before an insertion that would hold more
// elements than buckets. `get` order walks the buckets in order and each chain from its front.
// A one-element lookup cache answers repeated `find`/`contains` of the same object.
class TORVIK_API ObjectHashSet : public Collection {
public:
    // An empty set; no table until the first insertion.
    explicit ObjectHashSet(bool ownsElements = false);
    ObjectHashSet(const ObjectHashSet&) = delete;
    ~ObjectHashSet() override;

    // An index other than -1 and count() first removes the element at that index. Stores the
    // element, replacing (and, when owning, destroying) an equal one: 1 when the set grew, 0
    // when it replaced or when `element` is the cached element.
    int put(Object* element, int index = -1) override;
    Object* find(const Object* probe) override;
    // 0..count()-1 in bucket order, -1 counting as 0; else IndexOutOfBounds.
    Object* get(int index) const override;
    // Removes and hands back the first element, never destroying it; IndexOutOfBounds {0, 0}
    // when the set is empty.
    Object* take() override;
    bool remove(Object* element) override;
    // Removes the element at that position (destroying it when owning); other indexes are
    // ignored.
    void removeAt(int index) override;
    // Removes the elements one by one from the front, as every collection does, without walking
    // the empty buckets again for each one.
    void removeAll(bool destroy) override;
    int count() const override;
    void iterate(CollectionIterator& out) const override;
    // Puts every element `source` still yields; the sum of the put results.
    int assignFrom(CollectionIterator& source, bool consume) override;
    int indexOf(const Object* probe) const override;
    bool contains(const Object* probe) override;

    // Becomes a copy of the other set (same buckets, same order); DestructiveCopy when either
    // set owns its elements.
    virtual ObjectHashSet& operator=(const ObjectHashSet& other);
    // Clears the cache, drops every element (destroying them when owning), frees the table.
    virtual void clearElements();

    // The number of buckets of the current table (0 while there is none).
    int bucketCount() const;
    // Makes room for `elements` elements at once: the table takes the bucket count that growing
    // one insertion at a time would reach for them, so that the puts that follow never
    // redistribute. Nothing happens for a count the table already holds.
    void reserve(int elements);

private:
    Object* detachAt(int index);
    void forgetCached(const Object* element);
    void freeTableIfEmpty();

    ObjectHashTable* table;
    ObjectHashCache* cache;
};

// A snapshot of a collection's elements taken by `iterate`, walked with hasMore/next. It
// remembers whether its collection owned the elements, so that the pointers are never copied
// into a second collection then.
class TORVIK_API CollectionIterator {
public:
    CollectionIterator();
    // Continues the other's walk from the same position, on its own copy of the snapshot.
    CollectionIterator(const CollectionIterator& other);
    // With `consume` the other gives its snapshot up to this iterator (and has none left);
    // without, as the copy above.
    CollectionIterator(CollectionIterator& other, bool consume);
    CollectionIterator& operator=(const CollectionIterator&) = delete;
    virtual ~CollectionIterator();

    // True while an element is left. Throws NotInitialized once the snapshot was consumed by
    // assignFrom.
    bool hasMore() const;
    // The next element; IndexOutOfBounds {position, snapshot count} past the end.
    Object* next();

    // The position of the next element (-2 once consumed).
    int position() const { return currentPosition; }
    // True when the collection it was filled from owned its elements.
    bool fromOwningCollection() const { return fromOwning != 0; }

private:
    friend class ObjectList;
    friend class ObjectHashSet;

    static constexpr int consumedPosition = -2;

    // Drops the old snapshot and starts a new, empty walk over a collection of that ownership.
    void restart(bool owning);
    int snapshotCount() const;

    ObjectList* snapshot;
    int currentPosition;
    int step;
    unsigned char fromOwning;
};
