// The storage behind ObjectList: a double-ended sequence of Object pointers kept in blocks of
// 1024 (4096 bytes on a 32-bit machine), so appending never moves a stored pointer and finding
// an index costs one division.
#pragma once

#include <cassert>
#include <vector>

class Object;

class ObjectListStorage {
public:
    static constexpr int blockSize = 1024;

    ObjectListStorage() = default;
    ObjectListStorage(const ObjectListStorage&) = delete;
    ObjectListStorage& operator=(const ObjectListStorage&) = delete;
    ~ObjectListStorage();

    int count() const { return elementCount; }
    Object*& at(int index) { return *slot(index); }
    Object* at(int index) const { return *slot(index); }

    void pushBack(Object* element)
    {
        const unsigned position = static_cast<unsigned>(first + elementCount);
        if (position % unsignedBlock == 0 && position / unsignedBlock == blocks.size())
            addBlock();
        ++elementCount;
        blocks[position / unsignedBlock][position % unsignedBlock] = element;
    }
    // Removes the element at `index`, closing the gap from whichever end is nearer.
    Object* erase(int index);

private:
    // Indexes are never negative here; unsigned division by the block size is a shift.
    static constexpr unsigned unsignedBlock = blockSize;

    Object** slot(int index) const
    {
        assert(index >= 0 && index < elementCount);
        const unsigned position = static_cast<unsigned>(first + index);
        return &blocks[position / unsignedBlock][position % unsignedBlock];
    }
    void addBlock();
    void popFront();
    void popBack();

    std::vector<Object**> blocks;
    int first = 0;  // offset of element 0 in the first block
    int elementCount = 0;
};
