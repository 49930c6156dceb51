// Object's defaults and comparison operators, and the keyed records PointerKey and StringKey.
#include <gtest/gtest.h>

#include <cstdint>

#include "torvik/Collection.h"
#include "torvik/Object.h"

namespace {

// The tests fill this with brace lists, so the order of the fields, eq, ne, lt, le, gt, ge, must
// stay as it is.
struct Relations {
    bool eq, ne, lt, le, gt, ge;
};

// Both operands are taken as Object, so keyed records are compared through the base class
// operators too.
Relations relate(const Object& a, const Object& b) { return {a == b, a != b, a<b, a <= b, a> b, a >= b}; }

void expectRelations(const Object& a, const Object& b, Relations want)
{
    const Relations got = relate(a, b);
    EXPECT_EQ(got.eq, want.eq);
    EXPECT_EQ(got.ne, want.ne);
    EXPECT_EQ(got.lt, want.lt);
    EXPECT_EQ(got.le, want.le);
    EXPECT_EQ(got.gt, want.gt);
    EXPECT_EQ(got.ge, want.ge);
}

TEST(ObjectTest, DefaultsAreIdentityAndAddress)
{
    const Object a;
    const Object b;
    const auto address = reinterpret_cast<uintptr_t>(&a);
    // The hash folds the upper half of the address into the lower one. Widening to 64 bits first
    // keeps the shift by 32 defined where uintptr_t has 32 bits.
    EXPECT_EQ(a.hash(), static_cast<uint32_t>(address ^ (static_cast<uint64_t>(address) >> 32)));
    EXPECT_TRUE(a.isEqual(a));
    EXPECT_FALSE(a.isEqual(b));
    // Two different objects are each less than the other.
    EXPECT_TRUE(a.isLess(b));
    EXPECT_TRUE(b.isLess(a));
    EXPECT_FALSE(a.isLess(a));
    // Here a > b is false although b < a is true, so > is not the swapped <; it agrees with the
    // negated <=. Such objects have no order that sorting could rely on.
    expectRelations(a, b, {false, true, true, true, false, false});
    expectRelations(a, a, {true, false, false, true, false, true});
}

TEST(ObjectTest, PointerKeysCompareAsSignedValues)
{
    const PointerKey one(uintptr_t{1});
    const PointerKey two(uintptr_t{2});
    const PointerKey otherOne(uintptr_t{1});
    // All bits are set, which makes it the largest unsigned value. Read as signed it is -1 and
    // sorts before 1.
    const PointerKey minusOne(static_cast<uintptr_t>(-1));
    expectRelations(one, two, {false, true, true, true, false, false});
    expectRelations(two, one, {false, true, false, false, true, true});
    expectRelations(one, otherOne, {true, false, false, true, false, true});
    EXPECT_TRUE(minusOne.isLess(one)) << "the comparison is signed";
    EXPECT_EQ(one.hash(), 1u);
    EXPECT_EQ(PointerKey(uintptr_t{0x12345678}).hash(), 0x12345678u);

    int thing = 0;
    EXPECT_EQ(PointerKey(&thing).key(), reinterpret_cast<uintptr_t>(&thing));
    EXPECT_FALSE(one.isEqual(Object())) << "a record of another kind is never equal";
}

TEST(ObjectTest, WideAddressesNeverCollide)
{
    // The two keys fold to the same 32-bit hash but stay different keys.
    const PointerKey low(uintptr_t{0});
    // The upper and lower halves are both 1, and 1 ^ 1 is 0, the hash of key 0.
    const PointerKey high(uintptr_t{0x100000001ull});
    EXPECT_EQ(low.hash(), high.hash());
    EXPECT_FALSE(low.isEqual(high));

    ObjectHashSet set;
    PointerKey a(uintptr_t{5});
    // The halves are 5 and 0, which fold to 5, the hash of the other key. The set must tell the
    // two apart by isEqual.
    PointerKey b(uintptr_t{0x500000000ull});
    EXPECT_EQ(set.put(&a), 1);
    EXPECT_EQ(set.put(&b), 1);
    EXPECT_EQ(set.count(), 2);
    const PointerKey probe(uintptr_t{0x500000000ull});
    EXPECT_EQ(set.find(&probe), &b);
}

TEST(ObjectTest, StringKeysCompareTheirTexts)
{
    const StringKey apple("apple");
    const StringKey pear("pear");
    const StringKey otherApple("apple");
    const StringKey empty("");
    EXPECT_EQ(apple.hash(), String("apple").hash());
    EXPECT_EQ(empty.hash(), 0xFFFFFFFFu);
    EXPECT_STREQ(apple.key().c_str(), "apple");
    expectRelations(apple, pear, {false, true, true, true, false, false});
    expectRelations(apple, otherApple, {true, false, false, true, false, true});
    EXPECT_TRUE(empty.isLess(apple));
    EXPECT_FALSE(StringKey("Apple").isEqual(apple)) << "case counts";
    EXPECT_FALSE(StringKey("apple2").isEqual(apple));
    EXPECT_FALSE(apple.isEqual(PointerKey(uintptr_t{0})));
    // Bytes compare unsigned, as strcmp compares them.
    EXPECT_FALSE(StringKey("\xe9").isLess(StringKey("\x7f")));
    // The bytes are 127 and 233. Read as signed chars, 233 would become -23 and sort first.
    EXPECT_TRUE(StringKey("\x7f").isLess(StringKey("\xe9")));
}

}  // namespace
