// A secondary buffer: a ring of PCM memory (shared with its duplicates) that the mixer plays
// once or looping, with volume and, when made with DSBCAPS_CTRL3D, the 3D buffer interface on
// the same object.
#pragma once

#include "dsound/Mixer.h"
#include "dsound/Voice.h"
#include "host/Object.h"
#include "platform/dsound.h"

#include <memory>

namespace platform::dsound {

class SecondaryBuffer final : public host::Object<SecondaryBuffer, IDirectSoundBuffer, IDirectSound3DBuffer> {
public:
    // A buffer of `owner` on new (silent) memory as `desc` asks; DS_OK or the reason it cannot be
    // made.
    static HRESULT create(const std::shared_ptr<Mixer>& mixer, const std::shared_ptr<Owner>& owner,
        const DSBUFFERDESC& desc, SecondaryBuffer** buffer);
    // A buffer on the same memory, with this one's format, volume and 3D settings, stopped at 0.
    SecondaryBuffer* duplicate();

    // Attaches a feed (dsound/Feed.h) under the mixer's lock.
    void setFeed(BufferFeed* feed);

    // The mixer's view, for the test API (read under the mixer's lock).
    const Voice& voiceState() const { return voice; }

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

    HRESULT SetConeAngles(DWORD insideDegrees, DWORD outsideDegrees, DWORD apply) override;
    HRESULT SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetConeOutsideVolume(LONG volume, DWORD apply) override;
    HRESULT SetMaxDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetMinDistance(D3DVALUE distance, DWORD apply) override;
    HRESULT SetMode(DWORD mode, DWORD apply) override;
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT GetMode(DWORD* mode) override;

private:
    SecondaryBuffer(std::shared_ptr<Mixer> mixer, DWORD flags);
    ~SecondaryBuffer() override;

    // Changes one 3D setting now or at the next commit.
    template <typename Change> HRESULT change3D(DWORD apply, Change change);

    std::shared_ptr<Mixer> mixer;
    DWORD flags;
    Voice voice;
};

}  // namespace platform::dsound
