// The DirectSound object and its primary buffer with the 3D listener: the device's output
// format and master volume, the cooperative level, and the factory of secondary buffers.
#pragma once

#include "dsound/Mixer.h"
#include "host/Object.h"
#include "platform/dsound.h"

#include <memory>

namespace platform::dsound {

class PrimaryBuffer;

class DirectSoundObject final : public host::Object<DirectSoundObject, IDirectSound> {
public:
    explicit DirectSoundObject(std::shared_ptr<Mixer> mixer);

    static constexpr const char* interfaceName = "IDirectSound";
    static std::span<const Interface> interfaces();

    HRESULT CreateSoundBuffer(
        const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT GetCaps(DSCAPS* caps) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;

    DWORD cooperativeLevel() const { return level; }
    // The primary buffer forgets itself here when it goes.
    void primaryGone() { primary = nullptr; }

private:
    // Ends every buffer made here, duplicates too.
    ~DirectSoundObject() override;

    std::shared_ptr<Mixer> mixer;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    DWORD level = 0;
    PrimaryBuffer* primary = nullptr;
};

// The primary buffer: the mixer's output (format, master volume) and, made with DSBCAPS_CTRL3D,
// the listener on the same object. It keeps its DirectSound object alive.
class PrimaryBuffer final : public host::Object<PrimaryBuffer, IDirectSoundBuffer, IDirectSound3DListener> {
public:
    PrimaryBuffer(DirectSoundObject* owner, std::shared_ptr<Mixer> mixer, DWORD flags);

    static constexpr const char* interfaceName = "IDirectSoundBuffer";
    static std::span<const Interface> interfaces();

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
        DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT Stop() override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Restore() override;

    HRESULT CommitDeferredSettings() override;
    HRESULT SetOrientation(D3DVALUE frontX, D3DVALUE frontY, D3DVALUE frontZ, D3DVALUE topX, D3DVALUE topY,
        D3DVALUE topZ, DWORD apply) override;
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;

private:
    ~PrimaryBuffer() override;

    template <typename Change> HRESULT changeListener(DWORD apply, Change change);

    DirectSoundObject* owner;
    std::shared_ptr<Mixer> mixer;
    DWORD flags;
};

}  // namespace platform::dsound
