// The music stand-in's objects: the performance, the DirectMusic object with its one synthesizer
// port, the ports, the loader, segments and segment states.
#pragma once

#include "dmusic/Synthesizer.h"
#include "dsound/Feed.h"
#include "host/Object.h"
#include "platform/dmusic.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::dmusic {

class Performance;

// A loaded song.
class Segment final : public host::Object<Segment, IDirectMusicSegment> {
public:
    static constexpr const char* interfaceName = "IDirectMusicSegment";
    static std::span<const Interface> interfaces();
    explicit Segment(std::vector<uint8_t> song)
        : song(std::move(song))
    {
    }
    HRESULT SetParam(REFGUID type, DWORD group, DWORD index, MUSIC_TIME time, void* data) override;

    const std::vector<uint8_t> song;

private:
    ~Segment() override = default;
};

class SegmentState final : public host::Object<SegmentState, IDirectMusicSegmentState> {
public:
    static constexpr const char* interfaceName = "IDirectMusicSegmentState";
    static std::span<const Interface> interfaces();

private:
    ~SegmentState() override = default;
};

// A software-synthesizer port: renders the song the performance gives it into the DirectSound
// buffer it is connected to, just ahead of what the mixer plays (dsound/Feed.h).
class Port final : public host::Object<Port, IDirectMusicPort>, private dsound::BufferFeed {
public:
    static constexpr const char* interfaceName = "IDirectMusicPort";
    static std::span<const Interface> interfaces();
    explicit Port(std::string soundFont)
        : soundFont(std::move(soundFont))
    {
    }

    HRESULT SetDirectSound(IDirectSound* directSound, IDirectSoundBuffer* buffer) override;
    HRESULT Activate(BOOL active) override;

    // ---- For the performance ----
    bool isActive() const { return active; }
    HRESULT play(const Segment* segment);
    void stop(const Segment* segment);  // null: whatever plays
    void setPerformance(Performance* owner);

private:
    ~Port() override;
    void feed(dsound::Voice& voice, uint32_t playFrame, uint32_t frames) override;
    // Renders `count` frames into `voice`'s memory from byte `offset` on, in the buffer's layout.
    void renderInto(dsound::Memory& memory, DWORD offset, uint32_t count, const dsound::Voice& voice);
    void detachBuffer();

    const std::string soundFont;
    std::mutex lock;  // the synthesizer, the song and the write position; the mixer's thread feeds
    std::unique_ptr<Synthesizer> synthesizer;
    IDirectSound* directSound = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    std::atomic<bool> active{false};
    const Segment* playing = nullptr;
    bool endReported = false;
    bool primed = false;  // the write position follows the play cursor from the next feed on
    uint32_t writeFrame = 0;
    std::vector<int16_t> scratch;  // rendered frames on their way to a buffer of another layout
    Performance* performance = nullptr;
};

// The DirectMusic object: lists the one synthesizer port and makes ports of it.
class DirectMusic final : public host::Object<DirectMusic, IDirectMusic> {
public:
    static constexpr const char* interfaceName = "IDirectMusic";
    static std::span<const Interface> interfaces();
    explicit DirectMusic(std::string soundFont)
        : soundFont(std::move(soundFont))
    {
    }
    HRESULT EnumPort(DWORD index, DMUS_PORTCAPS* caps) override;
    HRESULT CreatePort(
        REFCLSID port, DMUS_PORTPARAMS* params, IDirectMusicPort** created, IUnknown* outer) override;

private:
    ~DirectMusic() override = default;

    const std::string soundFont;
};

class Performance final : public host::Object<Performance, IDirectMusicPerformance> {
public:
    static constexpr const char* interfaceName = "IDirectMusicPerformance";
    static std::span<const Interface> interfaces();
    explicit Performance(std::string soundFont)
        : soundFont(std::move(soundFont))
    {
    }

    HRESULT Init(IDirectMusic** music, IDirectSound* directSound, HWND window) override;
    HRESULT PlaySegment(IDirectMusicSegment* segment, DWORD flags, REFERENCE_TIME startTime,
        IDirectMusicSegmentState** state) override;
    HRESULT Stop(
        IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time, DWORD flags) override;
    HRESULT AddNotificationType(REFGUID type) override;
    HRESULT SetNotificationHandle(HANDLE event, REFERENCE_TIME minimum) override;
    HRESULT GetNotificationPMsg(DMUS_NOTIFICATION_PMSG** message) override;
    HRESULT FreePMsg(DMUS_NOTIFICATION_PMSG* message) override;
    HRESULT AddPort(IDirectMusicPort* port) override;
    HRESULT RemovePort(IDirectMusicPort* port) override;
    HRESULT AssignPChannelBlock(DWORD block, IDirectMusicPort* port, DWORD group) override;
    HRESULT SetGlobalParam(REFGUID type, void* data, DWORD size) override;
    HRESULT CloseDown() override;

    // A segment notification with `option`, queued and signalled (any thread).
    void notify(DWORD option);
    // The port about to play: PlaySegment plays on the port activated last.
    void portActivated(Port* port);

private:
    ~Performance() override;
    Port* portOf(IDirectMusicPort* port);

    const std::string soundFont;
    std::mutex lock;
    bool initialised = false;
    bool segmentNotifications = false;
    HANDLE notificationHandle = nullptr;
    std::deque<DMUS_NOTIFICATION_PMSG*> messages;
    std::vector<Port*> ports;  // each holds a reference
    // Which port plays a segment: the one activated last (the caller activates a segment's
    // port just before it plays it).
    Port* lastActive = nullptr;
    std::vector<std::pair<const Segment*, Port*>> playingOn;
};

class Loader final : public host::Object<Loader, IDirectMusicLoader> {
public:
    static constexpr const char* interfaceName = "IDirectMusicLoader";
    static std::span<const Interface> interfaces();
    HRESULT GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** object) override;
    HRESULT SetSearchDirectory(REFGUID objectClass, const WCHAR* path, BOOL clear) override;

private:
    ~Loader() override = default;

    std::mutex lock;
    std::string searchDirectory;
};

}  // namespace platform::dmusic
