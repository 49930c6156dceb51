// ObjectList: an indexed sequence of Object pointers over block storage. The storage exists only
// while the list holds something.
#include "torvik/Collection.h"

#include "core/ObjectListStorage.h"

ObjectList::ObjectList(bool ownsElements)
    : Collection(ownsElements)
    , storage_(nullptr)
{
}

ObjectList::~ObjectList() { ObjectList::clearElements(); }

int ObjectList::storedCount() const { return storage_ ? storage_->count() : 0; }

int ObjectList::count() const { return storedCount(); }

int ObjectList::put(Object* element, int index)
{
    const int total = storedCount();
    if (index == -1 || index == total) {
        if (!storage_)
            storage_ = new ObjectListStorage;
        storage_->pushBack(element);
        return 1;
    }
    if (index < 0 || index > total)
        throw IndexOutOfBounds(index, total);
    Object*& slot = storage_->at(index);
    Object* replaced = slot;
    slot = element;
    if (replaced != element)
        dropElement(replaced);
    return 0;
}

Object* ObjectList::get(int index) const
{
    const int total = storedCount();
    if (index == -1)
        return total == 0 ? nullptr : storage_->at(total - 1);
    if (index < 0 || index >= total)
        throw IndexOutOfBounds(index, total);
    return storage_->at(index);
}

Object* ObjectList::take()
{
    const int total = count();
    if (total == 0)
        return nullptr;
    Object* element = storage_->at(total - 1);
    removeAt(total - 1);
    return element;
}

void ObjectList::removeAt(int index)
{
    const int total = count();
    if (index < 0 || index >= total)
        throw IndexOutOfBounds(index, total);
    Object* removed = storage_->erase(index);
    if (storage_->count() == 0) {
        delete storage_;
        storage_ = nullptr;
    }
    dropElement(removed);
}

void ObjectList::iterate(CollectionIterator& out) const
{
    out.restart(ownsElements());
    const int total = count();
    if (total == 0)
        return;
    out.snapshot_ = new ObjectList;
    for (int index = 0; index < total; ++index)
        out.snapshot_->put(storage_->at(index));
}

int ObjectList::assignFrom(CollectionIterator& source, bool consume)
{
    if (ownsElements() || source.fromOwningCollection())
        throw DestructiveCopy();
    if (consume && count() == 0 && source.position_ == 0 && source.snapshot_) {
        storage_ = source.snapshot_->storage_;
        source.snapshot_->storage_ = nullptr;
        delete source.snapshot_;
        source.snapshot_ = nullptr;
        source.position_ = CollectionIterator::consumedPosition;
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
    if (this == &other)
        return *this;
    flags_ = other.flags_;
    clearElements();
    for (int index = 0; index < other.count(); ++index)
        put(other.storage_->at(index));
    return *this;
}

void ObjectList::clearElements()
{
    if (!storage_)
        return;
    if (ownsElements()) {
        for (int index = 0; index < storage_->count(); ++index)
            delete storage_->at(index);
    }
    delete storage_;
    storage_ = nullptr;
}

void ObjectList::appendAll(const ObjectList& other)
{
    if (ownsElements() || other.ownsElements())
        throw DestructiveCopy();
    // Appending a list to itself copies only what it held before.
    const int total = other.count();
    for (int index = 0; index < total; ++index)
        put(other.storage_->at(index));
}
