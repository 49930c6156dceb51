// ObjectList: an indexed sequence of Object pointers over block storage. The storage exists only
// while the list holds something.
#include "torvik/Collection.h"

#include "core/ObjectListStorage.h"

ObjectList::ObjectList(bool ownsElements)
    : Collection(ownsElements)
    , storage(nullptr)
{
}

ObjectList::~ObjectList() { ObjectList::clearElements(); }

int ObjectList::storedCount() const { return storage ? storage->count() : 0; }

int ObjectList::count() const { return storedCount(); }

// With three elements, -1 and 3 append and answer 1, 0 to 2 replace and answer 0, and 4 throws.
int ObjectList::put(Object* element, int index)
{
    const int total = storedCount();
    if (index == -1 || index == total) {
        if (!storage)
            storage = new ObjectListStorage;
        storage->pushBack(element);
        return 1;
    }
    if (index < 0 || index > total)
        throw IndexOutOfBounds(index, total);
    Object*& slot = storage->at(index);
    Object* replaced = slot;
    slot = element;
    // The slot already holds the new element when the old one is dropped. Putting the same pointer
    // back drops nothing, since the list still holds it.
    if (replaced != element)
        dropElement(replaced);
    return 0;
}

Object* ObjectList::get(int index) const
{
    const int total = storedCount();
    // -1 asks for the last element and gives null on an empty list, where any other index throws.
    if (index == -1)
        return total == 0 ? nullptr : storage->at(total - 1);
    if (index < 0 || index >= total)
        throw IndexOutOfBounds(index, total);
    return storage->at(index);
}

Object* ObjectList::take()
{
    const int total = count();
    if (total == 0)
        return nullptr;
    Object* element = storage->at(total - 1);
    removeAt(total - 1);
    return element;
}

void ObjectList::removeAt(int index)
{
    const int total = count();
    if (index < 0 || index >= total)
        throw IndexOutOfBounds(index, total);
    Object* removed = storage->erase(index);
    if (storage->count() == 0) {
        delete storage;
        storage = nullptr;
    }
    dropElement(removed);
}

void ObjectList::iterate(CollectionIterator& out) const
{
    out.restart(ownsElements());
    const int total = count();
    if (total == 0)
        return;
    // The iterator walks its own list of the same pointers, so adding to or removing from this one
    // does not change its sequence.
    out.snapshot = new ObjectList;
    for (int index = 0; index < total; ++index)
        out.snapshot->put(storage->at(index));
}

int ObjectList::assignFrom(CollectionIterator& source, bool consume)
{
    // Two lists must not both delete the same elements, so neither side may own them.
    if (ownsElements() || source.fromOwningCollection())
        throw DestructiveCopy();
    // An empty list has no storage of its own to lose, so it can take over the whole storage of a
    // snapshot not yet walked instead of copying pointers.
    if (consume && count() == 0 && source.currentPosition == 0 && source.snapshot) {
        storage = source.snapshot->storage;
        // Cleared before the delete, or the snapshot's destructor would free the storage just
        // taken over.
        source.snapshot->storage = nullptr;
        delete source.snapshot;
        source.snapshot = nullptr;
        source.currentPosition = CollectionIterator::consumedPosition;
        return count();
    }
    int added = 0;
    while (source.hasMore()) {
        put(source.next());
        ++added;
    }
    return added;
}

ObjectList& ObjectList::operator=(const ObjectList& other)
{
    if (ownsElements() || other.ownsElements())
        throw DestructiveCopy();
    // Clearing below would empty the source too.
    if (this == &other)
        return *this;
    flags = other.flags;
    clearElements();
    for (int index = 0; index < other.count(); ++index)
        put(other.storage->at(index));
    return *this;
}

void ObjectList::clearElements()
{
    if (!storage)
        return;
    // Elements are deleted only by an owning list, and while the storage still holds their
    // pointers.
    if (ownsElements()) {
        for (int index = 0; index < storage->count(); ++index)
            delete storage->at(index);
    }
    delete storage;
    storage = nullptr;
}

void ObjectList::appendAll(const ObjectList& other)
{
    if (ownsElements() || other.ownsElements())
        throw DestructiveCopy();
    // Appending a list to itself copies only what it held before.
    const int total = other.count();
    for (int index = 0; index < total; ++index)
        put(other.storage->at(index));
}
