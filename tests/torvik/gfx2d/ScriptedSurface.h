// A destination surface that records the copies made into it and can answer them from a script
// before passing them on to a real surface of the stand-in: what a test uses to see the exact
// flags and effects of each call, and to answer what the stand-in would not (a scaling refused
// for a rectangle it would reject first, a surface lost at one particular call).
#pragma once

#include "platform/ddraw.h"

#include <deque>
#include <optional>
#include <vector>

struct BltCall {
    std::optional<RECT> dest;
    IDirectDrawSurface4* source;
    std::optional<RECT> sourceRect;
    DWORD flags;
    std::optional<DDBLTFX> fx;
};

class ScriptedSurface final : public IDirectDrawSurface4 {
public:
    // Takes over the reference to `real`.
    explicit ScriptedSurface(IDirectDrawSurface4* real)
        : real(real)
    {
    }

    std::vector<BltCall> blts;
    std::vector<BltCall> bltFasts;
    // Answers for the next calls, in order; when empty the call goes to the real surface.
    std::deque<HRESULT> bltAnswers;
    std::deque<HRESULT> bltFastAnswers;
    std::deque<HRESULT> restoreAnswers;
    int restores = 0;

    HRESULT QueryInterface(REFIID iid, void** out) override { return real->QueryInterface(iid, out); }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        ULONG left = --refs;
        if (left == 0) {
            real->Release();
            delete this;
        }
        return left;
    }

    HRESULT AddAttachedSurface(IDirectDrawSurface4* s) override { return real->AddAttachedSurface(s); }
    HRESULT Blt(
        LPRECT dest, IDirectDrawSurface4* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx) override
    {
        blts.push_back(record(dest, source, sourceRect, flags, fx));
        if (!bltAnswers.empty()) {
            HRESULT answer = bltAnswers.front();
            bltAnswers.pop_front();
            return answer;
        }
        return real->Blt(dest, source, sourceRect, flags, fx);
    }
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface4* source, LPRECT sourceRect, DWORD flags) override
    {
        RECT at{LONG(x), LONG(y), 0, 0};
        bltFasts.push_back(record(&at, source, sourceRect, flags, nullptr));
        if (!bltFastAnswers.empty()) {
            HRESULT answer = bltFastAnswers.front();
            bltFastAnswers.pop_front();
            return answer;
        }
        return real->BltFast(x, y, source, sourceRect, flags);
    }
    HRESULT DeleteAttachedSurface(DWORD f, IDirectDrawSurface4* s) override
    {
        return real->DeleteAttachedSurface(f, s);
    }
    HRESULT Flip(IDirectDrawSurface4* t, DWORD f) override { return real->Flip(t, f); }
    HRESULT GetAttachedSurface(LPDDSCAPS2 c, IDirectDrawSurface4** s) override
    {
        return real->GetAttachedSurface(c, s);
    }
    HRESULT GetCaps(LPDDSCAPS2 c) override { return real->GetCaps(c); }
    HRESULT GetClipper(IDirectDrawClipper** c) override { return real->GetClipper(c); }
    HRESULT GetColorKey(DWORD f, LPDDCOLORKEY k) override { return real->GetColorKey(f, k); }
    HRESULT GetDC(HDC* dc) override { return real->GetDC(dc); }
    HRESULT GetPixelFormat(LPDDPIXELFORMAT f) override { return real->GetPixelFormat(f); }
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 d) override { return real->GetSurfaceDesc(d); }
    HRESULT IsLost() override { return real->IsLost(); }
    HRESULT Lock(LPRECT r, LPDDSURFACEDESC2 d, DWORD f, HANDLE e) override { return real->Lock(r, d, f, e); }
    HRESULT ReleaseDC(HDC dc) override { return real->ReleaseDC(dc); }
    HRESULT Restore() override
    {
        ++restores;
        if (!restoreAnswers.empty()) {
            HRESULT answer = restoreAnswers.front();
            restoreAnswers.pop_front();
            return answer;
        }
        return real->Restore();
    }
    HRESULT SetClipper(IDirectDrawClipper* c) override { return real->SetClipper(c); }
    HRESULT SetColorKey(DWORD f, LPDDCOLORKEY k) override { return real->SetColorKey(f, k); }
    HRESULT Unlock(LPRECT r) override { return real->Unlock(r); }

private:
    static BltCall record(
        LPRECT dest, IDirectDrawSurface4* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx)
    {
        BltCall call{{}, source, {}, flags, {}};
        if (dest)
            call.dest = *dest;
        if (sourceRect)
            call.sourceRect = *sourceRect;
        if (fx)
            call.fx = *fx;
        return call;
    }

    IDirectDrawSurface4* real;
    ULONG refs = 1;
};
