// The software 3D device beside Mesa's llvmpipe (OSMesa, RGB565 colour and a 16-bit depth
// buffer) on 640 × 480, at the same thread counts, in one run: a textured, depth-tested
// full-screen fill (256 × 256 16-bit texture, point sampling; a clear and four quads a frame)
// and a Gouraud-lit sphere of 9 800 triangles with one directional light and back-face
// culling. llvmpipe takes its thread count once per process (LP_NUM_THREADS), so each of its
// measurements runs in a child process of this benchmark. Each side is measured three times in
// turn and its best is kept. Goal: at least 1.0 × llvmpipe.
#include "platform/d3d.h"
#include "platform/testing.h"
#include "platform/testing/D3D.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int width = 640, height = 480;
// Used by both renderers and by the pixel count in main, so a change here keeps the rates
// comparable.
constexpr int quadsPerFrame = 4;
constexpr double goal = 1.0;

struct Mesh {
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;
};

// 50 stacks × 100 slices: 9 800 triangles, clockwise on the screen from outside.
Mesh sphere()
{
    Mesh m;
    const int stacks = 50, slices = 100;
    const float pi = 3.14159265f;
    // Both loops include their end value, giving 51 rows of 101 vertices. The last vertex of a row
    // repeats the position of the first, so the index pattern needs no wrap-around.
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            float theta = pi * i / stacks, phi = 2 * pi * j / slices;
            float x = std::sin(theta) * std::cos(phi), y = std::cos(theta),
                  z = std::sin(theta) * std::sin(phi);
            D3DVERTEX v{};
            // On a unit sphere around the origin the normal equals the position.
            v.x = v.nx = x;
            v.y = v.ny = y;
            v.z = v.nz = z;
            m.vertices.push_back(v);
        }
    // The highest index is 50 * 101 + 100 = 5150, well inside a WORD; a much finer sphere would
    // overflow it.
    auto at = [&](int i, int j) { return static_cast<WORD>(i * (slices + 1) + j); };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            // At a pole a whole row falls on one point, so one triangle of each cell there has no
            // area and is left out. That leaves 49 * 100 * 2 = 9800.
            if (i > 0)
                m.indices.insert(m.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            if (i < stacks - 1)
                m.indices.insert(m.indices.end(), {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        }
    return m;
}

std::vector<uint16_t> texels()
{
    std::vector<uint16_t> t(256 * 256);
    // Packs 5 bits of red, 6 of green and 5 of blue, the layout both sides are told to expect. For
    // x = 3, y = 1: red 2, green 4, blue 1, giving 0x1081.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            t[y * 256 + x] = static_cast<uint16_t>(((x ^ y) & 31) << 11 | ((x + y) & 63) << 5 | (y & 31));
    return t;
}

D3DMATRIX projection()
{
    // Far over (far - near) for a near plane at 1 and a far plane at 150000. With _34 = 1 copying
    // z into w, depth is (z * q - q) / z: 0 at z = 1 and 1 at z = 150000.
    const float q = 150000.0f / (150000.0f - 1.0f);
    D3DMATRIX m{};
    m._11 = 2;
    // 2 * 640 / 480, so that the sphere stays round on the 4:3 target.
    m._22 = 8.0f / 3.0f;
    m._33 = q;
    m._34 = 1;
    m._43 = -q;
    return m;
}

template <class Frame> double secondsPerFrame(Frame frame)
{
    frame();  // warm: scratch memory and caches
    int frames = 0;
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    // Runs until both limits are passed: a 10 ms frame is averaged over about 40 frames, while a
    // 200 ms frame still gets five and takes a second.
    do {
        frame();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.4 || frames < 5);
    return elapsed / frames;
}

// ---- Ours ------------------------------------------------------------------------------------

struct Device {
    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirectDrawSurface4 *target = nullptr, *depth = nullptr, *tex = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    IDirect3DTexture2* texture = nullptr;
    IDirect3DMaterial3* material = nullptr;
    IDirect3DLight* light = nullptr;

    IDirectDrawSurface4* surface(DWORD caps, int w, int h, const DDPIXELFORMAT* format)
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        // The pixel format counts only when its flag is set, so flag and field are filled in
        // together.
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddsCaps.dwCaps = caps;
        if (format)
            d.ddpfPixelFormat = *format;
        IDirectDrawSurface4* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    }

    Device()
    {
        platform::testing::useVirtualMachine();
        IDirectDraw* first = nullptr;
        DirectDrawCreate(nullptr, &first, nullptr);
        // QueryInterface takes a reference of its own, which is why the first interface can be
        // released right after.
        first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd));
        first->Release();
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d));
        // RGB565, matching texels() and the colour buffer of the llvmpipe side. It serves both the
        // render target and the texture.
        DDPIXELFORMAT rgb{};
        rgb.dwSize = sizeof rgb;
        rgb.dwFlags = DDPF_RGB;
        rgb.dwRGBBitCount = 16;
        rgb.dwRBitMask = 0xF800;
        rgb.dwGBitMask = 0x07E0;
        rgb.dwBBitMask = 0x001F;
        DDPIXELFORMAT z{};
        z.dwSize = sizeof z;
        z.dwFlags = DDPF_ZBUFFER;
        z.dwZBufferBitDepth = 16;
        z.dwZBitMask = 0xFFFF;
        target
            = surface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE, width, height, &rgb);
        depth = surface(DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, width, height, &z);
        // The depth buffer has to be attached before CreateDevice, because the device takes its
        // depth buffer from the target it is created on.
        target->AddAttachedSurface(depth);
        d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device, nullptr);
        d3d->CreateViewport(&viewport, nullptr);
        // A viewport must belong to the device before it can be given its parameters or be made
        // current.
        device->AddViewport(viewport);
        D3DVIEWPORT2 v{};
        v.dwSize = sizeof v;
        v.dwWidth = width;
        v.dwHeight = height;
        // Clip volume of -1 to 1 in x and y and 0 to 1 in z, the range projection() produces, so
        // the viewport adds no scaling of its own.
        v.dvClipX = -1;
        v.dvClipY = 1;
        v.dvClipWidth = 2;
        v.dvClipHeight = 2;
        v.dvMaxZ = 1;
        viewport->SetViewport2(&v);
        device->SetCurrentViewport(viewport);

        tex = surface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 256, 256, &rgb);
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        std::vector<uint16_t> t = texels();
        // Copied row by row because the surface's pitch may be larger than the 512 bytes (256
        // texels of 2 bytes) of a row.
        for (int y = 0; y < 256; ++y)
            std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, &t[y * 256], 512);
        tex->Unlock(nullptr);
        tex->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture));

        d3d->CreateMaterial(&material, nullptr);
        D3DMATERIAL m{};
        m.dwSize = sizeof m;
        // Diffuse and ambient must stay equal to the material in mesaSphere(), or the two sides
        // light different scenes.
        m.diffuse = {{0.8f}, {0.6f}, {0.4f}, {1}};
        m.ambient = {{0.3f}, {0.3f}, {0.3f}, {1}};
        material->SetMaterial(&m);
        d3d->CreateLight(&light, nullptr);
        D3DLIGHT2 l{};
        l.dwSize = sizeof l;
        l.dltType = D3DLIGHT_DIRECTIONAL;
        l.dcvColor = {{1}, {1}, {1}, {1}};
        // The direction the light travels in. OpenGL wants the direction towards the light, so
        // mesaSphere() has the same numbers negated.
        l.dvDirection = {{1}, {-1}, {1}};
        l.dwFlags = D3DLIGHT_ACTIVE;
        light->SetLight(&l);
        viewport->AddLight(light);
    }

    void clear()
    {
        // Value-initialised, so x1 and y1 are 0 and the rectangle covers the whole target. Depth
        // is cleared to 1, the farthest value, so that a frame does not depend on the one before.
        D3DRECT all{};
        all.x2 = width;
        all.y2 = height;
        viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x102030, 1.0f, 0);
    }

    double fill()
    {
        // litSphere() unbinds the texture and changes culling, and main alternates the two, so
        // each sets the state it relies on before timing starts.
        device->SetTexture(0, texture);
        // Takes the texture colour alone, without the vertex colour, as GL_REPLACE does in
        // mesaFill().
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        std::vector<D3DTLVERTEX> quads;
        for (int q = 0; q < quadsPerFrame; ++q) {
            // Depths 0.9, 0.7, 0.5 and 0.3: the quads come back to front, so each one passes the
            // depth test everywhere and all four layers are really drawn, 640 * 480 * 4 = 1 228
            // 800 pixels a frame.
            float z = 0.9f - 0.2f * q;
            auto corner = [&](float x, float y, float u, float v) {
                D3DTLVERTEX t{};
                t.sx = x;
                t.sy = y;
                t.sz = z;
                t.rhw = 1;
                t.color = 0xFFFFFFFF;
                // Shifts each layer by 25.6 texels, so the layers do not sample the same texels at
                // the same pixel.
                t.tu = u + 0.1f * q;
                t.tv = v;
                return t;
            };
            // Direct3D of this generation puts pixel centres at whole coordinates, so the quad
            // starts at -0.5 to cover pixels 0 to 639 exactly. The texture repeats 2.5 × 1.875
            // times: 2.5 * 256 = 640 and 1.875 * 256 = 480, one texel to a pixel.
            quads.insert(quads.end(),
                {corner(-0.5f, -0.5f, 0, 0), corner(width - 0.5f, -0.5f, 2.5f, 0),
                    corner(width - 0.5f, height - 0.5f, 2.5f, 1.875f),
                    corner(-0.5f, height - 0.5f, 0, 1.875f)});
        }
        WORD indices[] = {0, 1, 2, 0, 2, 3};
        return secondsPerFrame([&] {
            clear();
            device->BeginScene();
            for (int q = 0; q < quadsPerFrame; ++q)
                device->DrawIndexedPrimitive(
                    D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, &quads[4 * q], 4, indices, 6, 0);
            device->EndScene();
        });
    }

    double litSphere(Mesh& m)
    {
        // Removes the texture that fill() leaves bound.
        device->SetTexture(0, nullptr);
        // Drops counter-clockwise triangles; the mesh is clockwise seen from outside, so what goes
        // is the far side of the sphere.
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        D3DMATERIALHANDLE handle = 0;
        material->GetHandle(device, &handle);
        device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle);
        // 0x20 is 32 of 255, about 0.125, the ambient level mesaSphere() uses.
        device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x202020);
        // Vectors are rows here, so the 3 in the last row moves the sphere 3 along z. It then
        // spans depths 2 to 4, beyond the near plane at 1.
        D3DMATRIX world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1};
        D3DMATRIX view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        D3DMATRIX proj = projection();
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
        return secondsPerFrame([&] {
            clear();
            device->BeginScene();
            // D3DFVF_VERTEX has positions and normals but no screen coordinates or colours, so
            // transforming and lighting are part of the measured frame, unlike the ready-made
            // D3DTLVERTEX quads in fill().
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, m.vertices.data(),
                static_cast<DWORD>(m.vertices.size()), m.indices.data(), static_cast<DWORD>(m.indices.size()),
                0);
            device->EndScene();
        });
    }
};

// ---- llvmpipe (in a child process) -------------------------------------------------------------

double mesaFill()
{
    std::vector<uint16_t> t = texels();
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, t.data());
    // Needed for more than matching the point sampling: the default minification filter wants
    // mipmaps, and with only level 0 loaded the texture would be incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top and bottom are swapped to put the origin at the upper left, as in Direct3D. Near 0 and
    // far -1 make clip depth 2z - 1, which the depth range turns back into z: a quad at 0.9 gets
    // depth 0.9 on both sides.
    glOrtho(0, width, height, 0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return secondsPerFrame([&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_QUADS);
        for (int q = 0; q < quadsPerFrame; ++q) {
            float z = 0.9f - 0.2f * q, du = 0.1f * q;
            glTexCoord2f(du, 0);
            // No half-pixel shift here, since OpenGL's pixel centres already lie at .5; 0 to 640
            // covers the same pixels as -0.5 to 639.5 in fill().
            glVertex3f(0, 0, z);
            glTexCoord2f(2.5f + du, 0);
            glVertex3f(width, 0, z);
            glTexCoord2f(2.5f + du, 1.875f);
            glVertex3f(width, height, z);
            glTexCoord2f(du, 1.875f);
            glVertex3f(0, height, z);
        }
        glEnd();
        // Waits until the frame is drawn. Without it the clock could stop while work is still
        // queued.
        glFinish();
    });
}

double mesaSphere()
{
    Mesh m = sphere();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // OpenGL takes counter-clockwise as the front by default; the shared mesh is clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    D3DMATRIX p = projection();
    // Changes the depth range from Direct3D's 0 to w into OpenGL's -w to w by replacing z with 2z
    // - w. At the near plane z = 1 this gives (2q - 1) - 2q = -1. Only these two elements change,
    // as the others in both columns are zero.
    p._33 = 2 * p._33 - p._34;
    p._43 = 2 * p._43 - p._44;
    glMatrixMode(GL_PROJECTION);
    // No transpose is needed: rows stored one after another for row vectors have the same memory
    // layout as OpenGL's columns for column vectors.
    glLoadMatrixf(&p._11);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    const GLfloat direction[4] = {-1, 1, -1, 0}, white[4] = {1, 1, 1, 1},
                  ambient[4] = {0.125f, 0.125f, 0.125f, 1};
    // The fourth component, 0, makes this a directional light. OpenGL transforms the value by the
    // modelview matrix current at this call, which is still the identity.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const GLfloat diffuse[4] = {0.8f, 0.6f, 0.4f, 1}, matAmbient[4] = {0.3f, 0.3f, 0.3f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, matAmbient);
    glTranslatef(0, 0, 3);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // OpenGL keeps only the pointers and reads the vertices at each draw, so `m` has to live until
    // the timing ends. The stride steps over the normal and texture coordinates.
    glVertexPointer(3, GL_FLOAT, sizeof(D3DVERTEX), &m.vertices[0].x);
    glNormalPointer(GL_FLOAT, sizeof(D3DVERTEX), &m.vertices[0].nx);
    return secondsPerFrame([&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(m.indices.size()), GL_UNSIGNED_SHORT, m.indices.data());
        glFinish();
    });
}

// Body of the child process. Its standard output must carry nothing but the one number, which
// peerSeconds() parses; on failure it prints nothing. A scene name other than "fill" selects the
// sphere.
int runPeer(const char* scene)
{
    // Mesa draws straight into this vector, so it must outlive the context.
    std::vector<uint16_t> colour(static_cast<size_t>(width) * height);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    if (!context || !OSMesaMakeCurrent(context, colour.data(), GL_UNSIGNED_SHORT_5_6_5, width, height))
        return 1;
    glViewport(0, 0, width, height);
    double seconds = std::strcmp(scene, "fill") == 0 ? mesaFill() : mesaSphere();
    std::printf("%.9f\n", seconds);
    OSMesaDestroyContext(context);
    return 0;
}

// Seconds per frame of llvmpipe with `threads` threads, from a child process.
double peerSeconds(const char* scene, int threads)
{
    // readlink does not terminate the string; the zeroed buffer and the byte held back do.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 0;
    // Setting the variable in the command affects the child alone. For four threads it reads
    // LP_NUM_THREADS=4 '/path/to/bench' --peer fill; the quotes allow spaces in the path.
    std::string command = "LP_NUM_THREADS=" + std::to_string(threads) + " '" + self + "' --peer " + scene;
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return 0;
    double seconds = 0;
    // Zero stands for "no measurement" and reaches report() as such.
    if (std::fscanf(child, "%lf", &seconds) != 1)
        seconds = 0;
    pclose(child);
    return seconds;
}

void report(const char* what, const char* unit, double perFrame, int threads, double ours, double peer)
{
    // Work per frame over seconds per frame, in millions: 1 228 800 pixels in 0.002 s print as
    // 614.4 Mpixel/s.
    std::printf("%-28s %3d threads  ours %8.1f %s", what, threads, perFrame / ours / 1e6, unit);
    // Zero with --ours, and also when a child run gave no time, since the minimum taken in main
    // keeps a 0 once it appears. Only our own rate is printed then.
    if (peer <= 0) {
        std::printf("\n");
        return;
    }
    // Both are times, so the peer's goes on top: 0.004 s against our 0.002 s is 2.0, twice as
    // fast.
    double ratio = peer / ours;
    std::printf("  llvmpipe %8.1f %s  ratio %5.2f x  goal %.1f x  %s\n", perFrame / peer / 1e6, unit, ratio,
        goal, ratio >= goal ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv)
{
    // Checked before a Device is built, so the child does no work of our renderer.
    if (argc == 3 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(argv[2]);
    // --ours N: our side alone on N threads (for profiling).
    bool oursOnly = argc == 3 && std::strcmp(argv[1], "--ours") == 0;
    // hardware_concurrency may return 0 when the count is unknown.
    int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // One thread, then 4 if there are that many processors, then all of them if there are more: 2
    // processors give 1; 4 give 1, 4; 16 give 1, 4, 16.
    std::vector<int> counts{1};
    // atoi returns 0 for text that is not a number, which becomes one thread here.
    if (oursOnly)
        counts = {std::max(1, std::atoi(argv[2]))};
    else if (processors >= 4)
        counts.push_back(4);
    if (!oursOnly && processors > 4)
        counts.push_back(processors);
    Device ours;
    Mesh m = sphere();
    // Each side three times, taking turns, and the best of each: a shared machine's load then
    // weighs on both alike.
    constexpr int rounds = 3;
    for (int threads : counts) {
        platform::testing::setRenderThreads(threads);
        // 1e9 seconds is above any real frame time, so the first measurement replaces it. The
        // peer's values start at 0 for --ours and stay there, which makes report() leave the
        // comparison out.
        double fill = 1e9, fillPeer = oursOnly ? 0 : 1e9, lit = 1e9, litPeer = oursOnly ? 0 : 1e9;
        for (int round = 0; round < rounds; ++round) {
            fill = std::min(fill, ours.fill());
            if (!oursOnly)
                fillPeer = std::min(fillPeer, peerSeconds("fill", threads));
            lit = std::min(lit, ours.litSphere(m));
            if (!oursOnly)
                litPeer = std::min(litPeer, peerSeconds("sphere", threads));
        }
        report("textured depth-tested fill", "Mpixel/s", double(width) * height * quadsPerFrame, threads,
            fill, fillPeer);
        // Three indices a triangle, 29 400 / 3 = 9800. Culled triangles count too, on both sides
        // alike.
        report("lit sphere, 9800 triangles", "Mtri/s", static_cast<double>(m.indices.size() / 3), threads,
            lit, litPeer);
    }
    return 0;
}
