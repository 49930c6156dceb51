// The device's calls: scenes, the Direct3D object that made it, viewports, render target,
// states, transforms, textures and clearing. Setters check the value, store it and mark what it
// changes; nothing is computed until the next draw (DeviceState.cpp).
#include "d3d/Device.h"
#include "d3d/Direct3D.h"
#include "d3d/Resources.h"
#include "d3d/Surfaces.h"
#include "d3d/Texture.h"
#include "d3d/Viewport.h"
#include "d3d/Workers.h"

#include "ddraw/Surface.h"
#include "host/Fault.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d {
namespace {

// Holds what a program sets on the device and hands it back on request. The setters store raw
// values and add dirty marks, which the next draw consumes, so a wrong value has to be refused
// here, before it is stored. Objects kept by the device are reference counted: the creator, the
// target, the listed viewports and the texture are each held once, while the current viewport and
// the z-buffer are plain pointers that lean on the viewport list and on the target. Clearing is
// the exception to the deferred work: it writes pixels at once, and neither needs a scene nor
// reads the dirty marks.
constexpr D3DMATRIX identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Accepts exactly 0 and 1; a value such as 2, which C would take as true, is refused by the
// setters that use this.
bool isBool(DWORD v) { return v == FALSE || v == TRUE; }

}  // namespace

std::span<const Device::Interface> Device::interfaces()
{
    static const Interface table[] = {answer<IDirect3DDevice3>(IID_IDirect3DDevice3)};
    return table;
}

// Sets the states whose starting value is not zero; the rest stay zero from the arrays'
// initialisers. The dirty marks start with all bits set, so the first draw validates everything
// even if the program never calls a setter.
Device::Device(Direct3D* creator, ddraw::Surface* target, bool hardware)
    : creator(creator)
    , renderTarget(target)
    , isHardware(hardware)
    , worldMatrix(identity)
    , viewMatrix(identity)
    , projectionMatrix(identity)
{
    creator->AddRef();
    renderTarget->AddRef();
    depthSurface = attachedDepth(*renderTarget);
    renderStates[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    // Depth testing starts switched on only if the target already has a z-buffer attached.
    renderStates[D3DRENDERSTATE_ZENABLE] = depthSurface ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    renderStates[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    lightStates[D3DLIGHTSTATE_COLORMODEL] = D3DCOLOR_RGB;
    float one = 1.0f;
    // The state arrays hold raw DWORDs, so the bits of 1.0f are copied in. A plain assignment
    // would convert the number and store the integer 1, which reads back as a tiny float.
    std::memcpy(&lightStates[D3DLIGHTSTATE_FOGEND], &one, 4);
    std::memcpy(&lightStates[D3DLIGHTSTATE_FOGDENSITY], &one, 4);
    stageStates[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stageStates[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stageStates[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stageStates[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    stageStates[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stageStates[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    stageStates[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
    stageStates[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    stageStates[D3DTSS_MINFILTER] = D3DTFN_POINT;
    stageStates[D3DTSS_MIPFILTER] = D3DTFP_NONE;
}

Device::~Device()
{
    for (Viewport* v : viewports) {
        // A viewport may outlive the device if the program still holds it, so its back pointer is
        // cleared. This comes before Release, after which the viewport may no longer exist.
        v->device = nullptr;
        v->Release();
    }
    if (stageTexture)
        stageTexture->Release();
    renderTarget->Release();
    creator->Release();
}

HRESULT Device::GetCaps(LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC software)
{
    // Both sizes are checked before either structure is written, so a failed call leaves both as
    // they were. A null pointer means that description is not wanted.
    if ((hardware && hardware->dwSize != D3DDEVICEDESC_SIZE)
        || (software && software->dwSize != D3DDEVICEDESC_SIZE))
        return DDERR_INVALIDPARAMS;
    if (hardware)
        describeHardwareDevice(*hardware, isHardware);
    if (software) {
        // One of the two descriptions is filled and the other left empty, according to the kind of
        // device: a hardware device reports no software capabilities, and a software device no
        // hardware ones.
        if (isHardware) {
            *software = D3DDEVICEDESC{};
            software->dwSize = D3DDEVICEDESC_SIZE;
        } else {
            describeSoftwareDevice(*software);
        }
    }
    return D3D_OK;
}

HRESULT Device::AddViewport(IDirect3DViewport3* viewport)
{
    Viewport* v = Viewport::from(viewport);
    if (!v)
        return DDERR_INVALIDPARAMS;
    // Adding a viewport twice to the same device succeeds without a second list entry or
    // reference, so the single erase and Release in DeleteViewport stay balanced. A viewport of
    // another device must be deleted there first.
    if (v->device)
        return v->device == this ? D3D_OK : D3DERR_VIEWPORTHASDEVICE;
    v->AddRef();
    v->device = this;
    viewports.push_back(v);
    return D3D_OK;
}

HRESULT Device::DeleteViewport(IDirect3DViewport3* viewport)
{
    Viewport* v = Viewport::from(viewport);
    auto it = std::find(viewports.begin(), viewports.end(), v);
    if (!v || it == viewports.end())
        return DDERR_INVALIDPARAMS;
    viewports.erase(it);
    // The current viewport is not referenced on its own, so it has to be forgotten before the
    // list's reference is dropped. Draws then fail with D3DERR_NOCURRENTVIEWPORT until another one
    // is set.
    if (currentViewport == v)
        currentViewport = nullptr;
    v->device = nullptr;
    v->Release();
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    // A nonzero result from fault::take is returned at once, before the scene flag changes. The
    // other calls that use it follow the same pattern and leave the device's state untouched.
    if (HRESULT injected = fault::take("IDirect3DDevice3::BeginScene"))
        return injected;
    // Scenes do not nest. The flag is what draw tests before it accepts any primitive.
    if (inScene)
        return D3DERR_SCENE_IN_SCENE;
    inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::EndScene"))
        return injected;
    if (!inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    inScene = false;
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D3** direct3D)
{
    if (!direct3D)
        return DDERR_INVALIDPARAMS;
    // The caller receives a reference of its own and has to release it; the device keeps the one
    // taken in the constructor.
    creator->AddRef();
    *direct3D = creator;
    return D3D_OK;
}

HRESULT Device::SetCurrentViewport(IDirect3DViewport3* viewport)
{
    Viewport* v = Viewport::from(viewport);
    if (!v)
        return DDERR_INVALIDPARAMS;
    // The viewport must have been added to this device first, because the list's reference is what
    // keeps the current one alive; none is taken here.
    if (v->device != this)
        return D3DERR_VIEWPORTHASNODEVICE;
    currentViewport = v;
    dirty |= dirtyViewport;
    return D3D_OK;
}

HRESULT Device::GetCurrentViewport(IDirect3DViewport3** viewport)
{
    if (!viewport)
        return DDERR_INVALIDPARAMS;
    *viewport = currentViewport;
    // By now the caller's pointer has been set to null, so it is defined even though the call
    // reports an error.
    if (!currentViewport)
        return D3DERR_NOCURRENTVIEWPORT;
    currentViewport->AddRef();
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(IDirectDrawSurface4* target, DWORD flags)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::SetRenderTarget"))
        return injected;
    ddraw::Surface* surface = ddraw::Surface::from(target);
    if (!surface || flags != 0 || !isColourPlane(*surface))
        return DDERR_INVALIDPARAMS;
    // The z-buffer follows from the new target's attachments. A target without one is accepted,
    // but one of the wrong kind is refused, and all these checks come before the first change, so
    // a failed call keeps the old target.
    ddraw::Surface* depth = attachedDepth(*surface);
    if (depth && !isDepthPlane(*depth))
        return DDERR_INVALIDPIXELFORMAT;
    // The new surface is referenced before the old one is released. If both are the same surface
    // and the device holds its last reference, the other order would destroy it in between.
    surface->AddRef();
    renderTarget->Release();
    renderTarget = surface;
    depthSurface = depth;
    // The viewport is marked as well because its scissor is clamped to the size of the target.
    dirty |= dirtyTarget | dirtyViewport;
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirectDrawSurface4** target)
{
    if (!target)
        return DDERR_INVALIDPARAMS;
    renderTarget->AddRef();
    *target = renderTarget;
    return D3D_OK;
}

// Only the states named in the switch reach the store at the end, which also keeps the array index
// in range.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::SetRenderState"))
        return injected;
    switch (state) {
    case D3DRENDERSTATE_ZENABLE:
        if (value != D3DZB_FALSE && value != D3DZB_TRUE)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DRENDERSTATE_SHADEMODE:
        // Phong is accepted, but validateRaster only tells flat from not flat, so it is treated as
        // Gouraud.
        if (value < D3DSHADE_FLAT || value > D3DSHADE_PHONG)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DRENDERSTATE_CULLMODE:
        if (value < D3DCULL_NONE || value > D3DCULL_CCW)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DRENDERSTATE_ZFUNC:
        // The z test is "nearer or as near"; "always" is the test switched off.
        if (value != D3DCMP_LESSEQUAL && value != D3DCMP_ALWAYS)
            return DDERR_UNSUPPORTED;
        break;
    case D3DRENDERSTATE_ALPHABLENDENABLE:
        if (!isBool(value))
            return DDERR_INVALIDPARAMS;
        if (value)
            return DDERR_UNSUPPORTED;  // no blending: the descriptions offer none
        break;
    case D3DRENDERSTATE_TEXTUREPERSPECTIVE:
    case D3DRENDERSTATE_ZWRITEENABLE:
    case D3DRENDERSTATE_DITHERENABLE:
    case D3DRENDERSTATE_FOGENABLE:
    case D3DRENDERSTATE_SPECULARENABLE:
    case D3DRENDERSTATE_COLORKEYENABLE:
    case D3DRENDERSTATE_RANGEFOGENABLE:
        if (!isBool(value))
            return DDERR_INVALIDPARAMS;
        break;
    // Any value will do: validateRaster masks off the top byte and keeps the 24 colour bits.
    case D3DRENDERSTATE_FOGCOLOR:
        break;
    default:
        return DDERR_INVALIDPARAMS;
    }
    renderStates[state] = value;
    dirty |= dirtyRaster;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    // A state number inside the array that SetRenderState does not know is still readable and
    // gives its starting value.
    if (!value || state >= renderStates.size())
        return DDERR_INVALIDPARAMS;
    *value = renderStates[state];
    return D3D_OK;
}

HRESULT Device::SetLightState(D3DLIGHTSTATETYPE state, DWORD value)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::SetLightState"))
        return injected;
    // Float states arrive as bits in a DWORD. The copy is made for any state, but the number is
    // looked at only for the three fog values.
    float number;
    std::memcpy(&number, &value, 4);
    switch (state) {
    // The material handle is not checked here; validateLighting looks it up at each draw and falls
    // back to a zeroed material if that fails.
    case D3DLIGHTSTATE_MATERIAL:
    case D3DLIGHTSTATE_AMBIENT:
        break;
    case D3DLIGHTSTATE_COLORMODEL:
        if (value != D3DCOLOR_RGB)
            return DDERR_UNSUPPORTED;
        break;
    case D3DLIGHTSTATE_FOGMODE:
        // The exponential modes are stored too, though only the linear mode turns vertex fog on in
        // validate. The value is unsigned, so no lower bound is needed.
        if (value > D3DFOG_LINEAR)
            return DDERR_INVALIDPARAMS;
        break;
    case D3DLIGHTSTATE_FOGSTART:
    case D3DLIGHTSTATE_FOGEND:
    case D3DLIGHTSTATE_FOGDENSITY:
        if (!std::isfinite(number))
            return DDERR_INVALIDPARAMS;
        break;
    case D3DLIGHTSTATE_COLORVERTEX:
        if (!isBool(value))
            return DDERR_INVALIDPARAMS;
        break;
    default:
        return DDERR_INVALIDPARAMS;
    }
    lightStates[state] = value;
    dirty |= dirtyRaster;
    return D3D_OK;
}

HRESULT Device::GetLightState(D3DLIGHTSTATETYPE state, DWORD* value)
{
    // Light states are numbered from 1, so entry 0 of the array is never a state.
    if (!value || state >= lightStates.size() || state == 0)
        return DDERR_INVALIDPARAMS;
    *value = lightStates[state];
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::SetTransform"))
        return injected;
    if (!matrix)
        return DDERR_INVALIDPARAMS;
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        // The matrix is copied without a look at its contents; validateTransforms copes with those
        // that have no inverse.
        worldMatrix = *matrix;
        break;
    case D3DTRANSFORMSTATE_VIEW:
        viewMatrix = *matrix;
        break;
    case D3DTRANSFORMSTATE_PROJECTION:
        projectionMatrix = *matrix;
        break;
    default:
        return DDERR_INVALIDPARAMS;
    }
    // One mark covers all three matrices because the products built from them are recomputed
    // together.
    dirty |= dirtyTransforms;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix)
{
    if (!matrix)
        return DDERR_INVALIDPARAMS;
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        *matrix = worldMatrix;
        break;
    case D3DTRANSFORMSTATE_VIEW:
        *matrix = viewMatrix;
        break;
    case D3DTRANSFORMSTATE_PROJECTION:
        *matrix = projectionMatrix;
        break;
    default:
        return DDERR_INVALIDPARAMS;
    }
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DTexture2** texture)
{
    if (!texture || stage != 0)
        return DDERR_INVALIDPARAMS;
    *texture = stageTexture;
    // With no texture set the caller gets a null pointer and D3D_OK, so there is nothing to
    // reference.
    if (stageTexture)
        stageTexture->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DTexture2* texture)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::SetTexture"))
        return injected;
    Texture* t = Texture::from(texture);
    // A null argument is valid and unbinds the texture. A non-null pointer for which Texture::from
    // gives null is refused.
    if (stage != 0 || (texture && !t))
        return DDERR_INVALIDPARAMS;
    // The new texture is referenced before the old one is released, so setting the bound texture
    // again cannot destroy it.
    if (t)
        t->AddRef();
    if (stageTexture)
        stageTexture->Release();
    stageTexture = t;
    dirty |= dirtyTexture | dirtyRaster;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value)
{
    if (!value || stage != 0 || state >= stageStates.size() || state == 0)
        return DDERR_INVALIDPARAMS;
    *value = stageStates[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::SetTextureStageState"))
        return injected;
    if (stage != 0)
        return DDERR_INVALIDPARAMS;
    // The comparison is exact, so an argument combined with a modifier flag such as
    // D3DTA_COMPLEMENT is refused.
    auto argument = [](DWORD v) { return v == D3DTA_DIFFUSE || v == D3DTA_CURRENT || v == D3DTA_TEXTURE; };
    switch (state) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        // The accepted range holds four operations: disable, select argument 1, select argument 2
        // and modulate. A value out of range answers DDERR_UNSUPPORTED, whereas an unknown state
        // or stage answers DDERR_INVALIDPARAMS.
        if (value < D3DTOP_DISABLE || value > D3DTOP_MODULATE)
            return DDERR_UNSUPPORTED;
        break;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        if (!argument(value))
            return DDERR_UNSUPPORTED;
        break;
    case D3DTSS_ADDRESS:
        if (value != D3DTADDRESS_WRAP)
            return DDERR_UNSUPPORTED;
        break;
    case D3DTSS_MAGFILTER:
        if (value != D3DTFG_POINT && value != D3DTFG_LINEAR)
            return DDERR_UNSUPPORTED;
        break;
    case D3DTSS_MINFILTER:
        if (value != D3DTFN_POINT && value != D3DTFN_LINEAR)
            return DDERR_UNSUPPORTED;
        break;
    case D3DTSS_MIPFILTER:
        if (value < D3DTFP_NONE || value > D3DTFP_LINEAR)
            return DDERR_UNSUPPORTED;
        break;
    default:
        return DDERR_INVALIDPARAMS;
    }
    stageStates[state] = value;
    dirty |= dirtyRaster;
    return D3D_OK;
}

void Device::viewportChanged(const Viewport* viewport)
{
    // A change to another viewport needs no mark, since SetCurrentViewport marks it when it
    // becomes the current one.
    if (viewport == currentViewport)
        dirty |= dirtyViewport;
}

// Packs the colour and the depth once, cuts each rectangle to the viewport and the target, and
// fills what is left in row stripes. With a count of zero nothing is filled, but the checks still
// run and the surfaces are still touched.
HRESULT Device::clear(
    const Viewport& viewport, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z)
{
    if (HRESULT injected = fault::take("IDirect3DViewport3::Clear2"))
        return injected;
    if (HRESULT lost = renderTarget->IsLost(); lost != DD_OK)
        return lost;
    if ((flags & D3DCLEAR_ZBUFFER) && !depthSurface)
        return DDERR_INVALIDPARAMS;
    const D3DVIEWPORT2& v = viewport.description();
    RenderTarget record = renderTarget->target();
    PixelPlane target = planeOf(record);
    // The sums are made in 64 bits because position and width are 32-bit unsigned values whose sum
    // could wrap round to a small right edge.
    int64_t areaLeft = v.dwX, areaTop = v.dwY;
    int64_t areaRight = std::min<int64_t>(areaLeft + v.dwWidth, target.width);
    int64_t areaBottom = std::min<int64_t>(areaTop + v.dwHeight, target.height);
    ColourLayout layout = layoutOf(record);
    uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // Keeps the top bits of an 8-bit channel and moves them into place: for a 5-bit field at shift
    // 11, 200 becomes 25 and then 51200. A field wider than 8 bits would make the first shift
    // negative.
    auto pack = [](uint32_t c, int shift, int bits) { return (c >> (8 - bits)) << shift; };
    uint16_t pixel = static_cast<uint16_t>(pack(r, layout.redShift, layout.redBits)
        | pack(g, layout.greenShift, layout.greenBits) | pack(b, layout.blueShift, layout.blueBits));
    // NaN passes through std::clamp unchanged and has no meaningful integer, so a z that is not
    // finite clears to the far end. Otherwise 0.0 to 1.0 maps to 0 to 65535; 0.5 gives 32767.5,
    // which rounds to 32768.
    float depthValue = std::isfinite(z) ? std::clamp(z, 0.0f, 1.0f) : 1.0f;
    uint16_t depth = static_cast<uint16_t>(std::lround(depthValue * 65535.0f));
    PixelPlane depthPlane = depthSurface ? planeOf(depthSurface->target()) : PixelPlane{};
    // Large clears are split into row stripes over the render threads.
    struct Fill {
        // The stripe function captures nothing and sees its data only through the context pointer,
        // so everything it needs is gathered here. The Fill is local to the loop body, so it has
        // to stay alive until runParallel has finished with the stripes.
        PixelPlane target, depth;
        int64_t left, top, right, bottom;
        bool colour, z;
        uint16_t pixel, depthValue;
        int stripes;
    };
    for (DWORD i = 0; i < count; ++i) {
        Fill fill{target, depthPlane, std::max<int64_t>(rects[i].x1, areaLeft),
            std::max<int64_t>(rects[i].y1, areaTop), std::min<int64_t>(rects[i].x2, areaRight),
            std::min<int64_t>(rects[i].y2, areaBottom), (flags & D3DCLEAR_TARGET) != 0,
            (flags & D3DCLEAR_ZBUFFER) != 0, pixel, depth, 1};
        // Empty, inverted and wholly outside rectangles end here. This also guarantees at least
        // one row below, where std::clamp needs an upper bound no smaller than 1.
        if (fill.left >= fill.right || fill.top >= fill.bottom)
            continue;
        int64_t pixels = (fill.right - fill.left) * (fill.bottom - fill.top);
        // One stripe for each full 32768 pixels, but at least one and no more than there are rows.
        // Clearing 640 × 480 is 307200 pixels, which gives 9 stripes.
        fill.stripes = static_cast<int>(std::clamp<int64_t>(pixels >> 15, 1, fill.bottom - fill.top));
        runParallel(
            fill.stripes,
            [](void* context, int stripe) {
                const Fill& f = *static_cast<const Fill*>(context);
                int64_t rows = f.bottom - f.top;
                // Each stripe ends where the next begins, so no row is missed or written by two
                // stripes. With 480 rows in 9 stripes the first takes rows 0 to 52, the second 53
                // to 105 and the last 426 to 479.
                int64_t from = f.top + rows * stripe / f.stripes,
                        to = f.top + rows * (stripe + 1) / f.stripes;
                for (int64_t y = from; y < to; ++y) {
                    int row = static_cast<int>(y);
                    if (f.colour)
                        std::fill(f.target.row(row) + f.left, f.target.row(row) + f.right, f.pixel);
                    // The rectangle was cut to the target, not to the z-buffer, so rows and
                    // columns beyond a smaller z-buffer are left out here.
                    if (f.z && y < f.depth.height) {
                        int64_t depthRight = std::min<int64_t>(f.right, f.depth.width);
                        // If the rectangle starts to the right of the z-buffer, the range would
                        // run backwards, which std::fill does not allow.
                        if (f.left < depthRight)
                            std::fill(f.depth.row(row) + f.left, f.depth.row(row) + depthRight, f.depthValue);
                    }
                }
            },
            &fill);
    }
    touchTargets();
    return D3D_OK;
}

// Called by clear and by draw once their pixels are written. Both surfaces are touched, whichever
// of them was really changed.
void Device::touchTargets()
{
    renderTarget->pixels().touched();
    if (depthSurface)
        depthSurface->pixels().touched();
}

}  // namespace platform::d3d
