// The devices' descriptions: what the software rasteriser really does (16-bit targets and
// z-buffer, flat and Gouraud shading, vertex fog, perspective-correct point or bilinear
// texturing with mipmaps, colour keys, the four light kinds, culling either way) and an empty
// description for missing hardware.
#include "d3d/Device.h"

namespace platform::d3d {
namespace {

// Writes the capability structures that a program reads before it chooses how to draw. Both public
// functions overwrite the caller's whole structure, so nothing stored there before survives. The
// description of present hardware starts as the software one and then loses three flags, so a
// capability added to the software description appears in both. The flags and limits have to agree
// with the device's setters and draws: one added here without support there would offer a program
// calls that fail.
D3DPRIMCAPS triangleCaps()
{
    D3DPRIMCAPS c{};
    c.dwSize = sizeof(D3DPRIMCAPS);
    c.dwMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    c.dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGRANGE;
    c.dwZCmpCaps = D3DPCMPCAPS_LESSEQUAL;
    c.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARFLATRGB
        | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_FOGFLAT | D3DPSHADECAPS_FOGGOURAUD;
    c.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_TRANSPARENCY;
    c.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST
        | D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR
        | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT
        | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE;
    c.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP;
    return c;
}

}  // namespace

void describeSoftwareDevice(D3DDEVICEDESC& d)
{
    d = D3DDEVICEDESC{};
    d.dwSize = D3DDEVICEDESC_SIZE;
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS | D3DDD_BCLIPPING
        | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH | D3DDD_MAXVERTEXCOUNT;
    d.dcmColorModel = D3DCOLOR_RGB;
    d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY
        | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_DRAWPRIMITIVES2;
    d.dtcTransformCaps = {sizeof(D3DTRANSFORMCAPS), D3DTRANSFORMCAPS_CLIP};
    d.bClipping = TRUE;
    d.dlcLightingCaps = {sizeof(D3DLIGHTINGCAPS),
        D3DLIGHTCAPS_POINT | D3DLIGHTCAPS_SPOT | D3DLIGHTCAPS_DIRECTIONAL | D3DLIGHTCAPS_PARALLELPOINT,
        D3DLIGHTINGMODEL_RGB, 0};
    // Lines get a size and no capabilities, in step with the draw calls, which answer
    // DDERR_UNSUPPORTED for line lists and strips.
    d.dpcLineCaps = D3DPRIMCAPS{};
    d.dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
    d.dpcTriCaps = triangleCaps();
    d.dwDeviceRenderBitDepth = DDBD_16;
    d.dwDeviceZBufferBitDepth = DDBD_16;
    // Indices are 16-bit words, so they reach vertices 0 to 65535, which makes 65536.
    d.dwMaxVertexCount = 65536;
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 4096;
    d.dwMaxTextureRepeat = 32768;
    d.dwMaxTextureAspectRatio = 4096;
    d.dwMaxAnisotropy = 1;
    d.dwFVFCaps = 1;  // one set of texture coordinates
    d.dwTextureOpCaps = D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE;
    // The device's texture calls refuse any stage but 0, so one stage with one texture is the
    // whole offer.
    d.wMaxTextureBlendStages = 1;
    d.wMaxSimultaneousTextures = 1;
}

// When `present` is false the result is zeroed except for its size, so a program finds no
// capability flag set in it.
void describeHardwareDevice(D3DDEVICEDESC& d, bool present)
{
    if (present) {
        // The "hardware" of the virtual machine is this same rasteriser.
        describeSoftwareDevice(d);
        // Taking these flags out leaves the triangle capabilities and the size limits equal to the
        // software device's.
        d.dwDevCaps &= ~(D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY
            | D3DDEVCAPS_TEXTURESYSTEMMEMORY);
        return;
    }
    d = D3DDEVICEDESC{};
    d.dwSize = D3DDEVICEDESC_SIZE;
}

}  // namespace platform::d3d
