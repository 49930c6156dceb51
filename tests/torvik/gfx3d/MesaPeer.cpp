// The OSMesa peer: a context on a caller's 5-6-5 buffer, the camera set up the OpenGL way
// (eye space looks along -z, so the view mirrors z), and the fixed-function lighting of one
// light. Direct3D samples pixels at whole coordinates and OpenGL at half ones, so the projection
// moves the picture by half a pixel to sample the same points.
#include "MesaPeer.h"

#include <GL/osmesa.h>

#include <array>
#include <cmath>
#include <limits>

// Mesa keeps a few small blocks of its own to the end of the process; they are its, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace gfx3dtest {

std::vector<uint16_t> renderWithMesa(
    const SphereMesh& sphere, const MesaLight& light, unsigned background, int width, int height)
{
    // One context and buffer for the process: Mesa does not give back everything of a context
    // it destroys, and the sanitizer would count that against the test.
    static OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGB_565, 24, 0, 0, nullptr);
    static std::vector<uint16_t> buffer;
    if (!context)
        return {};
    buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (!OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, width, height))
        return {};
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glShadeModel(GL_SMOOTH);
    glClearColor(((background >> 16) & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f,
        (background & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Near 1, far 150000, 1 across and 0.75 down at the near plane: the camera's 4:3 projection.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(1.0f / width, -1.0f / height, 0.0f);
    glFrustum(-0.5, 0.5, -0.375, 0.375, 1.0, 150000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1, 1, -1);
    glTranslatef(0, 0, 4);

    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_POSITION, light.position);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, light.spotDirection);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, light.spotCutoff);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
    bool attenuated = light.linearAttenuation != 0;
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, attenuated ? 0.0f : 1.0f);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, light.linearAttenuation);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0);
    glMaterialfv(GL_FRONT, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(D3DVERTEX), &sphere.vertices[0].x);
    glNormalPointer(GL_FLOAT, sizeof(D3DVERTEX), &sphere.vertices[0].nx);
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(sphere.indices.size()), GL_UNSIGNED_SHORT, sphere.indices.data());
    glFinish();
    return buffer;
}

double psnr565(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    auto channels = [](uint16_t p) {
        int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        return std::array<int, 3>{(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
    };
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = channels(a[i]), y = channels(b[i]);
        for (int c = 0; c < 3; ++c)
            squares += double(x[c] - y[c]) * (x[c] - y[c]);
    }
    double mse = squares / (3.0 * a.size());
    return mse == 0 ? std::numeric_limits<double>::infinity() : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace gfx3dtest
