// The draw batch: what is collected is drawn texture by texture in ascending address order
// (no texture first), in the order collected within a texture, each draw with its own world
// matrix; a flush or the end of the scene empties it and stops collecting. A mesh that goes
// while queued takes its draws with it.
#include "Screen3DFixture.h"
#include "torvik/Mesh.h"
#include "torvik/MeshBuilder.h"

#include <array>
#include <utility>

using namespace gfx3dtest;

namespace {

struct Draw {
    int mesh;
    int material;
    float worldX;
};

// A mesh of the given material textures that records each draw.
class RecordingMesh final : public BatchedMesh {
public:
    RecordingMesh(int id, std::vector<Texture*> textures, std::vector<Draw>& log)
        : id(id)
        , textures(std::move(textures))
        , log(log)
    {
    }
    int batchMaterialCount() override { return static_cast<int>(textures.size()); }
    Texture* batchMaterialTexture(int material) override { return textures[static_cast<size_t>(material)]; }
    HRESULT applyWorldTransform(const Matrix3D* world) override
    {
        currentX = world->_41;
        return D3D_OK;
    }
    HRESULT drawBatchMaterial(int material, IDirect3DDevice3*) override
    {
        log.push_back({id, material, currentX});
        return D3D_OK;
    }

private:
    int id;
    std::vector<Texture*> textures;
    std::vector<Draw>& log;
    float currentX = 0;
};

Matrix3D placedAt(float x)
{
    Matrix3D m = identityMatrix;
    m._41 = x;
    return m;
}

// Stand-ins for textures: only their addresses are compared, never followed.
struct alignas(64) TextureSlot {
    char unused;
};
std::array<TextureSlot, 3> textureStore;
Texture* textureAt(int i) { return reinterpret_cast<Texture*>(&textureStore[static_cast<size_t>(i)]); }

using DrawBatchTest = Screen3DFixture;

}  // namespace

TEST(DrawBatchOrderTest, DrawsByTextureAddressThenInCollectedOrder)
{
    DrawBatch batch;
    Texture* a = textureAt(0);
    Texture* b = textureAt(1);
    std::vector<Draw> log;
    RecordingMesh first(1, {b, a}, log);
    RecordingMesh second(2, {a}, log);
    RecordingMesh plain(3, {nullptr}, log);
    EXPECT_FALSE(batch.isCollecting());
    batch.start();
    EXPECT_TRUE(batch.isCollecting());
    batch.add(&first, placedAt(10));
    batch.add(&second, placedAt(20));
    batch.add(&plain, placedAt(30));
    EXPECT_TRUE(log.empty());
    batch.flush(nullptr);
    EXPECT_FALSE(batch.isCollecting());
    ASSERT_EQ(log.size(), 4u);
    // No texture, then A (first mesh, then second), then B (first mesh).
    const Draw expected[] = {{3, 0, 30}, {1, 1, 10}, {2, 0, 20}, {1, 0, 10}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].mesh, expected[i].mesh);
        EXPECT_EQ(log[i].material, expected[i].material);
        EXPECT_EQ(log[i].worldX, expected[i].worldX);
    }
    // Emptied: the next flush draws only what was added since.
    log.clear();
    batch.start();
    batch.add(&second, placedAt(40));
    batch.flush(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].worldX, 40);
    log.clear();
    batch.start();
    batch.add(&first, placedAt(50));
    batch.discard();
    EXPECT_FALSE(batch.isCollecting());
    batch.flush(nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(DrawBatchTest, EndSceneFlushesWhileCollecting)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    std::vector<Draw> log;
    RecordingMesh mesh(1, {textureAt(2), textureAt(0)}, log);
    ASSERT_EQ(screen->beginScene(), D3D_OK);
    screen->beginBatch();
    screen->getBatch().add(&mesh, placedAt(5));
    screen->getBatch().add(&mesh, placedAt(6));
    EXPECT_EQ(screen->endScene(), D3D_OK);
    EXPECT_FALSE(screen->isBatching());
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].material, 1);
    EXPECT_EQ(log[0].worldX, 5);
    EXPECT_EQ(log[1].material, 1);
    EXPECT_EQ(log[1].worldX, 6);
    EXPECT_EQ(log[2].material, 0);
    EXPECT_EQ(log[3].worldX, 6);
}

TEST(DrawBatchOrderTest, AMeshThatGoesBeforeTheFlushTakesItsDrawsWithIt)
{
    DrawBatch batch;
    std::vector<Draw> log;
    RecordingMesh kept(1, {textureAt(0)}, log);
    batch.start();
    batch.add(&kept, placedAt(10));
    {
        RecordingMesh gone(2, {textureAt(1), textureAt(0)}, log);
        batch.add(&gone, placedAt(20));
        batch.add(&gone, placedAt(30));
    }
    batch.add(&kept, placedAt(40));
    batch.flush(nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].mesh, 1);
    EXPECT_EQ(log[0].worldX, 10);
    EXPECT_EQ(log[1].mesh, 1);
    EXPECT_EQ(log[1].worldX, 40);
    // Queued again after the flush: the flush let go of it, and so does a batch that ends.
    {
        DrawBatch shortLived;
        shortLived.start();
        shortLived.add(&kept, placedAt(50));
    }
    log.clear();
    batch.start();
    batch.add(&kept, placedAt(60));
    batch.flush(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].worldX, 60);
}

TEST_F(DrawBatchTest, AMeshReleasedBetweenRenderAndFlushIsNotDrawn)
{
    Screen3DImpl* screen = openScreen3D();
    ASSERT_NE(screen, nullptr);
    MeshBuilder* builder = newMeshBuilder();
    ASSERT_NE(builder, nullptr);
    Mesh* released = builder->makeCube(getColor(255, 0, 0), 1.0f);
    Mesh* kept = builder->makeCube(getColor(0, 255, 0), 1.0f);
    builder->release();
    ASSERT_NE(released, nullptr);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(screen->beginScene(), D3D_OK);
    screen->beginBatch();
    const Matrix3D before = placedAt(1), after = placedAt(2), last = placedAt(3);
    released->render(&before);
    kept->render(&after);
    released->render(&last);
    released->release();
    EXPECT_EQ(screen->endScene(), D3D_OK);
    EXPECT_FALSE(screen->isBatching());
    // Only the kept mesh was drawn, so the world transform is the one it was drawn with.
    EXPECT_EQ(transform(D3DTRANSFORMSTATE_WORLD)._41, 2.0f);
    kept->release();
}
