// The device's draws and the validation before each: what changed since the last draw (the
// dirty marks) is turned into the pipeline's state; the lights and the material are read at
// every draw, since a program changes them through their own objects.
#include "d3d/Device.h"
#include "d3d/Resources.h"
#include "d3d/Surfaces.h"
#include "d3d/Texture.h"
#include "d3d/Viewport.h"

#include "ddraw/Surface.h"
#include "host/Fault.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d {
namespace {

// Prepares the pipeline's state and runs the draws. The two public draw calls check their
// arguments, pack them into a DrawCall and meet in draw, which tests scene, viewport and target
// before it calls validate. The order inside validate matters: the surface layout comes before the
// texture check that compares with it, and the transforms before the lights that use the model's
// origin. Matrices are row-major and multiply row vectors, so products read from left to right as
// world, view, projection.
void multiply(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a[r * 4 + k]) * b[k * 4 + c];
            // Sums are kept in double and rounded once per element. `out` must not overlap `a` or
            // `b`, whose elements are still being read while it is filled.
            out[r * 4 + c] = static_cast<float>(sum);
        }
}

// The inverse of a 3 × 3 block (row-major); false when it has none.
bool invert3(const double* m, double* out)
{
    // These three cofactors serve twice: for the determinant and, once divided by it, as the first
    // column of the inverse.
    double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
    double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    // Written as a negation so that a NaN determinant is refused too. A uniform scale of 1e-9 has
    // determinant 1e-27 and still inverts; 1e-11 gives 1e-33 and does not.
    if (!(std::fabs(det) > 1e-30))
        return false;
    double inv = 1.0 / det;
    out[0] = c00 * inv;
    out[1] = (m[2] * m[7] - m[1] * m[8]) * inv;
    out[2] = (m[1] * m[5] - m[2] * m[4]) * inv;
    out[3] = c01 * inv;
    out[4] = (m[0] * m[8] - m[2] * m[6]) * inv;
    out[5] = (m[2] * m[3] - m[0] * m[5]) * inv;
    out[6] = c02 * inv;
    out[7] = (m[1] * m[6] - m[0] * m[7]) * inv;
    out[8] = (m[0] * m[4] - m[1] * m[3]) * inv;
    return true;
}

// Drops the fourth column and the translation row, so `m` is stepped through four at a time and
// `out` three at a time.
void upper3(const float* m, double* out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = m[r * 4 + c];
}

float asFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The top byte is ignored: 0x00FF8000 gives red 1, green about 0.502 and blue 0.
Colour3 colourOf(DWORD rgb)
{
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f};
}

void normalise(float* v)
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays as it is instead of being divided by zero.
    if (length > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

}  // namespace

void Device::validateTransforms()
{
    ValidState& s = valid;
    // The matrix is read as 16 floats in a row starting at _11, so elements 12 to 14 are the
    // translation.
    const float* world = &worldMatrix._11;
    const float* view = &viewMatrix._11;
    std::copy(world, world + 16, s.world);
    multiply(world, view, s.worldView);
    multiply(s.worldView, &projectionMatrix._11, s.worldViewProjection);
    // Normals go through the inverse transpose of the world block, so scaled or sheared
    // objects stay lit as their surfaces face.
    double block[9], inverse[9];
    upper3(world, block);
    if (invert3(block, inverse)) {
        // The swapped indices read the inverse transposed. With x scaled by 2, the normal (1, 1,
        // 0) becomes (0.5, 1, 0), still at right angles to the stretched surface; its length is
        // not restored here.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                s.normalMatrix[r * 3 + c] = static_cast<float>(inverse[c * 3 + r]);
    } else {
        // A world matrix that flattens the object has no inverse, so normals go through the block
        // itself.
        for (int i = 0; i < 9; ++i)
            s.normalMatrix[i] = static_cast<float>(block[i]);
    }
    // The eye is where the view sends to the origin: e · V3 + t = 0.
    upper3(view, block);
    // The origin is the fallback that remains when the view block has no inverse.
    std::fill(s.eye, s.eye + 3, 0.0f);
    // Solved for the eye, this is e = -t · V3⁻¹. A view without rotation and with translation (0,
    // 0, 5) puts the eye at (0, 0, -5).
    if (invert3(block, inverse))
        for (int c = 0; c < 3; ++c)
            s.eye[c] = static_cast<float>(
                -(view[12] * inverse[c] + view[13] * inverse[3 + c] + view[14] * inverse[6 + c]));
    // The translation row is where the model's own origin lands in the world; validateLighting
    // aims parallel-point lights from it.
    std::copy(world + 12, world + 15, s.modelOrigin);
}

void Device::validateViewport()
{
    ValidState& s = valid;
    PixelPlane target = planeOf(renderTarget->target());
    // With no described viewport the scissor becomes empty and the scale, offset and clip values
    // keep their previous contents.
    if (!currentViewport || !currentViewport->described()) {
        std::fill(s.scissor, s.scissor + 4, 0);
        return;
    }
    const D3DVIEWPORT2& v = currentViewport->description();
    // The scissor holds left, top, right and bottom, with the last two exclusive. The right and
    // bottom sums are made in 64 bits so that a huge width or height cannot wrap round.
    s.scissor[0] = static_cast<int>(std::min<DWORD>(v.dwX, target.width));
    s.scissor[1] = static_cast<int>(std::min<DWORD>(v.dwY, target.height));
    s.scissor[2] = static_cast<int>(std::min<uint64_t>(uint64_t{v.dwX} + v.dwWidth, target.width));
    s.scissor[3] = static_cast<int>(std::min<uint64_t>(uint64_t{v.dwY} + v.dwHeight, target.height));
    s.clipX = v.dvClipX;
    s.clipY = v.dvClipY;
    s.clipWidth = v.dvClipWidth;
    s.clipHeight = v.dvClipHeight;
    // Maps the clip rectangle to pixels. For x 0, width 640, clip x -1 and clip width 2, scale and
    // offset are both 320, so -1 lands on 0 and 1 on 640. The clip sizes are divisors and must be
    // nonzero.
    s.viewScale[0] = static_cast<float>(v.dwWidth) / v.dvClipWidth;
    s.viewOffset[0] = static_cast<float>(v.dwX) - v.dvClipX * s.viewScale[0];
    // The scale is negative because clip y grows upwards and pixel rows downwards. For y 0, height
    // 480, clip y 1 and clip height 2 it is -240 with offset 240: 1 lands on row 0 and -1 on 480.
    s.viewScale[1] = -static_cast<float>(v.dwHeight) / v.dvClipHeight;
    s.viewOffset[1] = static_cast<float>(v.dwY) + v.dvClipY * static_cast<float>(v.dwHeight) / v.dvClipHeight;
    s.viewScale[2] = v.dvMaxZ - v.dvMinZ;
    s.viewOffset[2] = v.dvMinZ;
}

void Device::validateRaster()
{
    ValidState& s = valid;
    const auto& rs = renderStates;
    s.zTest = rs[D3DRENDERSTATE_ZENABLE] == D3DZB_TRUE && rs[D3DRENDERSTATE_ZFUNC] == D3DCMP_LESSEQUAL;
    // Writing does not depend on the comparison: with D3DCMP_ALWAYS the test is off, yet depth is
    // still written if both states allow it.
    s.zWrite = rs[D3DRENDERSTATE_ZENABLE] == D3DZB_TRUE && rs[D3DRENDERSTATE_ZWRITEENABLE];
    s.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    s.cull = static_cast<D3DCULL>(rs[D3DRENDERSTATE_CULLMODE]);
    s.colourKey = rs[D3DRENDERSTATE_COLORKEYENABLE];
    s.specular = rs[D3DRENDERSTATE_SPECULARENABLE];
    s.fogColour = rs[D3DRENDERSTATE_FOGCOLOR] & 0xFFFFFF;
    s.rangeFog = rs[D3DRENDERSTATE_RANGEFOGENABLE];
    s.fogStart = asFloat(lightStates[D3DLIGHTSTATE_FOGSTART]);
    s.fogEnd = asFloat(lightStates[D3DLIGHTSTATE_FOGEND]);
    s.ambient = colourOf(lightStates[D3DLIGHTSTATE_AMBIENT]);

    // Stage 0: which colour the stage makes of the texture and the diffuse colour.
    DWORD op = stageStates[D3DTSS_COLOROP];
    DWORD arg1 = stageStates[D3DTSS_COLORARG1], arg2 = stageStates[D3DTSS_COLORARG2];
    auto isTexture = [](DWORD arg) { return arg == D3DTA_TEXTURE; };
    // These defaults hold for D3DTOP_DISABLE, which matches neither branch below and so leaves the
    // diffuse colour alone.
    s.modulate = false;
    s.diffuseOnly = true;
    if (op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2) {
        // Stage 0 has no stage before it, so the current colour is the diffuse one and any
        // argument other than the texture counts as diffuse.
        s.diffuseOnly = !isTexture(op == D3DTOP_SELECTARG1 ? arg1 : arg2);
    } else if (op == D3DTOP_MODULATE) {
        bool one = isTexture(arg1), two = isTexture(arg2);
        // The starting states, texture times current, give modulate. Diffuse times diffuse gives
        // diffuse only, and texture times texture leaves both flags false.
        s.diffuseOnly = !one && !two;
        s.modulate = one != two;  // texture × diffuse; texture × texture is not offered
    }
    s.linearMag = stageStates[D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
    s.linearMin = stageStates[D3DTSS_MINFILTER] == D3DTFN_LINEAR;
    s.mipmaps = stageStates[D3DTSS_MIPFILTER] != D3DTFP_NONE;
    s.mipLinear = stageStates[D3DTSS_MIPFILTER] == D3DTFP_LINEAR;
}

HRESULT Device::validateTexture()
{
    ValidState& s = valid;
    // Reset first, so that a draw without a texture does not inherit the levels or the colour key
    // of the last one.
    s.levelCount = 0;
    s.textureKeyed = false;
    if (!stageTexture)
        return D3D_OK;
    if (!stageTexture->levels(s))
        return DDERR_SURFACELOST;
    // The target's layout was stored by validate just before this call. All six shifts and widths
    // have to agree: a 5-5-5 texture on a 5-6-5 target does not match.
    ColourLayout t = s.textureLayout, l = s.layout;
    s.textureMatchesTarget = t.redShift == l.redShift && t.redBits == l.redBits
        && t.greenShift == l.greenShift && t.greenBits == l.greenBits && t.blueShift == l.blueShift
        && t.blueBits == l.blueBits;
    return D3D_OK;
}

void Device::validateLighting()
{
    ValidState& s = valid;
    // With no valid material handle the draw uses a zeroed material, not the one left from the
    // draw before.
    if (!Material::lookUp(lightStates[D3DLIGHTSTATE_MATERIAL], s.material)) {
        s.material = D3DMATERIAL{};
        s.material.dwSize = sizeof(D3DMATERIAL);
    }
    s.lights.clear();
    if (currentViewport) {
        for (const Light* light : currentViewport->lights()) {
            const D3DLIGHT2& d = light->description();
            // Lights that were never described or are not switched on do not reach the pipeline.
            if (!light->described() || !(d.dwFlags & D3DLIGHT_ACTIVE))
                continue;
            LightTerm term;
            term.type = d.dltType;
            term.colour = {d.dcvColor.r, d.dcvColor.g, d.dcvColor.b};
            term.position[0] = d.dvPosition.x;
            term.position[1] = d.dvPosition.y;
            term.position[2] = d.dvPosition.z;
            float direction[3] = {d.dvDirection.x, d.dvDirection.y, d.dvDirection.z};
            normalise(direction);
            // A directional light stores the way its rays travel, so it is negated to point
            // towards the light. A parallel-point light gets one direction for the whole object,
            // from the model's origin to the light. The other kinds keep their own direction
            // unchanged.
            if (d.dltType == D3DLIGHT_DIRECTIONAL) {
                for (int i = 0; i < 3; ++i)
                    term.direction[i] = -direction[i];
            } else if (d.dltType == D3DLIGHT_PARALLELPOINT) {
                for (int i = 0; i < 3; ++i)
                    term.direction[i] = term.position[i] - s.modelOrigin[i];
                normalise(term.direction);
            } else {
                std::copy(direction, direction + 3, term.direction);
            }
            term.range = d.dvRange;
            term.attenuation[0] = d.dvAttenuation0;
            term.attenuation[1] = d.dvAttenuation1;
            term.attenuation[2] = d.dvAttenuation2;
            // The cone angles are full angles in radians, so they are halved. Taking the cosines
            // here does it once per light and draw.
            term.cosHalfTheta = std::cos(d.dvTheta / 2);
            term.cosHalfPhi = std::cos(d.dvPhi / 2);
            term.falloff = d.dvFalloff;
            term.specular = !(d.dwFlags & D3DLIGHT_NO_SPECULAR);
            s.lights.push_back(term);
        }
    }
}

HRESULT Device::validate(DWORD flags)
{
    ValidState& s = valid;
    // The target's memory is looked at every draw: a restored surface may have moved it.
    RenderTarget target = renderTarget->target();
    s.target = planeOf(target);
    s.layout = layoutOf(target);
    // The depth plane stays empty if there is no z-buffer, if it is lost, or if it is smaller than
    // the target in either direction.
    s.depth = PixelPlane{};
    if (depthSurface && depthSurface->IsLost() == DD_OK && depthSurface->width() >= target.width
        && depthSurface->height() >= target.height)
        s.depth = depthPlaneOf(target);
    if (dirty & dirtyTransforms)
        validateTransforms();
    if (dirty & dirtyViewport)
        validateViewport();
    if (dirty & dirtyRaster)
        validateRaster();
    // Runs at every draw without a dirty mark. If it fails, the marks are still set, so the next
    // draw repeats the validation; they are cleared only after it succeeds.
    HRESULT textured = validateTexture();
    if (FAILED(textured))
        return textured;
    dirty = 0;
    // Vertex fog is linear; the other modes leave the vertices clear.
    s.fog = renderStates[D3DRENDERSTATE_FOGENABLE] && lightStates[D3DLIGHTSTATE_FOGMODE] == D3DFOG_LINEAR;
    s.lighting = !(flags & D3DDP_DONOTLIGHT);
    // Comes after the transforms because parallel-point lights need the current model origin.
    validateLighting();
    return D3D_OK;
}

HRESULT Device::draw(const DrawCall& call, DWORD flags)
{
    // These checks come before validation, so a refused draw leaves the pipeline's state and the
    // dirty marks as they were.
    if (!inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    if (!currentViewport)
        return D3DERR_NOCURRENTVIEWPORT;
    if (HRESULT lost = renderTarget->IsLost(); lost != DD_OK)
        return lost;
    if (HRESULT invalid = validate(flags); FAILED(invalid))
        return invalid;
    // Transformed vertices carry their own fog factor; fog is on for them with the render state.
    if (call.format == D3DFVF_TLVERTEX)
        valid.fog = renderStates[D3DRENDERSTATE_FOGENABLE];
    // Derived from the finished state, so it has to follow the fog override for transformed
    // vertices.
    valid.attributes = spanAttributes(valid);
    pipeline.draw(valid, call);
    touchTargets();
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices,
    DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::DrawIndexedPrimitive"))
        return injected;
    // Points and lines are real Direct3D types that are not offered, so they get a different error
    // from a type number that does not exist.
    if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP)
        return DDERR_UNSUPPORTED;
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;
    if (!vertexSize(vertexFormat))
        return D3DERR_INVALIDVERTEXTYPE;
    // A null pointer is accepted as long as its count is zero.
    if ((vertexCount && !vertices) || (indexCount && !indices))
        return DDERR_INVALIDPARAMS;
    return draw(
        {type, vertexFormat, static_cast<const uint8_t*>(vertices), vertexCount, indices, indexCount}, flags);
}

HRESULT Device::DrawIndexedPrimitiveVB(
    D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, LPWORD indices, DWORD indexCount, DWORD flags)
{
    if (HRESULT injected = fault::take("IDirect3DDevice3::DrawIndexedPrimitiveVB"))
        return injected;
    VertexBuffer* vb = VertexBuffer::from(buffer);
    if (!vb || (indexCount && !indices))
        return DDERR_INVALIDPARAMS;
    // While the buffer is locked the program may still be writing its vertices, so it cannot be
    // drawn from.
    if (vb->locked())
        return D3DERR_VERTEXBUFFERLOCKED;
    if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP)
        return DDERR_UNSUPPORTED;
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;
    const D3DVERTEXBUFFERDESC& d = vb->desc();
    // Format and vertex count come from the buffer's own description, and the whole buffer is
    // passed, so indices count from its first vertex.
    return draw({type, d.dwFVF, vb->data(), d.dwNumVertices, indices, indexCount}, flags);
}

}  // namespace platform::d3d
