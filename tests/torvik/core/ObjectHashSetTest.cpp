// ObjectHashSet: replacement of equal elements, growth points of the prime table, `get` order,
// take/remove/removeAt with ownership, the lookup cache, copying rules.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "CoreTestHelpers.h"
#include "torvik/Collection.h"

using coretest::Counted;
using coretest::HashCounting;

namespace {

// Owns the keys that non-owning sets merely point to. Each key is allocated separately, so growth
// of the vector does not move it. A pool is declared before its set and so outlives it.
struct Pool {
    std::vector<std::unique_ptr<PointerKey>> items;
    PointerKey* make(uintptr_t value)
    {
        items.push_back(std::make_unique<PointerKey>(value));
        return items.back().get();
    }
};

// Lists the keys by index, which is the order of buckets and chains and not the order of
// insertion. The cast requires that the set holds nothing but PointerKey elements.
std::vector<uintptr_t> keysInOrder(const ObjectHashSet& set)
{
    std::vector<uintptr_t> keys;
    for (int i = 0; i < set.count(); ++i)
        keys.push_back(static_cast<PointerKey*>(set.get(i))->key());
    return keys;
}

TEST(ObjectHashSetTest, PutOfAnEqualElementReplacesIt)
{
    int destroyed = 0;
    ObjectHashSet set(true);
    auto* first = new Counted(7, destroyed);
    EXPECT_EQ(set.put(first), 1);
    EXPECT_EQ(set.put(new Counted(8, destroyed)), 1);
    auto* second = new Counted(7, destroyed);
    // 1 means that an element was added, 0 that an equal one was replaced, which leaves the count
    // alone.
    EXPECT_EQ(set.put(second), 0);
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(destroyed, 1) << "the owning set destroys the element it replaced";
    const PointerKey probe(uintptr_t{7});
    EXPECT_EQ(set.find(&probe), second);

    // The element already stored, put again while another one is cached: kept, not destroyed.
    set.find(&probe);
    const PointerKey eight(uintptr_t{8});
    Object* stored8 = set.find(&eight);
    // Here the replaced and the new element are the same object. Destroying it as the old one
    // would leave the set with a dangling pointer.
    EXPECT_EQ(set.put(second), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(set.put(stored8), 0) << "the cached element";
    EXPECT_EQ(set.count(), 2);
}

TEST(ObjectHashSetTest, TableGrowsAtThePrimes)
{
    Pool pool;
    ObjectHashSet set;
    EXPECT_EQ(set.bucketCount(), 0);
    struct Point {
        int elements;
        int buckets;
    };
    // The table grows when the elements would outnumber the buckets: 193 elements fit in 193
    // buckets, and the 194th brings 389. No table exists before the first put.
    const Point points[]
        = {{1, 193}, {193, 193}, {194, 389}, {389, 389}, {390, 769}, {769, 769}, {770, 1543}, {1544, 3079}};
    uintptr_t next = 0;
    for (const Point& p : points) {
        while (set.count() < p.elements)
            set.put(pool.make(next++));
        EXPECT_EQ(set.bucketCount(), p.buckets) << p.elements << " elements";
    }
    // Growth redistributes the elements, so each key put so far is looked up again through an
    // equal probe.
    for (uintptr_t v = 0; v < next; ++v) {
        const PointerKey probe(v);
        ASSERT_TRUE(set.contains(&probe)) << v;
    }
}

// Reserving takes the bucket count that growth would reach for as many elements, at once; the
// elements then go in without another growth and are all found.
TEST(ObjectHashSetTest, ReserveSizesTheTableAsGrowthWould)
{
    struct Case {
        int reserved;
        int buckets;
    };
    // Zero and negative counts create no table. Others get the first bucket count that is large
    // enough, so 194 goes straight to 389.
    for (const Case c :
        {Case{0, 0}, Case{-4, 0}, Case{1, 193}, Case{194, 389}, Case{1544, 3079}, Case{100000, 196613}}) {
        Pool pool;
        ObjectHashSet set;
        set.reserve(c.reserved);
        EXPECT_EQ(set.bucketCount(), c.buckets) << c.reserved;
        EXPECT_EQ(set.count(), 0);
        for (int i = 0; i < c.reserved; ++i)
            set.put(pool.make(static_cast<uintptr_t>(i)));
        EXPECT_EQ(set.bucketCount(), c.buckets) << c.reserved;
        // A second set filled without reserving confirms the expected bucket count by ordinary
        // growth.
        ObjectHashSet grown;
        for (int i = 0; i < c.reserved; ++i)
            grown.put(pool.make(static_cast<uintptr_t>(i)));
        EXPECT_EQ(set.bucketCount(), grown.bucketCount()) << c.reserved;
        for (int i = 0; i < c.reserved; i += 97) {
            const PointerKey probe(static_cast<uintptr_t>(i));
            ASSERT_TRUE(set.contains(&probe)) << i;
        }
    }
    Pool pool;
    ObjectHashSet set;
    // 500 elements lie between 390 and 769, so the table already has 769 buckets when the smaller
    // reserve comes.
    for (uintptr_t v = 0; v < 500; ++v)
        set.put(pool.make(v));
    set.reserve(10);
    EXPECT_EQ(set.bucketCount(), 769) << "a smaller count leaves the table as it is";
    EXPECT_EQ(set.count(), 500);
}

TEST(ObjectHashSetTest, GetWalksBucketsAndChainsFromTheFront)
{
    Pool pool;
    ObjectHashSet set;
    // With 193 buckets 5 and 198 share bucket 5; the newer one heads the chain.
    for (uintptr_t v : {5, 1, 198, 192})
        set.put(pool.make(v));
    // 198 = 193 + 5 lands in bucket 5 and was put later, so it precedes 5. The buckets then read
    // 1, then 198 and 5, then 192.
    EXPECT_EQ(keysInOrder(set), (std::vector<uintptr_t>{1, 198, 5, 192}));
    // -1 stands for the front element, while -2 and the count itself are out of bounds.
    EXPECT_EQ(set.get(-1), set.get(0));
    for (int bad : {4, -2}) {
        try {
            set.get(bad);
            ADD_FAILURE() << bad;
        } catch (const IndexOutOfBounds& e) {
            EXPECT_EQ(e.index, bad);
            EXPECT_EQ(e.size, 4);
        }
    }
    const PointerKey five(uintptr_t{5});
    EXPECT_EQ(set.indexOf(&five), 2);
    EXPECT_EQ(set.indexOf(nullptr), -1);

    // Iterating yields the same order.
    CollectionIterator walk;
    set.iterate(walk);
    std::vector<uintptr_t> walked;
    while (walk.hasMore())
        walked.push_back(static_cast<PointerKey*>(walk.next())->key());
    EXPECT_EQ(walked, keysInOrder(set));
}

TEST(ObjectHashSetTest, TakeRemoveAndRemoveAt)
{
    ObjectHashSet empty;
    try {
        empty.take();
        ADD_FAILURE();
    } catch (const IndexOutOfBounds& e) {
        EXPECT_EQ(e.index, 0);
        EXPECT_EQ(e.size, 0);
    }
    // An empty set has no front, so here even -1 throws.
    EXPECT_THROW(empty.get(-1), IndexOutOfBounds);
    empty.removeAt(0);  // ignored

    int destroyed = 0;
    ObjectHashSet set(true);
    for (uintptr_t v : {3, 1, 2})
        set.put(new Counted(v, destroyed));
    // take removes the front element, key 1, and hands it to the caller, who has to delete it.
    Object* taken = set.take();
    EXPECT_EQ(static_cast<PointerKey*>(taken)->key(), 1u);
    EXPECT_EQ(destroyed, 0) << "take never destroys";
    delete taken;
    EXPECT_EQ(destroyed, 1);

    // removeAt ignores indices out of range, and unlike get it does not treat -1 as the front.
    set.removeAt(5);
    set.removeAt(-1);
    EXPECT_EQ(set.count(), 2);
    // Keys 2 and 3 remain, so index 1 is 3.
    set.removeAt(1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(keysInOrder(set), (std::vector<uintptr_t>{2}));

    // An owning set consumes the argument of remove even when nothing matches, so an object on the
    // stack must not be passed to it.
    EXPECT_FALSE(set.remove(new Counted(9, destroyed)));
    EXPECT_EQ(destroyed, 3) << "the owning set destroys the object passed in";
    // The argument is the stored element itself and must be destroyed once, not once as the match
    // and again as the argument.
    EXPECT_TRUE(set.remove(set.get(0)));
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.bucketCount(), 0) << "the table goes when the set is empty";

    Pool pool;
    ObjectHashSet borrowed;
    PointerKey* a = pool.make(10);
    borrowed.put(a);
    // A set that does not own its elements matches by equality and destroys nothing, so a local
    // probe is fine here.
    PointerKey equal(uintptr_t{10});
    EXPECT_TRUE(borrowed.remove(&equal));
    EXPECT_FALSE(borrowed.remove(&equal));
    EXPECT_EQ(borrowed.count(), 0);
}

TEST(ObjectHashSetTest, PutAtAnIndexFirstRemovesThatElement)
{
    int destroyed = 0;
    ObjectHashSet set(true);
    for (uintptr_t v : {1, 2, 3})
        set.put(new Counted(v, destroyed));
    // The index picks the element to remove, here key 1; it does not place the new one. 50 goes to
    // its own bucket and so comes last.
    EXPECT_EQ(set.put(new Counted(50, destroyed), 0), 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(keysInOrder(set), (std::vector<uintptr_t>{2, 3, 50}));
    EXPECT_EQ(set.put(new Counted(60, destroyed), 3), 1) << "the count is the end";
    EXPECT_EQ(destroyed, 1);
    // The index is checked before the set takes ownership. After the throw the object still
    // belongs to the caller and has to be deleted here.
    auto* refused = new Counted(70, destroyed);
    EXPECT_THROW(set.put(refused, 9), IndexOutOfBounds);
    delete refused;
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(set.count(), 4);
    EXPECT_EQ(set.put(nullptr), 0);
    EXPECT_EQ(set.count(), 4);
}

TEST(ObjectHashSetTest, LookupCacheAnswersWithoutHashing)
{
    int hashes = 0;
    HashCounting element(42, hashes);
    HashCounting other(43, hashes);
    ObjectHashSet set;
    set.put(&element);
    set.put(&other);
    // The earlier puts hashed both elements; the count starts again so that what follows measures
    // the cache alone. The last element put, other, is the cached one.
    hashes = 0;
    EXPECT_EQ(set.find(&other), &other);
    EXPECT_TRUE(set.contains(&other));
    EXPECT_EQ(set.put(&other), 0);
    EXPECT_EQ(hashes, 0) << "the cached element is answered from the cache";

    // Not the cached element, so this find has to hash. It then becomes the cached one, which is
    // why remove needs no hash.
    EXPECT_EQ(set.find(&element), &element);
    EXPECT_GT(hashes, 0);
    hashes = 0;
    EXPECT_TRUE(set.remove(&element));
    EXPECT_EQ(hashes, 0) << "the cached element is removed directly";
    EXPECT_EQ(set.find(&element), nullptr) << "the cache forgot the removed element";
    EXPECT_EQ(set.count(), 1);

    // A cached element that was taken or dropped is never answered again.
    set.find(&other);
    EXPECT_EQ(set.take(), &other);
    EXPECT_FALSE(set.contains(&other));
    set.put(&other);
    set.removeAt(0);
    EXPECT_FALSE(set.contains(&other));
    set.put(&other);
    set.clearElements();
    EXPECT_FALSE(set.contains(&other));
}

TEST(ObjectHashSetTest, CopyingAndOwnership)
{
    Pool pool;
    ObjectHashSet source;
    // 194 = 193 + 1 shares a bucket with 1, so the copy has to keep the order within a chain too.
    for (uintptr_t v : {1, 2, 3, 194})
        source.put(pool.make(v));

    ObjectHashSet copy;
    copy.put(pool.make(500));
    // Assignment drops what the target held: 500 is gone afterwards.
    copy = source;
    EXPECT_EQ(keysInOrder(copy), keysInOrder(source));
    EXPECT_EQ(copy.bucketCount(), source.bucketCount());

    ObjectHashSet merged;
    merged.put(pool.make(2));
    // Keys 1, 3 and 194 are new and count 1 each; 2 replaces the equal key and counts 0.
    EXPECT_EQ(merged.addAll(source), 3) << "the sum of the put results";
    EXPECT_EQ(merged.count(), 4);

    ObjectList list;
    list.put(pool.make(1));
    list.put(pool.make(9));
    EXPECT_EQ(merged.addAll(list), 1);

    int destroyed = 0;
    ObjectHashSet owning(true);
    owning.put(new Counted(1, destroyed));
    // An owning set is refused on either side, for assignment as for addAll. The counts below show
    // that the throw comes before anything has changed.
    EXPECT_THROW(owning = source, DestructiveCopy);
    EXPECT_THROW(copy = owning, DestructiveCopy);
    EXPECT_THROW(owning.addAll(source), DestructiveCopy);
    EXPECT_THROW(copy.addAll(owning), DestructiveCopy);
    EXPECT_EQ(owning.count(), 1);
    EXPECT_EQ(copy.count(), 4);
    EXPECT_EQ(destroyed, 0);

    ObjectHashSet borrowed;
    borrowed.put(new Counted(5, destroyed));
    borrowed.put(new Counted(6, destroyed));
    // The argument true destroys the elements although the set does not own them. It holds for
    // this call and leaves the set non-owning.
    borrowed.removeAll(true);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(borrowed.ownsElements());
}

// Records the order in which elements are destroyed.
class Recorded : public PointerKey {
public:
    Recorded(uintptr_t value, std::vector<uintptr_t>& order)
        : PointerKey(value)
        , order(order)
    {
    }
    // The base part still exists while this destructor runs, so the key can be read.
    ~Recorded() override { order.push_back(key()); }

private:
    std::vector<uintptr_t>& order;
};

TEST(ObjectHashSetTest, RemoveAllGoesFromTheFront)
{
    std::vector<uintptr_t> order;
    ObjectHashSet set;
    // 7, 200 = 193 + 7 and 393 = 2 * 193 + 7 share bucket 7, and 400 falls into bucket 14. The
    // expected order is therefore 393, 200, 7, 400, 150, which covers a chain as well as several
    // buckets.
    for (uintptr_t v : {400, 7, 200, 7 + 2 * 193, 150})
        set.put(new Recorded(v, order));
    // Taken beforehand, since the elements no longer exist after removeAll.
    const std::vector<uintptr_t> expected = keysInOrder(set);
    set.removeAll(true);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.bucketCount(), 0);
    EXPECT_FALSE(set.ownsElements());

    // A large owning set empties in one pass.
    int destroyed = 0;
    ObjectHashSet large(true);
    for (uintptr_t v = 0; v < 200000; ++v)
        large.put(new Counted(v * 7919, destroyed));
    EXPECT_EQ(large.bucketCount(), 393241);
    // With false an owning set still destroys its elements, because ownership alone is enough.
    large.removeAll(false);
    EXPECT_EQ(destroyed, 200000);
    EXPECT_EQ(large.count(), 0);

    // After take has emptied the set there is nothing to remove.
    PointerKey kept(uintptr_t{1});
    // This element lives on the stack, yet the set owns what it holds. take has to release it
    // before the set is cleared or destroyed, or it would be deleted.
    large.put(&kept);
    EXPECT_EQ(large.take(), &kept);
    large.removeAll(true);
    EXPECT_EQ(large.count(), 0);
}

TEST(ObjectHashSetTest, ManyOperationsMatchASetModel)
{
    std::vector<std::unique_ptr<PointerKey>> storage;
    ObjectHashSet set;
    std::set<uintptr_t> model;
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(11);
    for (int round = 0; round < 30000; ++round) {
        const uintptr_t value = random() % 3000;
        PointerKey probe(value);
        // About two of three rounds put and the rest remove. With 3000 possible values both the
        // new and the already present case come up.
        if (random() % 3) {
            // The set does not own its elements, so replaced and removed ones stay here until the
            // end of the test.
            storage.push_back(std::make_unique<PointerKey>(value));
            EXPECT_EQ(set.put(storage.back().get()), model.insert(value).second ? 1 : 0);
        } else {
            EXPECT_EQ(set.remove(&probe), model.erase(value) == 1);
        }
        ASSERT_EQ(set.count(), static_cast<int>(model.size()));
    }
    // The set's own order follows its buckets, so the keys are sorted into a std::set before they
    // are compared with the model.
    std::set<uintptr_t> stored;
    for (uintptr_t key : keysInOrder(set))
        stored.insert(key);
    EXPECT_EQ(stored, model);
}

// An owning set destroys every element it still holds exactly once, however the elements came
// and went before: replaced, removed, taken, emptied and filled again.
TEST(ObjectHashSetTest, OwningSetDestroysWhatItHoldsOnce)
{
    std::mt19937 random(5);
    for (int elements : {1, 17, 1000, 5000}) {
        int destroyed = 0;
        int made = 0;
        int handedBack = 0;
        // Declared outside the block below, so the elements taken out outlive the set and their
        // destruction can be counted separately.
        std::vector<std::unique_ptr<Object>> taken;
        {
            ObjectHashSet set(true);
            for (int round = 0; round < 3 * elements; ++round) {
                // There are as many possible values as elements, and three times as many rounds,
                // so equal keys keep meeting and replacement is exercised.
                const uintptr_t value = random() % static_cast<uintptr_t>(elements);
                switch (random() % 6) {
                case 0: {
                    auto* probe = new Counted(value, destroyed);
                    ++made;
                    // The owning set destroys the probe along with any match, so the probe counts
                    // as made and is not deleted here.
                    set.remove(probe);
                    break;
                }
                case 1:
                    if (set.count() > 0) {
                        taken.emplace_back(set.take());
                        ++handedBack;
                    }
                    break;
                default:
                    set.put(new Counted(value, destroyed));
                    ++made;
                }
            }
            if (elements == 17) {
                set.removeAll(false);
                EXPECT_EQ(destroyed, made - handedBack);
                // Filling the emptied set again checks that removeAll leaves it usable and still
                // owning; made advances with v.
                for (uintptr_t v = 0; v < 40; ++v, ++made)
                    set.put(new Counted(v, destroyed));
            }
            // Every element made is destroyed, still held or handed back. A leak or a double
            // destruction would upset this sum.
            EXPECT_EQ(destroyed + set.count() + handedBack, made) << elements;
        }
        // Leaving the block destroyed the set with all it still held, so what remains alive is
        // what take handed back.
        EXPECT_EQ(destroyed, made - handedBack) << elements;
        taken.clear();
        EXPECT_EQ(destroyed, made) << elements;
    }
}

}  // namespace
