// Block storage of ObjectList: whole blocks are added at the back and freed as soon as the
// elements leave them, from either end.
#include "core/ObjectListStorage.h"

ObjectListStorage::~ObjectListStorage()
{
    for (Object** block : blocks_)
        delete[] block;
}

void ObjectListStorage::addBlock() { blocks_.push_back(new Object*[blockSize]); }

void ObjectListStorage::popFront()
{
    ++first_;
    --count_;
    if (count_ > 0 && first_ < blockSize)
        return;
    delete[] blocks_.front();
    blocks_.erase(blocks_.begin());
    first_ = 0;
}

void ObjectListStorage::popBack()
{
    --count_;
    const int end = first_ + count_;
    const int blocksInUse = count_ == 0 ? 0 : (end + blockSize - 1) / blockSize;
    while (static_cast<int>(blocks_.size()) > blocksInUse) {
        delete[] blocks_.back();
        blocks_.pop_back();
    }
    if (count_ == 0)
        first_ = 0;
}

Object* ObjectListStorage::erase(int index)
{
    Object* removed = at(index);
    if (index < count_ / 2) {
        for (int i = index; i > 0; --i)
            at(i) = at(i - 1);
        popFront();
    } else {
        for (int i = index; i < count_ - 1; ++i)
            at(i) = at(i + 1);
        popBack();
    }
    return removed;
}
