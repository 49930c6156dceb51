// The peer: Mesa's GL (OSMesa on llvmpipe) rendering a scene with the fixed-function state that
// matches the device's. The two APIs differ in conventions, each mapped here: GL's pixel centres
// sit at half coordinates (the projection moves the picture by half a pixel), its depth range is
// −1 … 1 (the projection rescales z), its rows go up (the picture is turned over on reading), its
// lights live in eye space (they are given under the view matrix), front faces are chosen by the
// winding on a y-up screen, vertex fog comes in as a fog coordinate per vertex (the view-space
// depth the device uses), colour keys are an alpha test on a texture whose key texels have alpha
// 0, and the result is cut to 5-6-5 as the device's target holds it.
#include "Scenes.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cmath>

namespace {

void loadRowMajor(GLenum mode, const D3DMATRIX& m)
{
    glMatrixMode(mode);
    // A row-vector matrix stored by rows is, read by columns, its column-vector transpose.
    glLoadMatrixf(&m._11);
}

D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX out{};
    const float* pa = &a._11;
    const float* pb = &b._11;
    float* po = &out._11;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(pa[r * 4 + k]) * pb[k * 4 + c];
            po[r * 4 + c] = static_cast<float>(sum);
        }
    return out;
}

void setLight(GLenum id, const D3DLIGHT2& l, const D3DMATRIX& world)
{
    glEnable(id);
    const GLfloat black[4] = {0, 0, 0, 1};
    const GLfloat colour[4] = {l.dcvColor.r, l.dcvColor.g, l.dcvColor.b, 1};
    glLightfv(id, GL_AMBIENT, black);
    glLightfv(id, GL_DIFFUSE, colour);
    glLightfv(id, GL_SPECULAR, colour);
    GLfloat position[4] = {l.dvPosition.x, l.dvPosition.y, l.dvPosition.z, 1};
    if (l.dltType == D3DLIGHT_DIRECTIONAL) {
        position[0] = -l.dvDirection.x;
        position[1] = -l.dvDirection.y;
        position[2] = -l.dvDirection.z;
        position[3] = 0;
    } else if (l.dltType == D3DLIGHT_PARALLELPOINT) {
        // From the light's position towards the object's origin, the same for every vertex.
        position[0] -= world._41;
        position[1] -= world._42;
        position[2] -= world._43;
        position[3] = 0;
    }
    glLightfv(id, GL_POSITION, position);
    glLightf(id, GL_CONSTANT_ATTENUATION, position[3] ? l.dvAttenuation0 : 1);
    glLightf(id, GL_LINEAR_ATTENUATION, position[3] ? l.dvAttenuation1 : 0);
    glLightf(id, GL_QUADRATIC_ATTENUATION, position[3] ? l.dvAttenuation2 : 0);
    if (l.dltType == D3DLIGHT_SPOT) {
        const GLfloat direction[3] = {l.dvDirection.x, l.dvDirection.y, l.dvDirection.z};
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        // The device's cone with no falloff is full inside half the outer angle, dark outside.
        glLightf(id, GL_SPOT_CUTOFF, l.dvPhi / 2 * 180.0f / 3.14159265f);
        glLightf(id, GL_SPOT_EXPONENT, 0);
    } else {
        glLightf(id, GL_SPOT_CUTOFF, 180);
    }
}

void upload(const Scene& s)
{
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    int w = s.textureWidth, h = s.textureHeight;
    for (size_t level = 0; level < s.levels.size(); ++level) {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int i = 0; i < w * h; ++i) {
            uint16_t p = s.levels[level][i];
            uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            rgba[4 * i] = static_cast<uint8_t>((r << 3) | (r >> 2));
            rgba[4 * i + 1] = static_cast<uint8_t>((g << 2) | (g >> 4));
            rgba[4 * i + 2] = static_cast<uint8_t>((b << 3) | (b >> 2));
            rgba[4 * i + 3] = s.colourKey && p == s.key ? 0 : 255;
        }
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
            rgba.data());
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    bool mipmapped = s.levels.size() > 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(s.levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (s.colourKey) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
    }
}

}  // namespace

std::vector<uint32_t> renderWithMesa(const Scene& s)
{
    const int w = s.width, h = s.height;
    std::vector<uint8_t> buffer(static_cast<size_t>(w) * h * 4);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, w, h)) {
        if (context)
            OSMesaDestroyContext(context);
        return {};
    }
    glViewport(0, 0, w, h);
    glClearColor(((s.clearColour >> 16) & 0xFF) / 255.0f, ((s.clearColour >> 8) & 0xFF) / 255.0f,
        (s.clearColour & 0xFF) / 255.0f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    if (s.cull) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
    }
    if (!s.levels.empty())
        upload(s);

    if (!s.screenVertices.empty()) {
        // Screen coordinates with pixel centres on whole numbers, rows down, depth 0 … 1.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-0.5, w - 0.5, h - 0.5, -0.5, 0, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBegin(GL_TRIANGLES);
        for (WORD i : s.indices) {
            const D3DTLVERTEX& v = s.screenVertices[i];
            glColor4ub((v.color >> 16) & 0xFF, (v.color >> 8) & 0xFF, v.color & 0xFF, 255);
            glTexCoord2f(v.tu, v.tv);
            glVertex3f(v.sx, v.sy, v.sz);
        }
        glEnd();
    } else {
        D3DMATRIX toGl = identityMatrix();
        toGl._33 = 2;
        toGl._43 = -1;
        toGl._41 = 1.0f / w;
        toGl._42 = -1.0f / h;
        loadRowMajor(GL_PROJECTION, multiply(s.projection, toGl));
        loadRowMajor(GL_MODELVIEW, s.view);
        glEnable(GL_LIGHTING);
        glEnable(GL_NORMALIZE);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        const GLfloat ambient[4] = {((s.ambient >> 16) & 0xFF) / 255.0f, ((s.ambient >> 8) & 0xFF) / 255.0f,
            (s.ambient & 0xFF) / 255.0f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        for (size_t i = 0; i < s.lights.size(); ++i)
            setLight(GL_LIGHT0 + static_cast<GLenum>(i), s.lights[i], s.world);
        const D3DMATERIAL& m = s.material;
        const GLfloat none[4] = {0, 0, 0, 1};
        const GLfloat diffuse[4] = {m.diffuse.r, m.diffuse.g, m.diffuse.b, 1};
        const GLfloat ambientColour[4] = {m.ambient.r, m.ambient.g, m.ambient.b, 1};
        const GLfloat specular[4] = {m.specular.r, m.specular.g, m.specular.b, 1};
        const GLfloat emissive[4] = {m.emissive.r, m.emissive.g, m.emissive.b, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambientColour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s.specular ? specular : none);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.power);
        if (s.fog) {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, s.fogStart);
            glFogf(GL_FOG_END, s.fogEnd);
            const GLfloat fog[4] = {((s.fogColour >> 16) & 0xFF) / 255.0f,
                ((s.fogColour >> 8) & 0xFF) / 255.0f, (s.fogColour & 0xFF) / 255.0f, 1};
            glFogfv(GL_FOG_COLOR, fog);
            glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
        }
        loadRowMajor(GL_MODELVIEW, multiply(s.world, s.view));
        D3DMATRIX worldView = multiply(s.world, s.view);
        glBegin(GL_TRIANGLES);
        for (WORD i : s.indices) {
            const D3DVERTEX& v = s.vertices[i];
            glNormal3f(v.nx, v.ny, v.nz);
            glTexCoord2f(v.tu, v.tv);
            glFogCoordf(v.x * worldView._13 + v.y * worldView._23 + v.z * worldView._33 + worldView._43);
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
    }
    glFinish();

    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &buffer[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            // Cut to 5-6-5 and widened again, as the device's target keeps colours.
            uint32_t r = p[0] >> 3, g = p[1] >> 2, b = p[2] >> 3;
            out[static_cast<size_t>(y) * w + x]
                = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
        }
    OSMesaDestroyContext(context);
    return out;
}
