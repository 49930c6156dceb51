// The window clipper of the stand-in: it only remembers the window whose client area bounds
// the blits into a primary surface.
#pragma once

#include "platform/ddraw.h"

namespace platform::ddraw {

class Clipper final : public IDirectDrawClipper {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetHWnd(HWND* window) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;

private:
    ~Clipper() override = default;
    ULONG refs_ = 1;
    HWND window_ = nullptr;
};

}  // namespace platform::ddraw
