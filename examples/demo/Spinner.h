// The demo's 3D object: a lit torus that spins over the 2D scene, drawn by the console's 3D
// screen with a camera, a directional light and a coloured point light, and textured with the
// demo's picture from the archive (untextured when no texture can be made).
#pragma once

#include "platform/d3d.h"
#include "torvik/torvik.h"

#include <string>
#include <vector>

class Spinner {
public:
    // Attaches the 3D screen and makes the camera, lights, material and the torus's vertices;
    // ready() tells whether that worked. `picture` (may be null) is the texture to try.
    Spinner(Console* console, Drawable* picture);
    ~Spinner();

    Spinner(const Spinner&) = delete;
    Spinner& operator=(const Spinner&) = delete;

    bool ready() const { return prepared; }
    bool textured() const { return texture != nullptr; }
    // Draws frame number `frame` over what the back buffer holds; 0 or the failing result.
    int draw(int frame);
    // One line on what the object is, for the summary.
    std::string describe() const;

private:
    // The torus's material, made by the Direct3D object of the 3D screen's device.
    bool makeMaterial();
    void makeTorus();
    void tryTexture(HWND window, Drawable* picture);

    Screen3D* screen3D = nullptr;
    Camera* camera = nullptr;
    Light* keyLight = nullptr;
    Light* warmLight = nullptr;
    IDirectDraw4* ownDirectDraw = nullptr;
    IDirect3D3* direct3D = nullptr;
    IDirect3DMaterial3* material = nullptr;
    D3DMATERIALHANDLE materialHandle = 0;
    IDirectDrawSurface4* textureSurface = nullptr;
    IDirect3DTexture2* texture = nullptr;
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;
    bool prepared = false;
};
