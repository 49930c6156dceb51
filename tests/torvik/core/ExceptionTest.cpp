// The container exceptions reach the caller as the family they belong to, with their messages,
// and keep their fields when copied.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "torvik/Collection.h"

namespace {

TEST(ExceptionTest, MisuseThrowsTheFamilyWithItsMessage)
{
    // Each misuse is wrapped in a function so that it runs inside the try block below and not
    // while the table is being built.
    struct Case {
        const char* what;
        std::function<void()> misuse;
        const char* message;
    };
    const Case cases[] = {
        {"list index", [] { ObjectList().get(2); }, "Index Out Of Bounds"},
        {"set take", [] { ObjectHashSet().take(); }, "Index Out Of Bounds"},
        {"owning copy",
            [] {
                // Copying from an owning list is refused, as two containers would then hold
                // elements that one of them destroys.
                ObjectList owning(true);
                ObjectList().addAll(owning);
            },
            "Destructive Copy"},
        {"consumed iterator",
            [] {
                PointerKey element(uintptr_t{1});
                ObjectList list;
                list.put(&element);
                CollectionIterator walk;
                list.iterate(walk);
                ObjectList().assignFrom(walk, true);
                walk.hasMore();
            },
            "Not Initialized"},
    };
    for (const Case& c : cases) {
        try {
            c.misuse();
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const ConsistencyException& e) {
            // Catching the family and reading the message through Exception shows that the text
            // lives in the common base, so a handler needs no knowledge of the exact type.
            const Exception& base = e;
            EXPECT_STREQ(base.message.c_str(), c.message) << c.what;
        }
    }
}

TEST(ExceptionTest, CopiesKeepTheirFields)
{
    const IndexOutOfBounds original(7, 3);
    const IndexOutOfBounds copy(original);
    EXPECT_EQ(copy.index, 7);
    EXPECT_EQ(copy.size, 3);
    EXPECT_STREQ(copy.message.c_str(), "Index Out Of Bounds");
    // Different addresses mean that the copy has its own text and does not depend on the
    // original's lifetime.
    EXPECT_NE(copy.message.c_str(), original.message.c_str());

    try {
        throw DestructiveCopy();
    } catch (const Exception& e) {
        // Caught by reference, the object keeps its full type; catching by value would slice it
        // down to the base, and the cast would give null.
        EXPECT_NE(dynamic_cast<const DestructiveCopy*>(&e), nullptr);
    }
    try {
        throw NotInitialized();
    } catch (const ConsistencyException& e) {
        EXPECT_NE(dynamic_cast<const NotInitialized*>(&e), nullptr);
        EXPECT_EQ(dynamic_cast<const IndexOutOfBounds*>(&e), nullptr);
    }
}

}  // namespace
