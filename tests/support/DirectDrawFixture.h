// A DirectDraw object on the virtual machine's primary driver, and helpers to make memory
// surfaces and read and write their pixels through locks.
#pragma once

#include "platform/ddraw.h"
#include "platform/testing.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// SetUp leaves one IDirectDraw4 in dd; surface() creates surfaces from it and records them in
// made, so TearDown can release the surfaces first and dd last. read() and write() copy 16-bit
// pixels between a locked surface and a tightly packed vector, and pattern() joins surface() and
// write() to give a filled picture. A derived fixture that overrides SetUp or TearDown must call
// these, or dd stays null or is not released.
class DirectDrawFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::clearFaults();
        platform::testing::resetDisplay();
        IDirectDraw* first = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
        ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
        // The query gave dd a reference of its own, so this one can go.
        first->Release();
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }

    void TearDown() override
    {
        // made owns one reference to each surface; a test that releases one itself must first add
        // a reference.
        for (IDirectDrawSurface4* s : made)
            s->Release();
        // gtest runs TearDown even when an ASSERT stopped SetUp, so dd can still be null here.
        if (dd)
            dd->Release();
        platform::testing::clearFaults();
    }

    static DDPIXELFORMAT format16(DWORD r, DWORD g, DWORD b, DWORD bits = 16)
    {
        DDPIXELFORMAT f{};
        f.dwSize = sizeof f;
        f.dwFlags = DDPF_RGB;
        f.dwRGBBitCount = bits;
        f.dwRBitMask = r;
        f.dwGBitMask = g;
        f.dwBBitMask = b;
        return f;
    }

    IDirectDrawSurface4* surface(
        int w, int h, DWORD caps = DDSCAPS_OFFSCREENPLAIN, const DDPIXELFORMAT* format = nullptr)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        // Without a format the flag stays off, and DirectDraw gives the surface the format of the
        // display mode.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
        desc.dwWidth = static_cast<DWORD>(w);
        desc.dwHeight = static_cast<DWORD>(h);
        desc.ddsCaps.dwCaps = caps;
        if (format)
            desc.ddpfPixelFormat = *format;
        IDirectDrawSurface4* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        if (s)
            made.push_back(s);
        return s;
    }

    // Pixels of a 16-bit surface, row by row.
    static std::vector<uint16_t> read(IDirectDrawSurface4* s)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        std::vector<uint16_t> out(static_cast<size_t>(desc.dwWidth) * desc.dwHeight);
        // lPitch counts bytes and can exceed dwWidth * 2, so rows are copied singly and the
        // padding stays out of the result.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&out[y * desc.dwWidth], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
                desc.dwWidth * 2);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        return out;
    }

    // Needs at least width * height values in `pixels`, since the size copied comes from the
    // surface and not from the vector.
    static void write(IDirectDrawSurface4* s, const std::vector<uint16_t>& pixels)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, &pixels[y * desc.dwWidth],
                desc.dwWidth * 2);
        ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    }

    // A surface whose pixel (x, y) is y * 256 + x + 1 (never 0).
    IDirectDrawSurface4* pattern(int w, int h)
    {
        IDirectDrawSurface4* s = surface(w, h);
        std::vector<uint16_t> p(static_cast<size_t>(w) * h);
        // For example pixel (3, 2) holds 2 * 256 + 3 + 1 = 516.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[y * w + x] = static_cast<uint16_t>(y * 256 + x + 1);
        write(s, p);
        return s;
    }

    static void setKey(IDirectDrawSurface4* s, DWORD key)
    {
        // Low and high ends are equal, so exactly one colour is keyed out.
        DDCOLORKEY k{key, key};
        ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
    }

    static DDBLTFX fx()
    {
        DDBLTFX f{};
        f.dwSize = sizeof f;
        return f;
    }

    IDirectDraw4* dd = nullptr;
    std::vector<IDirectDrawSurface4*> made;
};
