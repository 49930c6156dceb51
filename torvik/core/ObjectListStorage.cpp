// Block storage of ObjectList: whole blocks are added at the back and freed as soon as the
// elements leave them, from either end.
#include "core/ObjectListStorage.h"

ObjectListStorage::~ObjectListStorage()
{
    for (Object** block : blocks)
        delete[] block;
}

void ObjectListStorage::addBlock() { blocks.push_back(new Object*[blockSize]); }

void ObjectListStorage::popFront()
{
    ++first;
    --elementCount;
    if (elementCount > 0 && first < blockSize)
        return;
    delete[] blocks.front();
    blocks.erase(blocks.begin());
    first = 0;
}

void ObjectListStorage::popBack()
{
    --elementCount;
    const int end = first + elementCount;
    const int blocksInUse = elementCount == 0 ? 0 : (end + blockSize - 1) / blockSize;
    while (static_cast<int>(blocks.size()) > blocksInUse) {
        delete[] blocks.back();
        blocks.pop_back();
    }
    if (elementCount == 0)
        first = 0;
}

Object* ObjectListStorage::erase(int index)
{
    Object* removed = at(index);
    if (index < elementCount / 2) {
        for (int i = index; i > 0; --i)
            at(i) = at(i - 1);
        popFront();
    } else {
        for (int i = index; i < elementCount - 1; ++i)
            at(i) = at(i + 1);
        popBack();
    }
    return removed;
}
