// The latency steps: 24 entries of 10 ms and the texts of the list and of the field.
#include <gtest/gtest.h>

#include "Latency.h"

using namespace quaverosetup;

TEST(Latency, EntriesStandForTenMillisecondSteps)
{
    struct Case {
        int entry;
        int latency;
        const char* listText;
    };
    const Case cases[] = {{0, 10, "10 ms."}, {2, 30, "30 ms."}, {4, 50, "50 ms."}, {23, 240, "240 ms."}};
    for (const Case& c : cases) {
        EXPECT_EQ(latencyOfEntry(c.entry), c.latency) << "entry " << c.entry;
        EXPECT_EQ(latencyListText(c.entry), c.listText) << "entry " << c.entry;
    }
    EXPECT_EQ(kLatencySteps, 24);
}

TEST(Latency, FieldTextKeepsTheTrackersSpelling)
{
    EXPECT_EQ(latencyText(30), "30 Miliseconds");
    EXPECT_EQ(latencyText(50), "50 Miliseconds");
    // A file may hold any value; it is shown as it is.
    EXPECT_EQ(latencyText(-7), "-7 Miliseconds");
}
