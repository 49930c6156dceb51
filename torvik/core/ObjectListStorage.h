// The storage behind ObjectList: a double-ended sequence of Object pointers kept in blocks of
// 1024 (4096 bytes on a 32-bit machine), so appending never moves a stored pointer and finding
// an index costs one division.
#pragma once

#include <vector>

class Object;

class ObjectListStorage {
public:
    static constexpr int blockSize = 1024;

    ObjectListStorage() = default;
    ObjectListStorage(const ObjectListStorage&) = delete;
    ObjectListStorage& operator=(const ObjectListStorage&) = delete;
    ~ObjectListStorage();

    int count() const { return count_; }
    Object*& at(int index);
    Object* at(int index) const;

    void pushBack(Object* element);
    // Removes the element at `index`, closing the gap from whichever end is nearer.
    Object* erase(int index);

private:
    Object** slot(int index) const;
    void popFront();
    void popBack();

    std::vector<Object**> blocks_;
    int first_ = 0;  // offset of element 0 in the first block
    int count_ = 0;
};
