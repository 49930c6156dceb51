// The collision stand-in: unit cubes of twelve triangles placed touching, apart, turned,
// scaled (by the pose and inside the rotation), squeezed, mirrored and one inside another, with
// the decided outcome of each; the building sequence and its result codes.
#include "platform/collide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace platform::collide;

// A cube of edge 1 centred on the origin.
std::unique_ptr<Model> cube()
{
    static const double corners[8][3] = {{-.5, -.5, -.5}, {.5, -.5, -.5}, {.5, .5, -.5}, {-.5, .5, -.5},
        {-.5, -.5, .5}, {.5, -.5, .5}, {.5, .5, .5}, {-.5, .5, .5}};
    static const int faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 5, 1}, {0, 4, 5},
        {3, 2, 6}, {2, 6, 7}, {0, 3, 4}, {3, 7, 4}, {1, 5, 6}, {1, 6, 2}};
    auto model = std::make_unique<Model>();
    EXPECT_EQ(model->beginModel(), ok);
    for (int f = 0; f < 12; ++f)
        EXPECT_EQ(
            model->addTriangle(corners[faces[f][0]], corners[faces[f][1]], corners[faces[f][2]], f), ok);
    EXPECT_EQ(model->endModel(), ok);
    return model;
}

Pose at(double x, double y = 0, double z = 0, double scale = 1.0)
{
    return Pose{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {x, y, z}, scale};
}

Pose turnedAboutZ(double angle, double x)
{
    double c = std::cos(angle), s = std::sin(angle);
    return Pose{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}, {x, 0, 0}, 1.0};
}

int contactsBetween(const Pose& first, Model& a, const Pose& second, Model& b, int flag = firstContact)
{
    int contacts = -1;
    EXPECT_EQ(collide(first, a, second, b, flag, &contacts), ok);
    return contacts;
}

TEST(Collide, PlacedCubesTouchOrNot)
{
    auto a = cube();
    auto b = cube();
    Pose squeezed = at(1.8);
    squeezed.rotation[0][0] = 3.0;
    Pose squeezedApart = squeezed;
    squeezedApart.translation[0] = 2.1;
    Pose mirrored = at(0.99);
    mirrored.scale = -1.0;
    Pose scaledInMatrix = at(1.4);
    for (auto& row : scaledInMatrix.rotation)
        for (double& element : row)
            element *= 2.0;
    struct Case {
        const char* what;
        Pose second;
        int contacts;
    };
    const Case cases[] = {
        {"overlapping", at(0.99), 1},
        {"apart", at(1.01), 0},
        {"apart along z", at(0.2, 0.3, 1.05), 0},
        // Turned 45 degrees, the cube reaches sqrt(0.5) from its centre along x.
        {"turned, reaching", turnedAboutZ(M_PI / 4, 1.2), 1},
        {"turned, short", turnedAboutZ(M_PI / 4, 1.25), 0},
        {"scaled by two, reaching", at(1.4, 0, 0, 2.0), 1},
        {"scaled by two, short", at(1.6, 0, 0, 2.0), 0},
        {"scaled in the matrix", scaledInMatrix, 1},
        {"squeezed to three wide, reaching", squeezed, 1},
        {"squeezed to three wide, short", squeezedApart, 0},
        {"mirrored", mirrored, 1},
        // Triangles are tested, not volumes: a small cube inside a large one touches nothing.
        {"inside", at(0.1, 0, 0, 0.2), 0},
        {"the same place", at(0.0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(contactsBetween(at(0), *a, c.second, *b), c.contacts);
        // Swapped sides, and both placed further out with the same offset, agree.
        EXPECT_EQ(contactsBetween(c.second, *b, at(0), *a), c.contacts);
        Pose moved = c.second;
        moved.translation[1] += 5.0;
        EXPECT_EQ(contactsBetween(at(0, 5.0), *a, moved, *b), c.contacts);
    }
}

TEST(Collide, FirstContactStopsAtOneAndAllContactsCountMore)
{
    auto a = cube();
    auto b = cube();
    EXPECT_EQ(contactsBetween(at(0), *a, at(0.3, 0.2, 0.1), *b, firstContact), 1);
    EXPECT_GT(contactsBetween(at(0), *a, at(0.3, 0.2, 0.1), *b, allContacts), 1);
    // One model against itself, under two different scales.
    EXPECT_EQ(contactsBetween(at(0, 0, 0, 3.0), *a, at(0.3, 0, 0, 0.5), *a), 0);
    EXPECT_EQ(contactsBetween(at(0, 0, 0, 3.0), *a, at(1.6, 0, 0, 0.5), *a), 1);
}

TEST(Collide, BuildingSequenceAndUnbuiltModels)
{
    auto built = cube();
    Model fresh;
    int contacts = -1;
    EXPECT_EQ(collide(at(0), fresh, at(0), *built, firstContact, &contacts), unbuiltModel);
    EXPECT_EQ(contacts, 0);
    const double p[3] = {0, 0, 0};
    EXPECT_EQ(fresh.addTriangle(p, p, p, 0), outOfSequence);
    EXPECT_EQ(fresh.endModel(), outOfSequence);
    EXPECT_EQ(built->beginModel(), outOfSequence);

    // Without triangles a model is built and touches nothing; triangles that are not finite
    // are left out.
    Model empty;
    ASSERT_EQ(empty.beginModel(), ok);
    const double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    const double q[3] = {1, 0, 0}, r[3] = {0, 1, 0};
    EXPECT_EQ(empty.addTriangle(nan, q, r, 0), ok);
    ASSERT_EQ(empty.endModel(), ok);
    EXPECT_TRUE(empty.isBuilt());
    EXPECT_EQ(contactsBetween(at(0), empty, at(0), *built), 0);
}

}  // namespace
