// Locking through the virtual machine: lost surfaces are restored before and after the lock
// call, and failures are logged with the library's exact lines and leave the state unchanged.
#include "Surfaces.h"

namespace {

using Locks = Surfaces;

TEST_F(Locks, LostLockIsRestoredAndRepeated)
{
    Bitmap* b = make(8, 8);
    platform::testing::failNext("IDirectDrawSurface4::Lock", DDERR_SURFACELOST);
    EXPECT_EQ(b->lock(1, 0), 0);
    EXPECT_EQ(b->isLocked(), 1);
    // The lock asked for a row table, so the last of the eight rows has an address.
    EXPECT_NE(b->getRow(7), nullptr);
    EXPECT_EQ(b->unlock(), 0);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(Locks, FailedLockIsLoggedAndLeavesItUnlocked)
{
    Bitmap* b = make(8, 8);
    // The second failure hits the repeat after the restore, so the lock gives up.
    platform::testing::failNext("IDirectDrawSurface4::Lock", DDERR_SURFACELOST, 2);
    EXPECT_EQ(b->lock(1, 0), DDERR_SURFACELOST);
    EXPECT_EQ(b->isLocked(), 0);
    EXPECT_EQ(b->getRow(0), nullptr);
    EXPECT_EQ(b->getLastResult(), DDERR_SURFACELOST);
    // Only a lost surface earns a repeat: a single failure of another kind is enough to fail the
    // lock.
    platform::testing::failNext("IDirectDrawSurface4::Lock", DDERR_OUTOFMEMORY);
    EXPECT_EQ(b->lock(0, 1), DDERR_OUTOFMEMORY);
    // The first line spells out DDERR_SURFACELOST, 0x887601C2, as a signed decimal number. Each
    // failed lock logs one line, however often the call was repeated.
    std::vector<std::string> expected = {"-2005532222 Error: Failed to lock surface.",
        std::to_string(DDERR_OUTOFMEMORY) + " Error: Failed to lock surface."};
    EXPECT_EQ(logLines(), expected);
}

TEST_F(Locks, FailedUnlockIsLoggedAndLeavesItLocked)
{
    Bitmap* b = make(8, 8);
    ASSERT_EQ(b->lock(0, 0), 0);
    // The bitmap stays locked after this failure, which is why the second unlock below still has a
    // lock to end.
    platform::testing::failNext("IDirectDrawSurface4::Unlock", DDERR_GENERIC);
    EXPECT_EQ(b->unlock(), DDERR_GENERIC);
    EXPECT_EQ(b->isLocked(), 1);
    EXPECT_EQ(logLines(),
        std::vector<std::string>{std::to_string(DDERR_GENERIC) + " Error: Failed to unlock surface."});
    platform::testing::failNext("IDirectDrawSurface4::Unlock", DDERR_SURFACELOST);
    EXPECT_EQ(b->unlock(), 0);
    EXPECT_EQ(b->isLocked(), 0);
}

TEST_F(Locks, ALostSurfaceIsRestoredBeforeLocking)
{
    ScriptedSurface* s;
    Bitmap* b = makeScripted(8, 8, s);
    // The loss comes before the lock, with no failure queued for the Lock call; the scripted
    // surface counts exactly one restore.
    platform::testing::loseAllSurfaces();
    EXPECT_EQ(b->lock(0, 0), 0);
    EXPECT_EQ(s->restores, 1);
    EXPECT_EQ(b->unlock(), 0);
}

TEST_F(Locks, DestructorEndsTheLockAndTheContext)
{
    Bitmap* locked = make(8, 8);
    Bitmap* drawing = make(8, 8);
    // The pointers are taken before beginGDI, which makes getSurface answer null. The extra
    // references keep both surfaces alive once their bitmaps are gone.
    IDirectDrawSurface4* lockedSurface = locked->getSurface();
    IDirectDrawSurface4* drawingSurface = drawing->getSurface();
    lockedSurface->AddRef();
    drawingSurface->AddRef();
    ASSERT_EQ(locked->lock(1, 0), 0);
    ASSERT_EQ(drawing->beginGDI(), 0);
    // Destroys both bitmaps while one is locked and the other has its context open.
    made.clear();
    // Both surfaces are free again: lockable, and a device context can be had.
    DDSURFACEDESC2 desc{};
    // DirectDraw requires the size field to be filled in before Lock.
    desc.dwSize = DDSURFACEDESC2_SIZE;
    EXPECT_EQ(lockedSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(lockedSurface->Unlock(nullptr), DD_OK);
    HDC dc = nullptr;
    EXPECT_EQ(drawingSurface->GetDC(&dc), DD_OK);
    EXPECT_EQ(drawingSurface->ReleaseDC(dc), DD_OK);
    // Gives back the references added above.
    lockedSurface->Release();
    drawingSurface->Release();
    EXPECT_TRUE(logLines().empty());
}

}  // namespace
