// Fuzzes the software 3D device: each input is a list of commands (render, light and texture
// stage states with any value, transforms and viewports of any floats, lights, a texture or
// none, clears, scenes, thread counts, and draws of transformed and untransformed vertices with
// any coordinates and any indices). Every call must answer, never crash or hang, and no draw may
// change a pixel outside the current viewport.
#include "FuzzSupport.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "platform/testing.h"
#include "platform/testing/D3D.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

constexpr int width = 64, height = 48;

// Hands out the fuzz input from front to back. Once the bytes run out every read gives 0, so a
// command cut short still completes, with zeros for the fields it lacks.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : data(data)
        , size(size)
    {
    }
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // The first byte read ends up highest: 12 34 56 78 in hexadecimal gives 0x12345678, whatever
    // the host's byte order.
    uint32_t word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = w << 8 | byte();
        return w;
    }
    // Mostly modest numbers, sometimes any bit pattern (NaN, infinities, huge values).
    float number()
    {
        uint8_t kind = byte();
        // 200 of the 256 kinds take this path and give eighths from -16 to 15.875: a byte of 136
        // gives 1.0. An exhausted input reads 0 twice and gives -16.
        if (kind < 200)
            return (static_cast<int>(byte()) - 128) / 8.0f;
        uint32_t bits = word();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// The interfaces one process draws with, and the viewport that checked compares against. `current`
// starts with dwSize 0, meaning that no viewport has been accepted yet and no pixel may change.
struct Device {
    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirectDrawSurface4* target = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    IDirect3DTexture2* texture = nullptr;
    IDirect3DMaterial3* material = nullptr;
    IDirect3DLight* light = nullptr;
    D3DVIEWPORT2 current{};

    // Creates a surface or aborts, so callers need not test the result. The mipmap count is
    // flagged as valid only when it is not zero.
    IDirectDrawSurface4* surface(DWORD caps, int w, int h, const DDPIXELFORMAT& format, DWORD mipmaps = 0)
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags
            = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (mipmaps ? DDSD_MIPMAPCOUNT : 0);
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.dwMipMapCount = mipmaps;
        d.ddsCaps.dwCaps = caps;
        d.ddpfPixelFormat = format;
        IDirectDrawSurface4* s = nullptr;
        if (FAILED(dd->CreateSurface(&d, &s, nullptr)))
            std::abort();
        return s;
    }

    Device()
    {
        platform::testing::useVirtualMachine();
        IDirectDraw* first = nullptr;
        if (FAILED(DirectDrawCreate(nullptr, &first, nullptr)))
            std::abort();
        // QueryInterface takes a reference of its own, so the first interface can be released at
        // once. The cooperative level has to be set before any surface is created.
        first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd));
        first->Release();
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        if (FAILED(dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d))))
            std::abort();
        // Colour is 16-bit 5-6-5; pixels relies on the two bytes per pixel.
        DDPIXELFORMAT rgb{sizeof rgb, DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, {0}};
        DDPIXELFORMAT z{sizeof z, DDPF_ZBUFFER, 0, {16}, {0}, {0xFFFF}, {0}, {0}};
        target
            = surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE, width, height, rgb);
        // The depth buffer is attached before the device is created, as Direct3D needs it there by
        // then. The attachment keeps its own reference, so the local one is dropped.
        IDirectDrawSurface4* depth = surface(DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, width, height, z);
        target->AddAttachedSurface(depth);
        depth->Release();
        if (FAILED(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device, nullptr)))
            std::abort();
        d3d->CreateViewport(&viewport, nullptr);
        // A viewport must belong to the device before it can be made the current one.
        device->AddViewport(viewport);
        device->SetCurrentViewport(viewport);
        // Four levels: 16 x 8, 8 x 4, 4 x 2 and 2 x 1. Both ends of the key below are equal, so it
        // names a single colour.
        IDirectDrawSurface4* t = surface(
            DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY, 16, 8, rgb, 4);
        DDCOLORKEY key{0x1234, 0x1234};
        t->SetColorKey(DDCKEY_SRCBLT, &key);
        t->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture));
        t->Release();
        d3d->CreateMaterial(&material, nullptr);
        d3d->CreateLight(&light, nullptr);
        viewport->AddLight(light);
    }

    // Copies the target so that two moments can be compared. Rows are copied one by one because
    // the surface's pitch may be larger than the 128 bytes a row of pixels takes.
    std::vector<uint16_t> pixels()
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        std::vector<uint16_t> out(static_cast<size_t>(width) * height);
        if (FAILED(target->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
            std::abort();
        for (int y = 0; y < height; ++y)
            std::memcpy(&out[y * width], static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, width * 2);
        target->Unlock(nullptr);
        return out;
    }

    // A draw changes nothing outside the viewport's rectangle.
    template <class Draw> void checked(Draw draw)
    {
        std::vector<uint16_t> before = pixels();
        draw();
        std::vector<uint16_t> after = pixels();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The far edges are exclusive: dwX 10 with dwWidth 20 covers 10 to 29. The sums
                // are made in 64 bits so that they cannot wrap around.
                bool inside = current.dwSize && static_cast<DWORD>(x) >= current.dwX
                    && static_cast<uint64_t>(x) < uint64_t{current.dwX} + current.dwWidth
                    && static_cast<DWORD>(y) >= current.dwY
                    && static_cast<uint64_t>(y) < uint64_t{current.dwY} + current.dwHeight;
                if (!inside && before[y * width + x] != after[y * width + x])
                    std::abort();
            }
    }
};

// Built on the first call, then shared by all inputs: states, transforms and the viewport set by
// one input are still in force when the next begins.
Device& device()
{
    static Device d;
    return d;
}

const D3DRENDERSTATETYPE renderStates[] = {D3DRENDERSTATE_ZENABLE, D3DRENDERSTATE_ZWRITEENABLE,
    D3DRENDERSTATE_SHADEMODE, D3DRENDERSTATE_CULLMODE, D3DRENDERSTATE_ZFUNC, D3DRENDERSTATE_DITHERENABLE,
    D3DRENDERSTATE_FOGENABLE, D3DRENDERSTATE_SPECULARENABLE, D3DRENDERSTATE_FOGCOLOR,
    D3DRENDERSTATE_COLORKEYENABLE, D3DRENDERSTATE_RANGEFOGENABLE, D3DRENDERSTATE_TEXTUREPERSPECTIVE};
const D3DTEXTURESTAGESTATETYPE stageStates[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER};

// Sends one indexed draw of up to 16 vertices and 48 indices, both possibly none, through checked.
template <class Vertex> void draw(Device& d, Input& in, DWORD format)
{
    Vertex vertices[16];
    DWORD count = in.byte() % 17;
    for (DWORD i = 0; i < count; ++i) {
        // Both vertex types are eight 4-byte fields, so eight floats fill either. In D3DTLVERTEX
        // the fifth and sixth are packed colours, which are then overwritten with whole words.
        float* f = reinterpret_cast<float*>(&vertices[i]);
        for (int k = 0; k < 8; ++k)
            f[k] = in.number();
        if constexpr (std::is_same_v<Vertex, D3DTLVERTEX>) {
            vertices[i].color = in.word();
            vertices[i].specular = in.word();
        }
    }
    WORD indices[48];
    DWORD indexCount = in.byte() % 49;
    // Indices run from 0 to 23 while at most 16 vertices are passed, so a draw can name vertices
    // beyond the count.
    for (DWORD i = 0; i < indexCount; ++i)
        indices[i] = static_cast<WORD>(in.byte() % 24);
    // The defined primitive types are 1 to 6; 0 and 7 try values outside them.
    auto type = static_cast<D3DPRIMITIVETYPE>(in.byte() % 8);
    d.checked([&] { d.device->DrawIndexedPrimitive(type, format, vertices, count, indices, indexCount, 0); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Comes before the device is built, so that files written during its creation land in the
    // scratch directory too.
    fuzzsupport::enterScratchDirectory();
    device();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Device& d = device();
    Input in(data, size);
    d.device->BeginScene();
    // The limit of 64 commands bounds the time a long input can take.
    for (int commands = 0; !in.empty() && commands < 64; ++commands) {
        switch (in.byte() % 12) {
        case 0:
            d.device->SetRenderState(renderStates[in.byte() % std::size(renderStates)], in.byte() % 5);
            break;
        case 1:
            d.device->SetLightState(static_cast<D3DLIGHTSTATETYPE>(in.byte() % 10), in.word());
            break;
        case 2:
            d.device->SetTextureStageState(0, stageStates[in.byte() % std::size(stageStates)], in.byte() % 6);
            break;
        case 3: {
            D3DMATRIX m;
            float* f = &m._11;
            for (int k = 0; k < 16; ++k)
                f[k] = in.number();
            // 1, 2 and 3 are the world, view and projection transforms.
            d.device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1 + in.byte() % 3), &m);
            break;
        }
        case 4: {
            // A braced list is evaluated left to right, so the first four bytes are always x, y,
            // width and height. Values up to 255 can reach well past the 64 x 48 target.
            D3DVIEWPORT2 v{sizeof v, in.byte(), in.byte(), in.byte(), in.byte(), in.number(), in.number(),
                in.number(), in.number(), in.number(), in.number()};
            // A refused viewport leaves `current` alone, so checked keeps using the last accepted
            // rectangle.
            if (SUCCEEDED(d.viewport->SetViewport2(&v)))
                d.current = v;
            break;
        }
        case 5:
            draw<D3DTLVERTEX>(d, in, D3DFVF_TLVERTEX);
            break;
        case 6:
            draw<D3DVERTEX>(d, in, D3DFVF_VERTEX);
            break;
        case 7:
            d.device->SetTexture(0, in.byte() & 1 ? d.texture : nullptr);
            break;
        case 8: {
            D3DLIGHT2 l{};
            l.dwSize = sizeof l;
            l.dltType = static_cast<D3DLIGHTTYPE>(in.byte() % 6);
            // The 17 floats from the colour to dvPhi lie in a row: colour 4, position 3, direction
            // 3, then range, falloff, three attenuations and two angles.
            float* f = &l.dcvColor.r;
            for (int k = 0; k < 17; ++k)
                f[k] = in.number();
            l.dwFlags = in.byte() % 4;
            d.light->SetLight(&l);
            D3DMATERIAL m{};
            m.dwSize = sizeof m;
            // Again 17 floats: four colours of four, then the power. The texture handle and ramp
            // size after them stay 0.
            float* mf = &m.diffuse.r;
            for (int k = 0; k < 17; ++k)
                mf[k] = in.number();
            d.material->SetMaterial(&m);
            D3DMATERIALHANDLE handle = 0;
            d.material->GetHandle(d.device, &handle);
            // An odd byte selects the material just set; an even one passes an arbitrary word as
            // the handle.
            d.device->SetLightState(D3DLIGHTSTATE_MATERIAL, in.byte() & 1 ? handle : in.word());
            break;
        }
        case 9: {
            D3DRECT r{};
            // Signed bytes doubled give even coordinates from -256 to 254, so the rectangle may be
            // inverted or lie outside the target.
            r.x1 = static_cast<int8_t>(in.byte()) * 2;
            r.y1 = static_cast<int8_t>(in.byte()) * 2;
            r.x2 = static_cast<int8_t>(in.byte()) * 2;
            r.y2 = static_cast<int8_t>(in.byte()) * 2;
            uint32_t colour = in.word();
            float z = in.number();
            // The flags byte is read inside the lambda, after the colour and depth; checked calls
            // it exactly once, so just one byte is consumed.
            d.checked([&] { d.viewport->Clear2(1, &r, in.byte() % 4, colour, z, 0); });
            break;
        }
        case 10:
            // Scenes may be begun twice or ended while none is open; later draws then run in
            // whatever state results.
            if (in.byte() & 1)
                d.device->EndScene();
            else
                d.device->BeginScene();
            break;
        default:
            platform::testing::setRenderThreads(1 + in.byte() % 4);
            break;
        }
    }
    // Closes a scene the commands left open, since the next input starts with BeginScene on the
    // same device.
    d.device->EndScene();
    return 0;
}
