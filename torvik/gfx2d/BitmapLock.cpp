// Locking the surface for pixel access, the row table, and row access.
#include "gfx2d/Bitmap.h"

#include "torvik/Report.h"

// Gives the CPU direct access to the surface's 16-bit pixels between a lock and its unlock. A lock
// keeps the description DirectDraw fills in and, on request, a table of row pointers; getBits,
// getPitch and getRow answer null or 0 outside that span. A pointer taken under one lock must not
// be used after the unlock.
int Bitmap::isLocked() { return locked; }

int Bitmap::lock(int withRowTable, int writeOnly)
{
    if (!surface)
        return TORVIK_NO_SURFACE;
    if (locked)
        return TORVIK_LOCKED;
    if (surface->IsLost() == DDERR_SURFACELOST)
        lastResult = surface->Restore();
    lockDesc = DDSURFACEDESC2{};
    lockDesc.dwSize = DDSURFACEDESC2_SIZE;
    DWORD flags = DDLOCK_WAIT | (writeOnly ? DDLOCK_WRITEONLY : 0);
    HRESULT result
        = retryIfLost([&] { return surface->Lock(nullptr, &lockDesc, flags, nullptr); }, nullptr, surface);
    if (FAILED(result)) {
        ReportError(result, "Failed to lock surface.");
        return result;
    }
    locked = 1;
    lockedPitch = lockDesc.lPitch;
    if (withRowTable) {
        auto* base = static_cast<unsigned char*>(lockDesc.lpSurface);
        rowTable.resize(size_t(height));
        // Rows lie lockedPitch bytes apart, which can be more than width * 2: with a pitch of
        // 1024, row 3 starts 3072 bytes after the base.
        for (int y = 0; y < height; ++y)
            rowTable[size_t(y)] = reinterpret_cast<unsigned short*>(base + ptrdiff_t(lockedPitch) * y);
    }
    return lastResult;
}

int Bitmap::unlock()
{
    if (!surface)
        return TORVIK_NO_SURFACE;
    if (!locked)
        return TORVIK_NOT_LOCKED;
    // Emptied before the Unlock call; should that call fail, locked stays 1 and rowAt works
    // addresses out from the pitch instead.
    rowTable.clear();
    HRESULT result = retryIfLost([&] { return surface->Unlock(nullptr); }, nullptr, surface);
    if (FAILED(result)) {
        ReportError(result, "Failed to unlock surface.");
        return result;
    }
    locked = 0;
    return result;
}

void* Bitmap::getBits() { return locked ? lockDesc.lpSurface : nullptr; }

int Bitmap::getPitch() { return locked ? lockedPitch : 0; }

unsigned short* Bitmap::getRow(int y)
{
    if (!locked || y < 0 || y >= height)
        return nullptr;
    return rowAt(y);
}

// Tests neither the lock nor y, so the caller must hold the lock and keep 0 <= y < height.
unsigned short* Bitmap::rowAt(int y) const
{
    if (!rowTable.empty())
        return rowTable[size_t(y)];
    return reinterpret_cast<unsigned short*>(
        static_cast<unsigned char*>(lockDesc.lpSurface) + ptrdiff_t(lockedPitch) * y);
}
