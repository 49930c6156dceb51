// The window clipper.
#include "ddraw/Clipper.h"

#include "host/Fault.h"
#include "platform/host.h"

namespace platform::ddraw {

// Stores a window handle and gives it back on request.
std::span<const Clipper::Interface> Clipper::interfaces()
{
    static const Interface table[] = {answer<IDirectDrawClipper>(IID_IDirectDrawClipper)};
    return table;
}

HRESULT Clipper::GetHWnd(HWND* window)
{
    if (!window)
        return DDERR_INVALIDPARAMS;
    *window = clipWindow;
    return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND window)
{
    if (HRESULT injected = fault::take("IDirectDrawClipper::SetHWnd"))
        return injected;
    // Null is accepted and clears the window. Another handle is checked with IsWindow at this
    // moment only, so the window may be gone by the time GetHWnd returns it.
    if (flags != 0 || (window && !IsWindow(window)))
        return DDERR_INVALIDPARAMS;
    clipWindow = window;
    return DD_OK;
}

}  // namespace platform::ddraw
