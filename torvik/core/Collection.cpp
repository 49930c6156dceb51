// The operations every container shares, written on top of the ones each container defines
// (put, get, removeAt, count, iterate, assignFrom).
#include "torvik/Collection.h"

Collection::Collection(bool ownsElements)
    : flags(ownsElements ? ownsElementsFlag : 0)
{
}
Collection::~Collection() = default;

void Collection::dropElement(Object* element) const
{
    if (ownsElements())
        delete element;
}

Object* Collection::find(const Object* probe)
{
    const int index = indexOf(probe);
    return index == -1 ? nullptr : get(index);
}

Object* Collection::take()
{
    const int last = count() - 1;
    if (last < 0)
        return nullptr;
    Object* element = get(last);
    removeAt(last);
    return element;
}

bool Collection::remove(Object* element)
{
    const int index = indexOf(element);
    if (index == -1) {
        dropElement(element);
        return false;
    }
    // An owning collection destroys the object it was given; the stored equal one goes with
    // removeAt, so neither is left behind.
    if (get(index) != element)
        dropElement(element);
    removeAt(index);
    return true;
}

void Collection::removeAll(bool destroy)
{
    const uint32_t savedFlags = flags;
    if (destroy)
        flags |= ownsElementsFlag;
    while (count() > 0)
        removeAt(0);
    flags = savedFlags;
}

int Collection::addAll(const Collection& other)
{
    CollectionIterator source;
    other.iterate(source);
    return assignFrom(source, true);
}

int Collection::indexOf(const Object* probe) const
{
    if (!probe)
        return -1;
    const int total = count();
    for (int index = 0; index < total; ++index) {
        const Object* element = get(index);
        if (element && element->isEqual(*probe))
            return index;
    }
    return -1;
}

bool Collection::contains(const Object* probe) { return indexOf(probe) != -1; }
