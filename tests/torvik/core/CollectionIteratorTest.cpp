// CollectionIterator: a walk yields exactly the snapshot, the states past the end and after
// consumption, copies that continue on their own, and refilling.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "torvik/Collection.h"

namespace {

TEST(CollectionIteratorTest, YieldsExactlyTheElementsThenThrows)
{
    // With 0 elements the loop body never runs and the very first next throws.
    for (int n : {0, 1, 3, 1025, 2500}) {
        std::vector<std::unique_ptr<PointerKey>> items;
        ObjectList list;
        for (int i = 0; i < n; ++i) {
            items.push_back(std::make_unique<PointerKey>(static_cast<uintptr_t>(i)));
            list.put(items.back().get());
        }
        CollectionIterator walk;
        list.iterate(walk);
        int yielded = 0;
        while (walk.hasMore()) {
            // The elements come in the order they were put, compared by address.
            ASSERT_EQ(walk.next(), items[yielded].get());
            ++yielded;
        }
        EXPECT_EQ(yielded, n);
        try {
            walk.next();
            ADD_FAILURE() << "no IndexOutOfBounds after " << n;
        } catch (const IndexOutOfBounds& e) {
            // The exception carries the position that was asked for, which after a full walk
            // equals the size.
            EXPECT_EQ(e.index, n);
            EXPECT_EQ(e.size, n);
        }
    }
}

TEST(CollectionIteratorTest, SnapshotIgnoresLaterChanges)
{
    PointerKey a(uintptr_t{1}), b(uintptr_t{2}), c(uintptr_t{3});
    ObjectList list;
    list.put(&a);
    list.put(&b);
    CollectionIterator walk;
    list.iterate(walk);
    // iterate copied the pointers, so neither the added c nor the removal of a reaches the walk.
    // The list does not own a, which therefore stays valid.
    list.put(&c);
    list.removeAt(0);
    EXPECT_EQ(walk.next(), &a);
    EXPECT_EQ(walk.next(), &b);
    EXPECT_FALSE(walk.hasMore());
}

TEST(CollectionIteratorTest, UnfilledAndRefilled)
{
    CollectionIterator unfilled;
    EXPECT_FALSE(unfilled.hasMore());
    EXPECT_FALSE(unfilled.fromOwningCollection());
    try {
        unfilled.next();
        ADD_FAILURE();
    } catch (const IndexOutOfBounds& e) {
        EXPECT_EQ(e.index, 0);
        EXPECT_EQ(e.size, 0);
    }

    PointerKey a(uintptr_t{1});
    ObjectList first;
    first.put(&a);
    ObjectList second(true);
    second.put(new PointerKey(uintptr_t{7}));
    CollectionIterator walk;
    first.iterate(walk);
    walk.next();
    // Filled again in the middle of a walk: the position returns to 0, and the ownership flag
    // follows the new source.
    second.iterate(walk);
    EXPECT_TRUE(walk.fromOwningCollection());
    EXPECT_EQ(walk.position(), 0);
    EXPECT_EQ(static_cast<PointerKey*>(walk.next())->key(), 7u);
    first.iterate(walk);
    EXPECT_FALSE(walk.fromOwningCollection());

    // A consumed iterator comes back to life when it is filled again.
    ObjectList taker;
    taker.assignFrom(walk, true);
    // A consumed iterator throws even from hasMore, whereas one that was never filled just answers
    // false.
    EXPECT_THROW(walk.hasMore(), NotInitialized);
    first.iterate(walk);
    EXPECT_EQ(walk.next(), &a);
}

TEST(CollectionIteratorTest, CopiesContinueFromTheSamePosition)
{
    PointerKey a(uintptr_t{1}), b(uintptr_t{2}), c(uintptr_t{3});
    ObjectList list;
    for (PointerKey* p : {&a, &b, &c})
        list.put(p);
    CollectionIterator walk;
    list.iterate(walk);
    walk.next();

    // With false the source keeps its snapshot. The copy starts at position 1, and both then yield
    // b independently.
    CollectionIterator copy(walk, false);
    EXPECT_EQ(copy.next(), &b);
    EXPECT_EQ(copy.next(), &c);
    EXPECT_FALSE(copy.hasMore());
    EXPECT_EQ(walk.next(), &b) << "the source walks on by itself";

    const CollectionIterator plainCopy(walk);
    EXPECT_EQ(plainCopy.position(), walk.position());

    // With true the snapshot moves over together with position 2, so c comes next. The source then
    // behaves like an empty iterator and not like one consumed by assignFrom, which throws
    // NotInitialized.
    CollectionIterator taken(walk, true);
    EXPECT_EQ(taken.next(), &c);
    EXPECT_FALSE(walk.hasMore()) << "the source gave its snapshot up";
    EXPECT_THROW(walk.next(), IndexOutOfBounds);
}

}  // namespace
