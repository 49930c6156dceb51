// MeshMaterial: frames and their animation, the per-material vertex buffer, and selecting and
// drawing on the device.
#include "gfx3d/MeshMaterial.h"

#include "gfx3d/Screen3DImpl.h"
#include "torvik/Texture.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

// Carries one material from its frames to the draw call. Added frames are owned from then on, and
// buildVertexBuffer copies the vertices the triangles use into a private buffer and keeps the
// renumbered indices. After that, advance picks the current frame by elapsed time, select hands it
// to the device and draw issues the triangles. The Direct3D steps share lastResult, so a later one
// overwrites an earlier result.
MeshMaterial::MeshMaterial(std::string name, int frameCapacity, Texture* texture, int smooth)
    : name(std::move(name))
    , frameCapacity(frameCapacity)
    , frames(static_cast<std::size_t>(std::max(frameCapacity, 0)), nullptr)
    , durations(frames.size(), 0.0f)
    , texture(texture)
    , smooth(smooth)
{
}

MeshMaterial::~MeshMaterial()
{
    if (vertexBuffer)
        vertexBuffer->Release();
    // Slots from frameCount up to the capacity are still null, so only the filled ones are
    // released.
    for (int k = 0; k < frameCount; ++k)
        frames[k]->Release();
}

int MeshMaterial::addFrame(IDirect3DMaterial3* frame, float seconds)
{
    if (frameCount >= frameCapacity)
        return -1;
    frames[frameCount] = frame;
    durations[frameCount] = seconds;
    ++frameCount;
    return 0;
}

int MeshMaterial::getFrameData(D3DMATERIAL* out, int frame)
{
    if (!out || frame < 0 || frame >= frameCount)
        return -1;
    out->dwSize = sizeof(D3DMATERIAL);
    return lastResult = frames[frame]->GetMaterial(out);
}

HRESULT MeshMaterial::buildVertexBuffer(const std::vector<D3DVERTEX>& vertices, const std::uint16_t* range,
    int count, IDirect3D3* direct3D, bool software)
{
    if (count <= 0)
        return lastResult = 0;
    localIndices.resize(count);
    std::vector<std::uint16_t> distinct;
    // The position of each mesh vertex in the buffer: a map, not a search of the list.
    std::unordered_map<std::uint16_t, std::uint16_t> local;
    // Range 7, 9, 7, 4 gives distinct 7, 9, 4 and local indices 0, 1, 0, 2; try_emplace leaves a
    // known vertex's number alone.
    for (int i = 0; i < count; ++i) {
        auto [at, added] = local.try_emplace(range[i], static_cast<std::uint16_t>(distinct.size()));
        if (added)
            distinct.push_back(range[i]);
        localIndices[i] = at->second;
    }

    D3DVERTEXBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwCaps = D3DVBCAPS_WRITEONLY | (software ? D3DVBCAPS_SYSTEMMEMORY : 0);
    desc.dwFVF = D3DFVF_VERTEX;
    desc.dwNumVertices = DWORD(distinct.size());
    lastResult = direct3D->CreateVertexBuffer(&desc, &vertexBuffer, 0, nullptr);
    if (FAILED(lastResult)) {
        // With a null buffer, draw returns early and the destructor has nothing to release.
        vertexBuffer = nullptr;
        return lastResult;
    }
    bufferVertexCount = static_cast<int>(distinct.size());
    void* data = nullptr;
    lastResult = vertexBuffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOSYSLOCK, &data, nullptr);
    if (FAILED(lastResult))
        return lastResult;
    auto* out = static_cast<D3DVERTEX*>(data);
    for (std::size_t k = 0; k < distinct.size(); ++k)
        out[k] = vertices[distinct[k]];
    return lastResult = vertexBuffer->Unlock();
}

void MeshMaterial::advance(float seconds)
{
    if (frameCapacity == 1 || frameCount == 0)
        return;
    // timeLeft starts at -1, so the first call takes the other branch and gives frame 0 its full
    // duration.
    if (timeLeft >= 0.0f) {
        timeLeft -= seconds;
        if (timeLeft > 0.0f)
            return;
    } else {
        timeLeft = durations[0] - seconds;
        if (timeLeft > 0.0f)
            return;
    }
    // Frames without a positive duration are never shown; with none that has one, the
    // animation stands still rather than looping for ever.
    double cycle = 0.0;
    for (int k = 0; k < frameCount; ++k)
        cycle += durations[k] > 0.0f ? durations[k] : 0.0f;
    if (!(cycle > 0.0))
        return;
    // Whole cycles come back to the same frame.
    if (-timeLeft > cycle)
        timeLeft = static_cast<float>(-std::fmod(-double(timeLeft), cycle));
    // With durations 0.5 and 0.25 and 0.1 left on frame 0, advancing by 0.3 leaves -0.2; frame 1
    // adds 0.25 and has 0.05 left. Carrying the overrun keeps the animation in step with time.
    do {
        currentFrame = (currentFrame + 1) % frameCount;
        if (durations[currentFrame] > 0.0f)
            timeLeft += durations[currentFrame];
    } while (!(timeLeft > 0.0f));
}

HRESULT MeshMaterial::select(IDirect3DDevice3* device)
{
    if (localIndices.empty() || frameCount == 0)
        return 0;
    if (FAILED(frames[currentFrame]->GetHandle(device, &handle)))
        handle = 0;
    return lastResult = device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
}

HRESULT MeshMaterial::draw(IDirect3DDevice3* device, Screen3DImpl& screen)
{
    if (localIndices.empty() || !vertexBuffer)
        return 0;
    // Flagged whatever the result, so it is tried once. An optimised buffer can't be locked again,
    // so the vertices must already be in place.
    if (!optimised) {
        lastResult = vertexBuffer->Optimize(device, 0);
        optimised = 1;
    }
    bool shade = true;
    // The screen's record changes only after success, so a failed SetTexture is tried again at the
    // next draw.
    if (texture != screen.getCurrentTexture()) {
        lastResult = device->SetTexture(0, texture ? texture->getD3DTexture() : nullptr);
        if (FAILED(lastResult))
            shade = false;
        else
            screen.setCurrentTexture(texture);
    }
    if (shade)
        device->SetRenderState(D3DRENDERSTATE_SHADEMODE, smooth ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    return lastResult = device->DrawIndexedPrimitiveVB(
               D3DPT_TRIANGLELIST, vertexBuffer, localIndices.data(), DWORD(localIndices.size()), 0);
}
