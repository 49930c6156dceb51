// The snapshot iterator: a private non-owning ObjectList copied from a collection in `get`
// order, walked by position and step.
#include "torvik/Collection.h"

CollectionIterator::CollectionIterator()
    : snapshot_(nullptr)
    , position_(0)
    , step_(1)
    , fromOwning_(0)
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
    : snapshot_(copyOf(other.snapshot_))
    , position_(other.position_)
    , step_(other.step_)
    , fromOwning_(other.fromOwning_)
{
}

CollectionIterator::CollectionIterator(CollectionIterator& other, bool consume)
    : snapshot_(consume ? other.snapshot_ : copyOf(other.snapshot_))
    , position_(other.position_)
    , step_(other.step_)
    , fromOwning_(other.fromOwning_)
{
    if (consume)
        other.snapshot_ = nullptr;
}

CollectionIterator::~CollectionIterator() { delete snapshot_; }

void CollectionIterator::restart(bool owning)
{
    delete snapshot_;
    snapshot_ = nullptr;
    position_ = 0;
    step_ = 1;
    fromOwning_ = owning ? 1 : 0;
}

int CollectionIterator::snapshotCount() const { return snapshot_ ? snapshot_->count() : 0; }

bool CollectionIterator::hasMore() const
{
    if (position_ == consumedPosition)
        throw NotInitialized();
    if (!snapshot_)
        return false;
    const int ahead = position_ + step_;
    return ahead >= -1 && ahead <= snapshot_->count();
}

Object* CollectionIterator::next()
{
    if (!hasMore())
        throw IndexOutOfBounds(position_, snapshotCount());
    Object* element = snapshot_->get(position_);
    position_ += step_;
    return element;
}
