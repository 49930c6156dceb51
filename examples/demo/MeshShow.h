// The demo's builder meshes: a cube built face by face and textured with the archive's picture
// through the console's texture cache, and a sphere that swings into a plain cube, the two
// tested for collision every frame (the cube glows while they touch). Drawn with a camera and a
// light of their own over what the back buffer holds.
#pragma once

#include "torvik/torvik.h"

#include <string>

class MeshShow {
public:
    // Makes the camera, the light, the texture and the meshes; ready() tells whether that
    // worked. `pictureName` is the archive member to texture the cube with.
    MeshShow(Console* console, const char* pictureName);
    ~MeshShow();

    MeshShow(const MeshShow&) = delete;
    MeshShow& operator=(const MeshShow&) = delete;

    bool ready() const { return prepared; }
    // Moves, tests and draws frame number `frame`; 0 or the failing result.
    int draw(int frame);
    // One line on what is shown and how often the pair touched, for the summary.
    std::string describe() const;

private:
    Mesh* texturedCube(Texture* texture);

    Screen3D* screen3D = nullptr;
    Camera* camera = nullptr;
    Light* light = nullptr;
    Texture* texture = nullptr;
    Mesh* boxed = nullptr;
    Mesh* swinging = nullptr;
    Mesh* target = nullptr;
    Mesh* glowing = nullptr;
    int frames = 0;
    int touching = 0;
    bool prepared = false;
};
