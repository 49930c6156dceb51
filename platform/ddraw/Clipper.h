// The window clipper of the stand-in: it only remembers the window whose client area bounds
// the blits into a primary surface.
#pragma once

#include "host/Object.h"
#include "platform/ddraw.h"

namespace platform::ddraw {

class Clipper final : public host::Object<Clipper, IDirectDrawClipper> {
public:
    static constexpr const char* interfaceName = "IDirectDrawClipper";
    static std::span<const Interface> interfaces();

    HRESULT GetHWnd(HWND* window) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;

private:
    ~Clipper() override = default;
    HWND clipWindow = nullptr;
};

}  // namespace platform::ddraw
