// The DirectDraw object of one display driver: cooperative level, display modes, capabilities,
// video-memory accounting and the factory of surfaces and clippers. One object answers the
// DirectDraw 1, 2 and 4 interfaces with one reference count; when it goes, the surfaces it made
// go with it (as the platform releases them), though their objects stay answerable.
#pragma once

#include "backend/Display.h"
#include "ddraw/PixelFormat.h"
#include "host/Object.h"
#include "platform/ddraw.h"

namespace platform::ddraw {

class Surface;

class DirectDraw final : public host::Object<DirectDraw, IDirectDraw, IDirectDraw2, IDirectDraw4> {
public:
    DirectDraw(int driverIndex, const DisplayDriver& driver);

    static constexpr const char* interfaceName = "IDirectDraw4";
    static std::span<const Interface> interfaces();
    // The other stand-ins' interfaces on a DirectDraw object (Extensions.h).
    HRESULT queryOther(REFIID riid, void** object);

    HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;

    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface4** surface, IUnknown* outer) override;
    HRESULT EnumDisplayModes(
        DWORD flags, LPDDSURFACEDESC2 templ, LPVOID context, LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT FlipToGDISurface() override;
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetDisplayMode(
        DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, DWORD* total, DWORD* free) override;
    HRESULT RestoreAllSurfaces() override;

    // ---- Inside the stand-in ----
    const DisplayDriver& driver() const { return displayDriver; }
    int driverIndex() const { return indexOfDriver; }
    HWND window() const { return focusWindow; }
    bool exclusive() const { return exclusiveMode; }
    // The size and layout of what the display shows now: the mode that was set, else the desktop.
    void displayFormat(int& width, int& height, Layout& layout) const;
    void primaryGone(Surface* primary);
    void setPrimary(Surface* primary) { primarySurface = primary; }
    Surface* primary() const { return primarySurface; }

private:
    ~DirectDraw() override;
    HRESULT createFromDesc(const DDSURFACEDESC2& desc, Surface*& made);

    int indexOfDriver;
    DisplayDriver displayDriver;
    HWND focusWindow = nullptr;
    DWORD cooperativeLevel = 0;
    bool exclusiveMode = false;
    bool modeSet = false;
    DisplayMode mode;
    Surface* primarySurface = nullptr;
};

// The layout of a display depth: 16 bits as the driver's modes (5-6-5 or 5-5-5), else 8-8-8.
Layout layoutForDepth(int bitsPerPixel, bool modes555);

}  // namespace platform::ddraw
