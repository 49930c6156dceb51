// ObjectHashSet: a set of Object pointers over the chained table, with the one-element lookup
// cache in front of it. The table exists from the first insertion until remove or removeAt
// empties the set.
#include "torvik/Collection.h"

#include "core/ObjectHashTable.h"

// The cache is allocated once and lives as long as the set, so the methods use it without a null
// check. The table, by contrast, may be null at any time.
ObjectHashSet::ObjectHashSet(bool ownsElements)
    : Collection(ownsElements)
    , table(nullptr)
    , cache(new ObjectHashCache)
{
}

ObjectHashSet::~ObjectHashSet()
{
    // The cache must still exist here, because clearElements resets it. The qualified name fixes
    // which version runs during destruction.
    ObjectHashSet::clearElements();
    delete cache;
}

int ObjectHashSet::count() const { return table ? table->count() : 0; }

int ObjectHashSet::bucketCount() const { return table ? static_cast<int>(table->bucketCount()) : 0; }

void ObjectHashSet::reserve(int elements)
{
    // Also keeps a negative number from turning into a huge unsigned request below.
    if (elements <= 0)
        return;
    if (!table)
        table = new ObjectHashTable(ObjectHashTable::firstRequest);
    table->reserveFor(static_cast<uint32_t>(elements));
}

// To be called whenever a single element is unlinked, or the cache would go on pointing at a node
// no longer in the table. An entry for another element stays valid and is kept.
void ObjectHashSet::forgetCached(const Object* element)
{
    if (cache->element == element)
        *cache = ObjectHashCache{};
}

void ObjectHashSet::freeTableIfEmpty()
{
    if (table && table->count() == 0) {
        delete table;
        table = nullptr;
        *cache = ObjectHashCache{};
    }
}

// An index of -1 or count() simply adds. Any other index first removes the element at that place,
// and get throws if it is out of range. The new element goes where its hash puts it, not to that
// index. Returns 1 when a node was inserted, and 0 for null, for an object found in the cache or
// for an equal element replaced.
int ObjectHashSet::put(Object* element, int index)
{
    if (!element)
        return 0;
    if (index != -1 && index != count()) {
        Object* current = get(index);
        if (current != element)
            remove(current);
    }
    if (element == cache->element)
        return 0;
    if (!table)
        table = new ObjectHashTable(ObjectHashTable::firstRequest);
    // Room is made before the lookup, so the node found or inserted, which the cache then
    // remembers, is not followed by a resize in this call.
    table->reserveFor(static_cast<uint32_t>(count()) + 1);
    const uint32_t hash = element->hash();
    if (ObjectHashNode* node = table->lookup(*element, hash)) {
        Object* replaced = node->element;
        node->element = element;
        *cache = ObjectHashCache{element, node};
        // The very object stored again is kept, not destroyed under itself.
        if (replaced != element)
            dropElement(replaced);
        return 0;
    }
    *cache = ObjectHashCache{element, table->insertFront(element, hash)};
    return 1;
}

Object* ObjectHashSet::find(const Object* probe)
{
    if (!probe)
        return nullptr;
    // A hit needs the very same object and skips hashing. An equal but different probe goes
    // through the table, and the result is then the stored object, not the probe.
    if (probe == cache->element)
        return cache->element;
    if (!table)
        return nullptr;
    ObjectHashNode* node = table->lookup(*probe);
    if (!node)
        return nullptr;
    *cache = ObjectHashCache{node->element, node};
    return node->element;
}

bool ObjectHashSet::contains(const Object* probe) { return find(probe) != nullptr; }

Object* ObjectHashSet::get(int index) const
{
    // -1 stands for the first element. On an empty set it still throws, as 0 is not below a count
    // of 0, so the table is never touched while null.
    if (index == -1)
        index = 0;
    const int total = count();
    if (index < 0 || index >= total)
        throw IndexOutOfBounds(index, total);
    return table->nodeAt(index)->element;
}

// Expects a valid index. It neither destroys the element nor frees an emptied table, which is left
// to the callers.
Object* ObjectHashSet::detachAt(int index)
{
    Object* element = table->unlink(table->nodeAt(index));
    forgetCached(element);
    return element;
}

// Hands the element to the caller without destroying it, even from an owning set. The table stays,
// even when this was the last element.
Object* ObjectHashSet::take()
{
    if (count() == 0)
        throw IndexOutOfBounds(0, 0);
    Object* element = detachAt(0);
    *cache = ObjectHashCache{};
    return element;
}

bool ObjectHashSet::remove(Object* element)
{
    if (!element)
        return false;
    ObjectHashNode* node = nullptr;
    if (element == cache->element)
        node = cache->node;
    else if (table)
        node = table->lookup(*element);
    // With no match the argument is still dropped, so a caller of an owning set must not use it
    // after a false result either.
    if (!node) {
        dropElement(element);
        return false;
    }
    Object* stored = table->unlink(node);
    *cache = ObjectHashCache{};
    freeTableIfEmpty();
    // An owning set destroys the object it was given, and the stored equal one with it, so that
    // nothing it dropped is left behind.
    if (stored != element)
        dropElement(stored);
    dropElement(element);
    return true;
}

void ObjectHashSet::removeAt(int index)
{
    // Out of range is ignored here, and -1 is not taken as the first element, unlike in get.
    if (index < 0 || index >= count())
        return;
    Object* element = detachAt(index);
    freeTableIfEmpty();
    dropElement(element);
}

void ObjectHashSet::removeAll(bool destroy)
{
    const uint32_t savedFlags = flags;
    // Borrowing the ownership flag makes dropElement destroy the elements of a non-owning set as
    // well. Passing false doesn't protect those of an owning set, whose flag is already on.
    if (destroy)
        flags |= ownsElementsFlag;
    uint32_t bucket = 0;
    while (count() > 0) {
        ObjectHashNode* first = table->firstNodeFrom(bucket);
        Object* element = table->unlink(first);
        forgetCached(element);
        // Freeing the table after the last element makes count() return 0, which ends the loop.
        freeTableIfEmpty();
        dropElement(element);
    }
    flags = savedFlags;
}

int ObjectHashSet::indexOf(const Object* probe) const
{
    if (!probe || !table)
        return -1;
    int position = 0;
    int found = -1;
    table->forEach([&](const ObjectHashNode* node) {
        // The walk can't be stopped early, so the test on found keeps the first match while the
        // rest go by.
        if (found == -1 && node->element->isEqual(*probe))
            found = position;
        ++position;
    });
    return found;
}

void ObjectHashSet::iterate(CollectionIterator& out) const
{
    out.restart(ownsElements());
    if (count() == 0)
        return;
    // The iterator walks a separate list of the pointers, so later changes to the table don't
    // disturb its position.
    out.snapshot = new ObjectList;
    table->forEach([&](const ObjectHashNode* node) { out.snapshot->put(node->element); });
}

int ObjectHashSet::assignFrom(CollectionIterator& source, bool)
{
    // Two owners would destroy the same objects twice, so both sides must be non-owning. The
    // existing elements stay, and the result counts only real insertions.
    if (ownsElements() || source.fromOwningCollection())
        throw DestructiveCopy();
    int grown = 0;
    while (source.hasMore())
        grown += put(source.next());
    return grown;
}

ObjectHashSet& ObjectHashSet::operator=(const ObjectHashSet& other)
{
    // Checked before self-assignment, so assigning an owning set to itself throws too.
    if (ownsElements() || other.ownsElements())
        throw DestructiveCopy();
    if (this == &other)
        return *this;
    clearElements();
    if (other.table)
        table = new ObjectHashTable(*other.table);
    return *this;
}

void ObjectHashSet::clearElements()
{
    *cache = ObjectHashCache{};
    if (!table)
        return;
    // The elements go first because the walk needs the table's nodes. Nothing may look an element
    // up between this step and the deletion of the table.
    if (ownsElements())
        table->forEachElementInPlace([](Object* element) { delete element; });
    delete table;
    table = nullptr;
}
