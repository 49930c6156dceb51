// The snapshot iterator: a private non-owning ObjectList copied from a collection in `get`
// order, walked by position and step.
#include "torvik/Collection.h"

CollectionIterator::CollectionIterator()
    : snapshot(nullptr)
    , currentPosition(0)
    , step(1)
    , fromOwning(0)
{
}

namespace {

// Each iterator destroys its own snapshot, so a copy walks a copy of the same sequence.
ObjectList* copyOf(const ObjectList* snapshot)
{
    if (!snapshot)
        return nullptr;
    auto* copy = new ObjectList;
    copy->appendAll(*snapshot);
    return copy;
}

}  // namespace

CollectionIterator::CollectionIterator(const CollectionIterator& other)
    : snapshot(copyOf(other.snapshot))
    , currentPosition(other.currentPosition)
    , step(other.step)
    , fromOwning(other.fromOwning)
{
}

CollectionIterator::CollectionIterator(CollectionIterator& other, bool consume)
    : snapshot(consume ? other.snapshot : copyOf(other.snapshot))
    , currentPosition(other.currentPosition)
    , step(other.step)
    , fromOwning(other.fromOwning)
{
    if (consume)
        other.snapshot = nullptr;
}

CollectionIterator::~CollectionIterator() { delete snapshot; }

void CollectionIterator::restart(bool owning)
{
    delete snapshot;
    snapshot = nullptr;
    currentPosition = 0;
    step = 1;
    fromOwning = owning ? 1 : 0;
}

int CollectionIterator::snapshotCount() const { return snapshot ? snapshot->count() : 0; }

bool CollectionIterator::hasMore() const
{
    if (currentPosition == consumedPosition)
        throw NotInitialized();
    if (!snapshot)
        return false;
    const int ahead = currentPosition + step;
    return ahead >= -1 && ahead <= snapshot->count();
}

Object* CollectionIterator::next()
{
    if (!hasMore())
        throw IndexOutOfBounds(currentPosition, snapshotCount());
    Object* element = snapshot->get(currentPosition);
    currentPosition += step;
    return element;
}
