// MeshMaterial: one material of a mesh, its Direct3D material frames with their durations (an
// animation when there are several), its texture and shading, and the vertex buffer holding
// exactly the vertices its triangles use, with its indices renumbered into that buffer. Stands
// on the Direct3D stand-in and the 3D screen.
#pragma once

#include "platform/d3d.h"

#include <cstdint>
#include <string>
#include <vector>

class Screen3DImpl;
class Texture;

class MeshMaterial {
public:
    MeshMaterial(std::string name, int frameCapacity, Texture* texture, int smooth);
    // Releases the vertex buffer and the frames.
    ~MeshMaterial();

    MeshMaterial(const MeshMaterial&) = delete;
    MeshMaterial& operator=(const MeshMaterial&) = delete;

    // Takes the frame (and its reference) lasting `seconds`; -1 when the capacity is reached.
    int addFrame(IDirect3DMaterial3* frame, float seconds);
    // Frame `frame`'s record; -1 when there is no such frame.
    int getFrameData(D3DMATERIAL* out, int frame);
    void setTexture(Texture* texture) { this->texture = texture; }
    void setSmooth(int smooth) { this->smooth = smooth; }

    // The buffer of the distinct vertices of `range` (count indices into `vertices`), in order of
    // first use, and the range renumbered into it; nothing for an empty range. 0 or the first
    // Direct3D failure.
    HRESULT buildVertexBuffer(const std::vector<D3DVERTEX>& vertices, const std::uint16_t* range, int count,
        IDirect3D3* direct3D, bool software);
    // Moves the animation on by `seconds`: frames of no positive duration are skipped.
    void advance(float seconds);
    // Makes the current frame the device's material.
    HRESULT select(IDirect3DDevice3* device);
    // Draws the triangles with the texture (set only when it is not current already) and the
    // shading; the buffer is optimised at its first draw.
    HRESULT draw(IDirect3DDevice3* device, Screen3DImpl& screen);

    const std::string& getName() const { return name; }
    Texture* getTexture() const { return texture; }
    int getSmooth() const { return smooth; }
    int getCurrentFrame() const { return currentFrame; }
    float getTimeLeft() const { return timeLeft; }
    int getFrameCount() const { return frameCount; }
    int getLastResult() const { return lastResult; }
    int getBufferVertexCount() const { return bufferVertexCount; }
    const std::vector<std::uint16_t>& getLocalIndices() const { return localIndices; }

private:
    std::string name;
    HRESULT lastResult = 0;
    int currentFrame = 0;
    int frameCapacity;
    int frameCount = 0;
    std::vector<IDirect3DMaterial3*> frames;
    std::vector<float> durations;
    float timeLeft = -1.0f;
    D3DMATERIALHANDLE handle = 0;
    Texture* texture;
    int bufferVertexCount = 0;
    IDirect3DVertexBuffer* vertexBuffer = nullptr;
    int optimised = 0;
    std::vector<std::uint16_t> localIndices;
    int smooth;
};
