// The Direct3D 6 immediate-mode stand-in: the Direct3D object of a DirectDraw object, the
// software (RGB) device rendering into 16-bit surfaces with a 16-bit z-buffer, viewports with
// lights, materials, textures of texture surfaces and vertex buffers. Shapes, names and values
// follow the platform the library was written against; only the subset the library uses
// exists. Built on platform/ddraw.h; implemented in platform/d3d.
#pragma once

#include "platform/ddraw.h"

// ---- Basic types -----------------------------------------------------------------------------
using D3DVALUE = float;
using D3DCOLOR = DWORD;  // 0xAARRGGBB
using D3DMATERIALHANDLE = DWORD;
using D3DTEXTUREHANDLE = DWORD;
using LPWORD = WORD*;

// ---- Result codes ----------------------------------------------------------------------------
// Direct3D shares DirectDraw's facility. The numbers of the codes below are this stand-in's.
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALID_DEVICE = MAKE_DDHRESULT(705);
constexpr HRESULT D3DERR_INITFAILED = MAKE_DDHRESULT(706);
constexpr HRESULT D3DERR_TEXTURE_BADSIZE = MAKE_DDHRESULT(729);
constexpr HRESULT D3DERR_INVALIDCURRENTVIEWPORT = MAKE_DDHRESULT(736);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MAKE_DDHRESULT(737);
constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = MAKE_DDHRESULT(738);
constexpr HRESULT D3DERR_MATERIAL_CREATE_FAILED = MAKE_DDHRESULT(740);
constexpr HRESULT D3DERR_LIGHT_SET_FAILED = MAKE_DDHRESULT(751);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = MAKE_DDHRESULT(770);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MAKE_DDHRESULT(771);
constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = MAKE_DDHRESULT(778);
constexpr HRESULT D3DERR_NOCURRENTVIEWPORT = MAKE_DDHRESULT(779);
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = MAKE_DDHRESULT(2042);
constexpr HRESULT D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY = MAKE_DDHRESULT(2060);
constexpr HRESULT D3DERR_ZBUFF_NEEDS_VIDEOMEMORY = MAKE_DDHRESULT(2061);
constexpr HRESULT D3DERR_VERTEXBUFFEROPTIMIZED = MAKE_DDHRESULT(2062);
constexpr HRESULT D3DERR_VBUF_CREATE_FAILED = MAKE_DDHRESULT(2063);
constexpr HRESULT D3DERR_VERTEXBUFFERLOCKED = MAKE_DDHRESULT(2064);
constexpr HRESULT D3DERR_LIGHTHASVIEWPORT = MAKE_DDHRESULT(2065);
constexpr HRESULT D3DERR_LIGHTNOTINTHISVIEWPORT = MAKE_DDHRESULT(2066);
constexpr HRESULT D3DERR_VIEWPORTHASDEVICE = MAKE_DDHRESULT(2067);

constexpr HRESULT D3DENUMRET_CANCEL = DDENUMRET_CANCEL;
constexpr HRESULT D3DENUMRET_OK = DDENUMRET_OK;

// ---- Interface and device identifiers --------------------------------------------------------
PLATFORM_API extern const IID IID_IDirect3D3;
PLATFORM_API extern const IID IID_IDirect3DDevice3;
PLATFORM_API extern const IID IID_IDirect3DViewport3;
PLATFORM_API extern const IID IID_IDirect3DLight;
PLATFORM_API extern const IID IID_IDirect3DMaterial3;
PLATFORM_API extern const IID IID_IDirect3DTexture2;
PLATFORM_API extern const IID IID_IDirect3DVertexBuffer;
// Device types for CreateDevice, EnumZBufferFormats and EnumDevices.
PLATFORM_API extern const GUID IID_IDirect3DHALDevice;
PLATFORM_API extern const GUID IID_IDirect3DRGBDevice;

// ---- Records ---------------------------------------------------------------------------------
// Every field is 32 bits wide (two 16-bit words end the device description), so the native
// layout is the 32-bit platform's.

struct D3DVECTOR {
    union {
        D3DVALUE x;
        D3DVALUE dvX;
    };
    union {
        D3DVALUE y;
        D3DVALUE dvY;
    };
    union {
        D3DVALUE z;
        D3DVALUE dvZ;
    };
};
static_assert(sizeof(D3DVECTOR) == 12);

// Row-major; points are row vectors multiplied from the left (p' = p · M).
struct D3DMATRIX {
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};
static_assert(sizeof(D3DMATRIX) == 64);

struct D3DCOLORVALUE {
    union {
        D3DVALUE r;
        D3DVALUE dvR;
    };
    union {
        D3DVALUE g;
        D3DVALUE dvG;
    };
    union {
        D3DVALUE b;
        D3DVALUE dvB;
    };
    union {
        D3DVALUE a;
        D3DVALUE dvA;
    };
};
static_assert(sizeof(D3DCOLORVALUE) == 16);

// A rectangle of pixels: x2 and y2 exclusive.
struct D3DRECT {
    union {
        LONG x1;
        LONG lX1;
    };
    union {
        LONG y1;
        LONG lY1;
    };
    union {
        LONG x2;
        LONG lX2;
    };
    union {
        LONG y2;
        LONG lY2;
    };
};
static_assert(sizeof(D3DRECT) == 16);

// A viewport: 44 bytes. The pixel rectangle (dwX, dwY, dwWidth, dwHeight) receives the clip
// volume (dvClipX … dvClipX + dvClipWidth across, dvClipY down to dvClipY − dvClipHeight) of
// projected coordinates, and depths dvMinZ … dvMaxZ.
struct D3DVIEWPORT2 {
    DWORD dwSize;
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    D3DVALUE dvClipX;
    D3DVALUE dvClipY;
    D3DVALUE dvClipWidth;
    D3DVALUE dvClipHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};
static_assert(sizeof(D3DVIEWPORT2) == 44);

enum D3DLIGHTTYPE : DWORD {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
    D3DLIGHT_PARALLELPOINT = 4,
};

constexpr DWORD D3DLIGHT_ACTIVE = 0x00000001;
constexpr DWORD D3DLIGHT_NO_SPECULAR = 0x00000002;

// A light: 80 bytes. Attenuation is 1 / (dvAttenuation0 + dvAttenuation1·d + dvAttenuation2·d²);
// nothing beyond dvRange is lit; a spot light is full inside dvTheta and dark outside dvPhi
// (full cone angles in radians). A parallel-point light shines from the direction of its
// position. Only lights with D3DLIGHT_ACTIVE shine.
struct D3DLIGHT2 {
    DWORD dwSize;
    D3DLIGHTTYPE dltType;
    D3DCOLORVALUE dcvColor;
    D3DVECTOR dvPosition;
    D3DVECTOR dvDirection;
    D3DVALUE dvRange;
    D3DVALUE dvFalloff;
    D3DVALUE dvAttenuation0;
    D3DVALUE dvAttenuation1;
    D3DVALUE dvAttenuation2;
    D3DVALUE dvTheta;
    D3DVALUE dvPhi;
    DWORD dwFlags;
};
static_assert(sizeof(D3DLIGHT2) == 80);

// A material: 80 bytes. Colours are used as given (alpha is ignored by this device).
struct D3DMATERIAL {
    DWORD dwSize;
    union {
        D3DCOLORVALUE diffuse;
        D3DCOLORVALUE dcvDiffuse;
    };
    union {
        D3DCOLORVALUE ambient;
        D3DCOLORVALUE dcvAmbient;
    };
    union {
        D3DCOLORVALUE specular;
        D3DCOLORVALUE dcvSpecular;
    };
    union {
        D3DCOLORVALUE emissive;
        D3DCOLORVALUE dcvEmissive;
    };
    union {
        D3DVALUE power;
        D3DVALUE dvPower;
    };
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};
static_assert(sizeof(D3DMATERIAL) == 80);

// An untransformed vertex with a normal (D3DFVF_VERTEX): 32 bytes.
struct D3DVERTEX {
    union {
        D3DVALUE x;
        D3DVALUE dvX;
    };
    union {
        D3DVALUE y;
        D3DVALUE dvY;
    };
    union {
        D3DVALUE z;
        D3DVALUE dvZ;
    };
    union {
        D3DVALUE nx;
        D3DVALUE dvNX;
    };
    union {
        D3DVALUE ny;
        D3DVALUE dvNY;
    };
    union {
        D3DVALUE nz;
        D3DVALUE dvNZ;
    };
    union {
        D3DVALUE tu;
        D3DVALUE dvTU;
    };
    union {
        D3DVALUE tv;
        D3DVALUE dvTV;
    };
};
static_assert(sizeof(D3DVERTEX) == 32);

// A transformed and lit vertex (D3DFVF_TLVERTEX): 32 bytes. sx, sy are pixels (pixel centres
// at whole numbers), sz the depth 0 … 1, rhw the reciprocal of the view-space w (used for
// perspective-correct texturing and for fog); colour and specular are 0xAARRGGBB, the
// specular word's alpha being the fog factor (255 no fog).
struct D3DTLVERTEX {
    union {
        D3DVALUE sx;
        D3DVALUE dvSX;
    };
    union {
        D3DVALUE sy;
        D3DVALUE dvSY;
    };
    union {
        D3DVALUE sz;
        D3DVALUE dvSZ;
    };
    union {
        D3DVALUE rhw;
        D3DVALUE dvRHW;
    };
    union {
        D3DCOLOR color;
        D3DCOLOR dcColor;
    };
    union {
        D3DCOLOR specular;
        D3DCOLOR dcSpecular;
    };
    union {
        D3DVALUE tu;
        D3DVALUE dvTU;
    };
    union {
        D3DVALUE tv;
        D3DVALUE dvTV;
    };
};
static_assert(sizeof(D3DTLVERTEX) == 32);

// A vertex buffer's description: 16 bytes.
struct D3DVERTEXBUFFERDESC {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwFVF;
    DWORD dwNumVertices;
};
static_assert(sizeof(D3DVERTEXBUFFERDESC) == 16);

struct D3DTRANSFORMCAPS {
    DWORD dwSize;
    DWORD dwCaps;
};

struct D3DLIGHTINGCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;  // 0: any number
};

// What a device rasterises, for lines and for triangles: 56 bytes.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};
static_assert(sizeof(D3DPRIMCAPS) == 56);

// A device's description: 252 bytes.
struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;  // D3DDD_*: which fields are valid
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;  // DDBD_* bits of the render-target depths
    DWORD dwDeviceZBufferBitDepth;  // DDBD_* bits of the z-buffer depths
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMinStippleWidth, dwMaxStippleWidth;
    DWORD dwMinStippleHeight, dwMaxStippleHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft;
    D3DVALUE dvGuardBandTop;
    D3DVALUE dvGuardBandRight;
    D3DVALUE dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
};
static_assert(sizeof(D3DDEVICEDESC) == 252);
constexpr DWORD D3DDEVICEDESC_SIZE = 252;

using LPD3DVECTOR = D3DVECTOR*;
using LPD3DMATRIX = D3DMATRIX*;
using LPD3DRECT = D3DRECT*;
using LPD3DVIEWPORT2 = D3DVIEWPORT2*;
using LPD3DLIGHT2 = D3DLIGHT2*;
using LPD3DMATERIAL = D3DMATERIAL*;
using LPD3DDEVICEDESC = D3DDEVICEDESC*;
using LPD3DVERTEXBUFFERDESC = D3DVERTEXBUFFERDESC*;

// ---- Bit depths of the descriptions (DDBD_*) -------------------------------------------------
constexpr DWORD DDBD_8 = 0x00000800;
constexpr DWORD DDBD_16 = 0x00000400;
constexpr DWORD DDBD_24 = 0x00000200;
constexpr DWORD DDBD_32 = 0x00000100;

// ---- Device description flags and capabilities -----------------------------------------------
constexpr DWORD D3DDD_COLORMODEL = 0x00000001;
constexpr DWORD D3DDD_DEVCAPS = 0x00000002;
constexpr DWORD D3DDD_TRANSFORMCAPS = 0x00000004;
constexpr DWORD D3DDD_LIGHTINGCAPS = 0x00000008;
constexpr DWORD D3DDD_BCLIPPING = 0x00000010;
constexpr DWORD D3DDD_LINECAPS = 0x00000020;
constexpr DWORD D3DDD_TRICAPS = 0x00000040;
constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x00000080;
constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x00000100;
constexpr DWORD D3DDD_MAXBUFFERSIZE = 0x00000200;
constexpr DWORD D3DDD_MAXVERTEXCOUNT = 0x00000400;

constexpr DWORD D3DCOLOR_MONO = 1;
constexpr DWORD D3DCOLOR_RGB = 2;

constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x00000001;
constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x00000010;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x00000040;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x00000100;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x00000400;
constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2 = 0x00002000;

constexpr DWORD D3DTRANSFORMCAPS_CLIP = 0x00000001;

constexpr DWORD D3DLIGHTINGMODEL_RGB = 0x00000001;
constexpr DWORD D3DLIGHTCAPS_POINT = 0x00000001;
constexpr DWORD D3DLIGHTCAPS_SPOT = 0x00000002;
constexpr DWORD D3DLIGHTCAPS_DIRECTIONAL = 0x00000004;
constexpr DWORD D3DLIGHTCAPS_PARALLELPOINT = 0x00000008;

constexpr DWORD D3DPMISCCAPS_MASKZ = 0x00000002;
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x00000010;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x00000020;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x00000040;

constexpr DWORD D3DPRASTERCAPS_DITHER = 0x00000001;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x00000010;
constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
constexpr DWORD D3DPRASTERCAPS_FOGRANGE = 0x00010000;

constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x00000008;

constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x00000002;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x00000008;
constexpr DWORD D3DPSHADECAPS_SPECULARFLATRGB = 0x00000020;
constexpr DWORD D3DPSHADECAPS_SPECULARGOURAUDRGB = 0x00000200;
constexpr DWORD D3DPSHADECAPS_FOGFLAT = 0x00001000;
constexpr DWORD D3DPSHADECAPS_FOGGOURAUD = 0x00002000;

constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_TRANSPARENCY = 0x00000008;

constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x00000001;
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x00000002;
constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x00000004;
constexpr DWORD D3DPTFILTERCAPS_MIPLINEAR = 0x00000008;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x00000010;
constexpr DWORD D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x00000020;
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;

constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x00000001;
constexpr DWORD D3DPTBLENDCAPS_MODULATE = 0x00000002;

constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;

constexpr DWORD D3DTEXOPCAPS_SELECTARG1 = 0x00000002;
constexpr DWORD D3DTEXOPCAPS_SELECTARG2 = 0x00000004;
constexpr DWORD D3DTEXOPCAPS_MODULATE = 0x00000008;

constexpr DWORD D3DFVFCAPS_TEXCOORDCOUNTMASK = 0x0000FFFF;

// ---- Vertex formats (D3DFVF_*) ---------------------------------------------------------------
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;
// The two formats this device draws.
constexpr DWORD D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
constexpr DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4

// ---- Vertex buffers (D3DVBCAPS_*) and draw flags (D3DDP_*) -----------------------------------
constexpr DWORD D3DVBCAPS_DONOTCLIP = 0x00000001;
constexpr DWORD D3DVBCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD D3DVBCAPS_WRITEONLY = 0x00010000;
constexpr DWORD D3DVBCAPS_OPTIMIZED = 0x80000000;

constexpr DWORD D3DDP_WAIT = 0x00000001;
constexpr DWORD D3DDP_DONOTCLIP = 0x00000004;
constexpr DWORD D3DDP_DONOTUPDATEEXTENTS = 0x00000008;
constexpr DWORD D3DDP_DONOTLIGHT = 0x00000010;

// ---- Clear flags -----------------------------------------------------------------------------
constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;

// ---- Primitives, transforms, light states ----------------------------------------------------
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
};

enum D3DLIGHTSTATETYPE : DWORD {
    D3DLIGHTSTATE_MATERIAL = 1,  // a material handle (0: none, black)
    D3DLIGHTSTATE_AMBIENT = 2,  // 0x00RRGGBB
    D3DLIGHTSTATE_COLORMODEL = 3,
    D3DLIGHTSTATE_FOGMODE = 4,  // D3DFOGMODE
    D3DLIGHTSTATE_FOGSTART = 5,  // a float, its bits in the DWORD
    D3DLIGHTSTATE_FOGEND = 6,  // a float, its bits in the DWORD
    D3DLIGHTSTATE_FOGDENSITY = 7,
    D3DLIGHTSTATE_COLORVERTEX = 8,
};

enum D3DFOGMODE : DWORD {
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};

// ---- Render states ---------------------------------------------------------------------------
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,  // D3DZBUFFERTYPE
    D3DRENDERSTATE_SHADEMODE = 9,  // D3DSHADEMODE
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_CULLMODE = 22,  // D3DCULL
    D3DRENDERSTATE_ZFUNC = 23,  // D3DCMPFUNC
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_FOGCOLOR = 34,  // 0x00RRGGBB
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_RANGEFOGENABLE = 48,
};

enum D3DZBUFFERTYPE : DWORD {
    D3DZB_FALSE = 0,
    D3DZB_TRUE = 1,
};

enum D3DSHADEMODE : DWORD {
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
    D3DSHADE_PHONG = 3,
};

// Which winding is culled, seen on the screen (y down).
enum D3DCULL : DWORD {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// ---- Texture stage states --------------------------------------------------------------------
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,  // D3DTEXTUREOP
    D3DTSS_COLORARG1 = 2,  // D3DTA_*
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESS = 12,
    D3DTSS_MAGFILTER = 16,  // D3DTEXTUREMAGFILTER
    D3DTSS_MINFILTER = 17,  // D3DTEXTUREMINFILTER
    D3DTSS_MIPFILTER = 18,  // D3DTEXTUREMIPFILTER
};

enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
};

constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;

enum D3DTEXTUREMAGFILTER : DWORD {
    D3DTFG_POINT = 1,
    D3DTFG_LINEAR = 2,
};

enum D3DTEXTUREMINFILTER : DWORD {
    D3DTFN_POINT = 1,
    D3DTFN_LINEAR = 2,
};

enum D3DTEXTUREMIPFILTER : DWORD {
    D3DTFP_NONE = 1,
    D3DTFP_POINT = 2,
    D3DTFP_LINEAR = 3,
};

enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_CLAMP = 3,
};

// ---- Interfaces ------------------------------------------------------------------------------
// Methods keep the platform's relative order; the ones the library never calls are left out.
struct IDirect3D3;
struct IDirect3DDevice3;
struct IDirect3DViewport3;
struct IDirect3DTexture2;

// A light, shining on what a viewport renders once added to it.
struct IDirect3DLight : IUnknown {
    // Copies the description (dwSize 80); it takes effect at the next draw.
    virtual HRESULT SetLight(LPD3DLIGHT2 light) = 0;
    virtual HRESULT GetLight(LPD3DLIGHT2 light) = 0;
};

// A material: colours and power of the surfaces drawn while its handle is the device's
// D3DLIGHTSTATE_MATERIAL.
struct IDirect3DMaterial3 : IUnknown {
    // Copies the description (dwSize 80).
    virtual HRESULT SetMaterial(LPD3DMATERIAL material) = 0;
    // Fills the description (dwSize must be 80).
    virtual HRESULT GetMaterial(LPD3DMATERIAL material) = 0;
    // The material's handle on that device (never 0 for a live material).
    virtual HRESULT GetHandle(IDirect3DDevice3* device, D3DMATERIALHANDLE* handle) = 0;
};

// The Direct3D view of a texture surface (QueryInterface of an IDirectDrawSurface4 made with
// DDSCAPS_TEXTURE): the surface and its mipmap chain, sampled in the surface's 16-bit layout.
// Its colour key (DDCKEY_SRCBLT) marks transparent texels while colour keying is on.
struct IDirect3DTexture2 : IUnknown {
    // The texture's handle on that device (never 0 for a live texture).
    virtual HRESULT GetHandle(IDirect3DDevice3* device, D3DTEXTUREHANDLE* handle) = 0;
    // Copies the pixels and colour key of every level of source into this texture; both chains
    // must have the same sizes.
    virtual HRESULT Load(IDirect3DTexture2* source) = 0;
};

// Vertices in one of the device's formats, drawn with DrawIndexedPrimitiveVB.
struct IDirect3DVertexBuffer : IUnknown {
    // The buffer's memory until Unlock (D3DERR_VERTEXBUFFERLOCKED while locked;
    // D3DERR_VERTEXBUFFEROPTIMIZED once optimised); size may be null.
    virtual HRESULT Lock(DWORD flags, LPVOID* data, DWORD* size) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetVertexBufferDesc(LPD3DVERTEXBUFFERDESC desc) = 0;
    // Prepares the buffer for the device; it can no longer be locked.
    virtual HRESULT Optimize(IDirect3DDevice3* device, DWORD flags) = 0;
};

// A rectangle of the render target with its lights. x2 and y2 of D3DRECT are exclusive.
struct IDirect3DViewport3 : IUnknown {
    // Adds a light (a light belongs to one viewport at a time; D3DERR_LIGHTHASVIEWPORT).
    virtual HRESULT AddLight(IDirect3DLight* light) = 0;
    virtual HRESULT DeleteLight(IDirect3DLight* light) = 0;
    // Sets the rectangle and clip volume (dwSize 44); a zero-sized rectangle draws nothing.
    virtual HRESULT SetViewport2(LPD3DVIEWPORT2 viewport) = 0;
    virtual HRESULT GetViewport2(LPD3DVIEWPORT2 viewport) = 0;
    // Fills the rectangles, cut to the viewport and the target: the render target with colour
    // (0x00RRGGBB, D3DCLEAR_TARGET) and the z-buffer with z (0 … 1, D3DCLEAR_ZBUFFER). The
    // viewport must be added to a device (D3DERR_VIEWPORTHASNODEVICE).
    virtual HRESULT Clear2(
        DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD stencil)
        = 0;
};

// The rendering device on a 16-bit render-target surface with an attached 16-bit z-buffer.
// Draws happen between BeginScene and EndScene, into the current viewport.
struct IDirect3DDevice3 : IUnknown {
    // The hardware and the software descriptions (either may be null; dwSize 252).
    virtual HRESULT GetCaps(LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC software) = 0;
    virtual HRESULT AddViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT DeleteViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // The Direct3D object that made the device, with a reference for the caller: materials,
    // lights and viewports made there work on this device.
    virtual HRESULT GetDirect3D(IDirect3D3** direct3D) = 0;
    virtual HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) = 0;
    // The current viewport, with a reference for the caller.
    virtual HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) = 0;
    // Renders into another 16-bit surface from now on, with its attached z-buffer if any
    // (flags must be 0).
    virtual HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD flags) = 0;
    // The render target, with a reference for the caller.
    virtual HRESULT GetRenderTarget(IDirectDrawSurface4** target) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetLightState(D3DLIGHTSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) = 0;
    // Triangles of vertices in vertexFormat (D3DFVF_VERTEX: transformed, lit and clipped here;
    // D3DFVF_TLVERTEX: already on the screen), picked by indices. An index past the vertices
    // drops its triangle. Triangle lists, strips and fans.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices,
        DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags)
        = 0;
    // The same from a vertex buffer (not locked).
    virtual HRESULT DrawIndexedPrimitiveVB(
        D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, LPWORD indices, DWORD indexCount, DWORD flags)
        = 0;
    // The texture of a stage, with a reference for the caller (null: none).
    virtual HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) = 0;
    // Samples this texture on the stage (only stage 0 exists); null: no texture.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
};

// Called once per device: its GUID, description, name and its hardware and software
// descriptions; returns D3DENUMRET_OK to go on.
using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, LPSTR description, LPSTR name,
    LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC software, LPVOID context);
// Called once per z-buffer format of a device; returns D3DENUMRET_OK to go on.
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(LPDDPIXELFORMAT format, LPVOID context);

// The Direct3D object of a DirectDraw object (QueryInterface of an IDirectDraw4).
struct IDirect3D3 : IUnknown {
    // Lists the devices: the software (RGB) device always, the hardware (HAL) one when the
    // display driver has 3D hardware.
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    // outer must be null.
    virtual HRESULT CreateLight(IDirect3DLight** light, IUnknown* outer) = 0;
    virtual HRESULT CreateMaterial(IDirect3DMaterial3** material, IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(IDirect3DViewport3** viewport, IUnknown* outer) = 0;
    // The device of that type on a 16-bit render-target surface of this DirectDraw object.
    virtual HRESULT CreateDevice(
        REFCLSID type, IDirectDrawSurface4* target, IDirect3DDevice3** device, IUnknown* outer)
        = 0;
    // A vertex buffer of desc->dwNumVertices vertices in desc->dwFVF (D3DFVF_VERTEX or
    // D3DFVF_TLVERTEX); flags must be 0.
    virtual HRESULT CreateVertexBuffer(
        LPD3DVERTEXBUFFERDESC desc, IDirect3DVertexBuffer** buffer, DWORD flags, IUnknown* outer)
        = 0;
    // Calls back once per z-buffer pixel format the device type can use (DDPF_ZBUFFER).
    virtual HRESULT EnumZBufferFormats(REFCLSID type, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context)
        = 0;
    // Drops the device copies of managed textures (this device samples the surfaces
    // themselves, so nothing is lost).
    virtual HRESULT EvictManagedTextures() = 0;
};

using LPDIRECT3D3 = IDirect3D3*;
using LPDIRECT3DDEVICE3 = IDirect3DDevice3*;
using LPDIRECT3DVIEWPORT3 = IDirect3DViewport3*;
using LPDIRECT3DLIGHT = IDirect3DLight*;
using LPDIRECT3DMATERIAL3 = IDirect3DMaterial3*;
using LPDIRECT3DTEXTURE2 = IDirect3DTexture2*;
using LPDIRECT3DVERTEXBUFFER = IDirect3DVertexBuffer*;
