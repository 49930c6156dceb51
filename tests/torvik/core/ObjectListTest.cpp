// ObjectList: indexes and their exceptions, ownership and destroy counts, removal, copying rules
// (DestructiveCopy), taking over an iterator's snapshot, and the block storage under it.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "CoreTestHelpers.h"
#include "core/ObjectListStorage.h"
#include "torvik/Collection.h"

using coretest::Counted;

namespace {

// Expects `action` to throw IndexOutOfBounds with that index and size.
template <typename Action> void expectOutOfBounds(Action action, int index, int size)
{
    try {
        action();
        // Reached when the action returns normally. An exception of another type is not caught
        // here; it leaves the helper and gtest reports it as a failure of the calling test.
        ADD_FAILURE() << "no IndexOutOfBounds for index " << index;
    } catch (const IndexOutOfBounds& e) {
        EXPECT_EQ(e.index, index);
        EXPECT_EQ(e.size, size);
        EXPECT_STREQ(e.message.c_str(), "Index Out Of Bounds");
    }
}

// Elements owned by the test, for lists that do not own them.
struct Pool {
    // Each element has its own heap allocation, so growth of the vector moves the smart pointers
    // but not the PointerKeys, and the raw pointers handed out by make stay valid as long as the
    // pool lives.
    std::vector<std::unique_ptr<PointerKey>> items;
    PointerKey* make(uintptr_t value)
    {
        items.push_back(std::make_unique<PointerKey>(value));
        return items.back().get();
    }
};

// Copies the raw pointers in index order, so comparing two results checks identity and order of
// the stored objects, not the equality of their keys.
std::vector<Object*> contents(const ObjectList& list)
{
    std::vector<Object*> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.get(i));
    return out;
}

TEST(ObjectListTest, EmptyList)
{
    ObjectList list;
    EXPECT_EQ(list.count(), 0);
    // For get, index -1 stands for the last element. An empty list answers it with null instead of
    // throwing, while removeAt gives -1 no such meaning and throws.
    EXPECT_EQ(list.get(-1), nullptr);
    EXPECT_EQ(list.take(), nullptr);
    expectOutOfBounds([&] { list.get(0); }, 0, 0);
    expectOutOfBounds([&] { list.removeAt(0); }, 0, 0);
    expectOutOfBounds([&] { list.removeAt(-1); }, -1, 0);
    // On an empty list index 0 is the append position, so 1 is the first index that put must
    // refuse.
    expectOutOfBounds([&] { list.put(nullptr, 1); }, 1, 0);
}

TEST(ObjectListTest, PutAppendsReplacesOrThrows)
{
    Pool pool;
    // Fills a list with new elements of keys 0 to 2. Valid indexes are then 0 to 2, and 3 is the
    // append position.
    auto threeElements = [&](ObjectList& list) {
        for (int i = 0; i < 3; ++i)
            list.put(pool.make(i));
    };
    PointerKey* extra = pool.make(99);

    ObjectList appended;
    threeElements(appended);
    // An index equal to the count appends. The result is the number of elements gained: 1 here,
    // and 0 for the replacement further down.
    EXPECT_EQ(appended.put(extra, 3), 1);
    EXPECT_EQ(appended.count(), 4);
    EXPECT_EQ(appended.get(3), extra);
    EXPECT_EQ(appended.get(-1), extra);

    ObjectList replaced;
    threeElements(replaced);
    Object* first = replaced.get(0);
    Object* third = replaced.get(2);
    EXPECT_EQ(replaced.put(extra, 1), 0);
    EXPECT_EQ(contents(replaced), (std::vector<Object*>{first, extra, third}));

    // With three elements, 4 is the nearest index above the append position 3, and -2 the nearest
    // below the special value -1. The list is rebuilt for each value so that one failure cannot
    // disturb the next.
    for (int bad : {7, 4, -2}) {
        ObjectList list;
        threeElements(list);
        const auto before = contents(list);
        expectOutOfBounds([&] { list.put(extra, bad); }, bad, 3);
        EXPECT_EQ(contents(list), before) << "a refused put changes nothing";
    }

    ObjectList list;
    threeElements(list);
    expectOutOfBounds([&] { list.get(3); }, 3, 3);
    expectOutOfBounds([&] { list.get(-2); }, -2, 3);
    expectOutOfBounds([&] { list.removeAt(3); }, 3, 3);
}

TEST(ObjectListTest, OwningListDestroysWhatItDrops)
{
    // Lives outside the inner block because the elements count into it while the list's destructor
    // runs, and it is read after that.
    int destroyed = 0;
    {
        ObjectList list(true);
        EXPECT_TRUE(list.ownsElements());
        for (int i = 0; i < 6; ++i)
            list.put(new Counted(i, destroyed));
        list.put(new Counted(50, destroyed), 2);  // replaces element 2
        EXPECT_EQ(destroyed, 1);
        // The pointer that an owning take returns refers to an element already destroyed, so it
        // may be compared with null but not dereferenced.
        EXPECT_NE(list.take(), nullptr);  // destroys the last element
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(list.count(), 5);
        list.removeAt(0);
        EXPECT_EQ(destroyed, 3);
        // Storing the very element again is no replacement.
        EXPECT_EQ(list.put(list.get(1), 1), 0);
        EXPECT_EQ(destroyed, 3);
    }
    // Seven elements were created, six in the loop and one as replacement. Three went by
    // replacement, take and removeAt, and the destructor accounts for the other four.
    EXPECT_EQ(destroyed, 7) << "the destructor destroys the rest";

    destroyed = 0;
    ObjectList list(true);
    for (int i = 0; i < 4; ++i)
        list.put(new Counted(i, destroyed));
    list.removeAll(false);
    EXPECT_EQ(destroyed, 4) << "an owning list destroys even with destroy false";
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.ownsElements());
}

TEST(ObjectListTest, RemoveAllWithDestroyOnBorrowedElements)
{
    int destroyed = 0;
    ObjectList list;
    for (int i = 0; i < 5; ++i)
        list.put(new Counted(i, destroyed));
    // The argument makes a list that does not own its elements destroy them for this one call.
    // That needs elements made with new, as in the loop above.
    list.removeAll(true);
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.ownsElements()) << "the flag is restored";

    // This element is on the stack. Had the list stayed owning after removeAll(true), removeAt
    // would delete an object that was not allocated with new.
    Counted kept(1, destroyed);
    list.put(&kept);
    list.removeAt(0);
    EXPECT_EQ(destroyed, 5) << "the list does not own its elements afterwards";
}

TEST(ObjectListTest, RemoveFindAndIndexOfUseEquality)
{
    Pool pool;
    ObjectList list;
    // Key 20 is stored twice, at indexes 1 and 3, so that the searches below must settle on the
    // first match.
    for (uintptr_t v : {10, 20, 30, 20})
        list.put(pool.make(v));
    const PointerKey twenty(uintptr_t{20});
    const PointerKey forty(uintptr_t{40});
    EXPECT_EQ(list.indexOf(&twenty), 1);
    EXPECT_EQ(list.indexOf(&forty), -1);
    EXPECT_EQ(list.indexOf(nullptr), -1);
    // find returns the stored element and not the probe, which is why the pointer is compared with
    // get(1).
    EXPECT_EQ(list.find(&twenty), list.get(1));
    EXPECT_EQ(list.find(&forty), nullptr);
    EXPECT_TRUE(list.contains(&twenty));
    EXPECT_FALSE(list.contains(&forty));

    // A probe on the stack is fine here because this list does not own its elements. An owning
    // list destroys the object passed to remove, as the next test shows.
    PointerKey probe(uintptr_t{20});
    Object* firstTwenty = list.get(1);
    EXPECT_TRUE(list.remove(&probe));
    EXPECT_EQ(list.count(), 3);
    // Removing index 1 turns 10, 20, 30, 20 into 10, 30, 20, so the second twenty moves from index
    // 3 to 2.
    EXPECT_EQ(list.indexOf(&twenty), 2) << "only the first equal element goes";
    EXPECT_NE(list.get(1), firstTwenty);
    EXPECT_TRUE(list.remove(&probe));
    EXPECT_FALSE(list.remove(&probe));
    EXPECT_EQ(list.count(), 2);
}

TEST(ObjectListTest, OwningRemoveDestroysTheObjectPassedIn)
{
    int destroyed = 0;
    ObjectList list(true);
    for (int i = 0; i < 3; ++i)
        list.put(new Counted(i, destroyed));

    // The argument is the stored element itself, so the passed object and the removed object are
    // one and must be destroyed once, not twice.
    EXPECT_TRUE(list.remove(list.get(1)));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(list.count(), 2);

    // The caller gives up the object whether or not something matches. It must therefore come from
    // new and must not be used after the call.
    EXPECT_FALSE(list.remove(new Counted(77, destroyed)));
    EXPECT_EQ(destroyed, 2) << "the object passed in is destroyed when nothing matched";

    // An equal stand-in: the stand-in is destroyed and so is the stored element it removed.
    EXPECT_TRUE(list.remove(new Counted(2, destroyed)));
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(list.count(), 1);
}

TEST(ObjectListTest, CopyingAndOwnership)
{
    Pool pool;
    ObjectList source;
    for (int i = 0; i < 3; ++i)
        source.put(pool.make(i));

    int destroyed = 0;
    ObjectList owning(true);
    owning.put(new Counted(9, destroyed));

    auto expectDestructive = [](auto action) {
        try {
            action();
            ADD_FAILURE() << "no DestructiveCopy";
        } catch (const DestructiveCopy& e) {
            EXPECT_STREQ(e.message.c_str(), "Destructive Copy");
        }
    };
    // Elements may not pass between an owning and a non-owning list in either direction: one list
    // would destroy objects that the other still points to. Each of the three copying operations
    // is tried both ways.
    expectDestructive([&] { owning.addAll(source); });
    expectDestructive([&] { source.addAll(owning); });
    expectDestructive([&] { owning = source; });
    expectDestructive([&] { source = owning; });
    expectDestructive([&] { source.appendAll(owning); });
    expectDestructive([&] { owning.appendAll(source); });
    // After six refusals both lists are as before and nothing was destroyed, so the ownership
    // check comes before any change.
    EXPECT_EQ(source.count(), 3);
    EXPECT_EQ(owning.count(), 1);
    EXPECT_EQ(destroyed, 0);

    ObjectList copy;
    copy.put(pool.make(42));
    // addAll appends behind what is there and returns the number added. The element with key 42
    // stays at index 0, so source's first element lands at index 1.
    EXPECT_EQ(copy.addAll(source), 3);
    EXPECT_EQ(copy.count(), 4);
    EXPECT_EQ(copy.get(1), source.get(0));

    ObjectList assigned;
    // Assignment replaces instead of appending: this element must be gone from the list
    // afterwards. The pool still owns it.
    assigned.put(pool.make(5));
    assigned = source;
    EXPECT_EQ(contents(assigned), contents(source));

    // Source and target are the same list, which grows while it is read. The append has to stop
    // after the original three elements; following the growing count, it would not end.
    source.appendAll(source);
    EXPECT_EQ(source.count(), 6);
    EXPECT_EQ(source.get(3), source.get(0));

    ObjectHashSet set;
    set.put(pool.make(100));
    set.put(pool.make(200));
    // addAll accepts another kind of collection as well. The count goes from 4 to 6, and the order
    // in which the set delivers its elements is not checked.
    EXPECT_EQ(copy.addAll(set), 2);
    EXPECT_EQ(copy.count(), 6);
}

TEST(ObjectListTest, AssignFromTakesOverAFreshSnapshot)
{
    Pool pool;
    ObjectList source;
    for (int i = 0; i < 5; ++i)
        source.put(pool.make(i));

    CollectionIterator fresh;
    source.iterate(fresh);
    ObjectList taker;
    // All conditions for a takeover hold: the iterator is at its start, the list is empty, and the
    // second argument allows the iterator to be consumed.
    EXPECT_EQ(taker.assignFrom(fresh, true), 5);
    EXPECT_EQ(contents(taker), contents(source));
    // Position -2 marks an iterator without a snapshot, the state a takeover leaves behind. Using
    // it then throws NotInitialized, unlike an iterator that has merely reached its end.
    EXPECT_EQ(fresh.position(), -2);
    EXPECT_THROW(fresh.hasMore(), NotInitialized);
    EXPECT_THROW(fresh.next(), NotInitialized);
    EXPECT_THROW(ObjectList().assignFrom(fresh, false), NotInitialized);

    // Not at its start, or not consumed, or into a non-empty list: the remaining elements are
    // copied and the source is only used up.
    CollectionIterator walked;
    source.iterate(walked);
    walked.next();
    walked.next();
    ObjectList rest;
    EXPECT_EQ(rest.assignFrom(walked, true), 3);
    EXPECT_EQ(rest.get(0), source.get(2));
    EXPECT_FALSE(walked.hasMore());

    CollectionIterator kept;
    source.iterate(kept);
    ObjectList copy;
    EXPECT_EQ(copy.assignFrom(kept, false), 5);
    EXPECT_FALSE(kept.hasMore());
    // Copying leaves the iterator initialized at its end, so its position is 5, not -2, and
    // hasMore answers false instead of throwing.
    EXPECT_EQ(kept.position(), 5);

    CollectionIterator intoFull;
    source.iterate(intoFull);
    // The list already holds five elements, so a takeover would lose them. The snapshot is
    // appended instead, giving ten.
    EXPECT_EQ(copy.assignFrom(intoFull, true), 5);
    EXPECT_EQ(copy.count(), 10);
    EXPECT_EQ(intoFull.position(), 5);

    CollectionIterator fromEmpty;
    // The temporary list is gone after this statement, so the iterator has to work from its own
    // snapshot, here an empty one.
    ObjectList().iterate(fromEmpty);
    EXPECT_EQ(copy.assignFrom(fromEmpty, true), 0);

    int destroyed = 0;
    ObjectList owning(true);
    owning.put(new Counted(1, destroyed));
    CollectionIterator owned;
    owning.iterate(owned);
    // The iterator carries the ownership of its collection with it, which lets assignFrom refuse
    // it without seeing the list.
    EXPECT_TRUE(owned.fromOwningCollection());
    EXPECT_THROW(copy.assignFrom(owned, true), DestructiveCopy);
    CollectionIterator plain;
    source.iterate(plain);
    EXPECT_THROW(owning.assignFrom(plain, true), DestructiveCopy);
    EXPECT_EQ(owning.count(), 1);
    // The refusal comes before anything is read: the iterator still has its elements and can be
    // used elsewhere.
    EXPECT_TRUE(plain.hasMore());
}

TEST(ObjectListTest, LongListsMatchAVectorModel)
{
    Pool pool;
    ObjectList list;
    std::vector<Object*> model;
    // The fixed seed repeats the same sequence in each run. Six in ten rounds add and four remove,
    // so the list grows to roughly 4000 elements.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        const int choice = static_cast<int>(random() % 10);
        // An empty model forces a put, because the other branches would take a remainder by zero
        // or erase from an empty vector.
        if (choice < 6 || model.empty()) {
            PointerKey* element = pool.make(round);
            EXPECT_EQ(list.put(element), 1);
            model.push_back(element);
        } else if (choice < 8) {
            const int at = static_cast<int>(random() % model.size());
            list.removeAt(at);
            model.erase(model.begin() + at);
        } else if (choice < 9) {
            list.removeAt(0);
            model.erase(model.begin());
        } else {
            EXPECT_EQ(list.take(), model.back());
            model.pop_back();
        }
        // Stops at the first difference, since indexes drawn from the model would no longer suit
        // the list.
        ASSERT_EQ(list.count(), static_cast<int>(model.size()));
    }
    ASSERT_EQ(contents(list), model);
    list.clearElements();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.get(-1), nullptr);
}

TEST(ObjectListTest, StoredPointersNeverMoveWhenAppending)
{
    ObjectListStorage storage;
    Pool pool;
    storage.pushBack(pool.make(0));
    // This is the address of the slot in the storage, not of the element. It would dangle if
    // appending moved the slots into a larger array, as a vector does.
    Object** first = &storage.at(0);
    storage.pushBack(pool.make(1));
    Object** second = &storage.at(1);
    for (int i = 2; i < 5 * ObjectListStorage::blockSize; ++i)
        storage.pushBack(pool.make(i));
    EXPECT_EQ(&storage.at(0), first);
    EXPECT_EQ(&storage.at(1), second);
    // Elements of one block are contiguous; the next block starts elsewhere.
    EXPECT_EQ(&storage.at(1023), first + 1023);
    // Each key equals its index, so this walk across all five blocks finds a lost, doubled or
    // swapped element.
    for (int i = 0; i < 5 * ObjectListStorage::blockSize; ++i)
        ASSERT_EQ(static_cast<PointerKey*>(storage.at(i))->key(), static_cast<uintptr_t>(i));
}

}  // namespace
