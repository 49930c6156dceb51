// The window clipper.
#include "ddraw/Clipper.h"

#include "host/Fault.h"
#include "platform/host.h"

namespace platform::ddraw {

HRESULT Clipper::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDirectDrawClipper)
        return E_NOINTERFACE;
    *object = static_cast<IDirectDrawClipper*>(this);
    AddRef();
    return S_OK;
}

ULONG Clipper::AddRef() { return ++refs_; }

ULONG Clipper::Release()
{
    if (refs_ == 0)
        return 0;
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT Clipper::GetHWnd(HWND* window)
{
    if (!window)
        return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND window)
{
    if (HRESULT injected = fault::take("IDirectDrawClipper::SetHWnd"))
        return injected;
    if (flags != 0 || (window && !IsWindow(window)))
        return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
}

}  // namespace platform::ddraw
