// A software Direct3D device on a 16-bit (5-6-5) system-memory target with a 16-bit z-buffer,
// with a viewport over the whole target, and helpers to draw and to read colours back.
#pragma once

#include "DirectDrawFixture.h"
#include "platform/d3d.h"

#include <array>
#include <cmath>
#include <vector>

class D3DFixture : public DirectDrawFixture {
protected:
    void SetUp() override
    {
        DirectDrawFixture::SetUp();
        ASSERT_EQ(dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)), DD_OK);
    }

    void TearDown() override
    {
        if (viewport)
            viewport->Release();
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        DirectDrawFixture::TearDown();
        // Ready for another SetUp within the same test.
        made.clear();
        dd = nullptr;
        d3d = nullptr;
        device = nullptr;
        viewport = nullptr;
        target = depth = nullptr;
    }

    static DDPIXELFORMAT rgb565() { return format16(0xF800, 0x07E0, 0x001F); }

    static DDPIXELFORMAT depth16()
    {
        DDPIXELFORMAT f{};
        f.dwSize = sizeof f;
        f.dwFlags = DDPF_ZBUFFER;
        f.dwZBufferBitDepth = 16;
        f.dwZBitMask = 0xFFFF;
        return f;
    }

    // A render target with an attached z-buffer (when asked), a device and a full viewport.
    void makeDevice(int w, int h, bool withDepth = true, const DDPIXELFORMAT& format = rgb565())
    {
        width = w;
        height = h;
        target = surface(w, h, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE, &format);
        ASSERT_NE(target, nullptr);
        if (withDepth) {
            DDPIXELFORMAT z = depth16();
            depth = surface(w, h, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, &z);
            ASSERT_NE(depth, nullptr);
            ASSERT_EQ(target->AddAttachedSurface(depth), DD_OK);
        }
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device, nullptr), D3D_OK);
        ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), D3D_OK);
        ASSERT_EQ(device->AddViewport(viewport), D3D_OK);
        setViewport(0, 0, w, h);
        ASSERT_EQ(device->SetCurrentViewport(viewport), D3D_OK);
    }

    void setViewport(int x, int y, int w, int h)
    {
        D3DVIEWPORT2 v{};
        v.dwSize = sizeof v;
        v.dwX = static_cast<DWORD>(x);
        v.dwY = static_cast<DWORD>(y);
        v.dwWidth = static_cast<DWORD>(w);
        v.dwHeight = static_cast<DWORD>(h);
        v.dvClipX = -1;
        v.dvClipY = 1;
        v.dvClipWidth = 2;
        v.dvClipHeight = 2;
        v.dvMinZ = 0;
        v.dvMaxZ = 1;
        ASSERT_EQ(viewport->SetViewport2(&v), D3D_OK);
    }

    void clear(D3DCOLOR colour, float z = 1.0f)
    {
        D3DRECT all{};
        all.x1 = 0;
        all.y1 = 0;
        all.x2 = width;
        all.y2 = height;
        ASSERT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), colour, z, 0),
            D3D_OK);
    }

    static D3DTLVERTEX tl(float x, float y, float z = 0.5f, D3DCOLOR colour = 0xFFFFFFFF, float u = 0,
        float v = 0, float rhw = 1.0f, D3DCOLOR specular = 0xFF000000)
    {
        D3DTLVERTEX t{};
        t.sx = x;
        t.sy = y;
        t.sz = z;
        t.rhw = rhw;
        t.color = colour;
        t.specular = specular;
        t.tu = u;
        t.tv = v;
        return t;
    }

    HRESULT drawTL(std::vector<D3DTLVERTEX> vertices, std::vector<WORD> indices,
        D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
    {
        return device->DrawIndexedPrimitive(type, D3DFVF_TLVERTEX, vertices.data(),
            static_cast<DWORD>(vertices.size()), indices.data(), static_cast<DWORD>(indices.size()), 0);
    }

    // The target as 0x00RRGGBB words (5-6-5 widened by repeating the top bits).
    std::vector<uint32_t> colours()
    {
        std::vector<uint16_t> p = read(target);
        std::vector<uint32_t> out(p.size());
        for (size_t i = 0; i < p.size(); ++i) {
            uint32_t r = (p[i] >> 11) & 31, g = (p[i] >> 5) & 63, b = p[i] & 31;
            out[i] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
        }
        return out;
    }

    IDirect3D3* d3d = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    IDirectDrawSurface4* target = nullptr;
    IDirectDrawSurface4* depth = nullptr;
    int width = 0, height = 0;
};
