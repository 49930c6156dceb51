// The performance (Objects.h): ports, the routing of segments to the port activated last, and
// the queue of segment notifications with its event.
#include "dmusic/Objects.h"

#include "dmusic/Classes.h"
#include "dmusic/SoundFonts.h"
#include "host/Fault.h"
#include "platform/com.h"
#include "platform/host.h"

#include <algorithm>

namespace platform::dmusic {

std::span<const Performance::Interface> Performance::interfaces()
{
    static const Interface table[] = {answer<IDirectMusicPerformance>(IID_IDirectMusicPerformance)};
    return table;
}

// Ports and messages still held are let go here; after an explicit CloseDown the lists are already
// empty.
Performance::~Performance() { CloseDown(); }

HRESULT Performance::Init(IDirectMusic** music, IDirectSound*, HWND)
{
    if (HRESULT injected = fault::take("IDirectMusicPerformance::Init"); FAILED(injected))
        return injected;
    std::lock_guard<std::mutex> guard(lock);
    // A second Init fails until CloseDown has cleared the flag.
    if (initialised)
        return E_FAIL;
    // `music` works both ways: an object passed in gains a reference, an empty pointer receives a
    // new DirectMusic, and a null `music` asks for neither.
    if (music) {
        if (*music)
            (*music)->AddRef();
        else
            *music = new DirectMusic(soundFont);
    }
    initialised = true;
    return S_OK;
}

Port* Performance::portOf(IDirectMusicPort* port)
{
    // Only our own ports can be added; anything else is refused before it is used.
    return Port::from(port);
}

HRESULT Performance::AddPort(IDirectMusicPort* port)
{
    Port* ours = portOf(port);
    if (!ours)
        return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!initialised)
            return DMUS_E_NOT_INIT;
        // Adding a port twice takes no second reference, so a single RemovePort always balances
        // it.
        if (std::find(ports.begin(), ports.end(), ours) != ports.end())
            return S_FALSE;
        ours->AddRef();
        ports.push_back(ours);
    }
    // Called after our lock is released, because setPerformance takes the port's lock. Port::feed
    // holds that lock while it calls notify, which takes ours; taking them here in the opposite
    // order could deadlock.
    ours->setPerformance(this);
    return S_OK;
}

HRESULT Performance::RemovePort(IDirectMusicPort* port)
{
    Port* ours = portOf(port);
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = std::find(ports.begin(), ports.end(), ours);
        if (!ours || found == ports.end())
            return E_INVALIDARG;
        ports.erase(found);
        if (lastActive == ours)
            lastActive = nullptr;
        // These entries hold no reference to the port, so they must go before the Release below.
        std::erase_if(playingOn, [ours](const auto& entry) { return entry.second == ours; });
    }
    ours->stop(nullptr);
    // Waits for a feed in progress on the port's lock; from then on the port has no performance to
    // notify.
    ours->setPerformance(nullptr);
    ours->Release();
    return S_OK;
}

HRESULT Performance::AssignPChannelBlock(DWORD, IDirectMusicPort* port, DWORD group)
{
    // Only checks the request: the port must have been added and groups count from 1. No
    // assignment is stored.
    Port* ours = portOf(port);
    std::lock_guard<std::mutex> guard(lock);
    if (!ours || std::find(ports.begin(), ports.end(), ours) == ports.end() || group == 0)
        return E_INVALIDARG;
    return S_OK;
}

void Performance::portActivated(Port* port)
{
    std::lock_guard<std::mutex> guard(lock);
    // Ports not added to this performance are ignored, so lastActive always points into `ports`.
    if (std::find(ports.begin(), ports.end(), port) != ports.end())
        lastActive = port;
}

HRESULT Performance::SetGlobalParam(REFGUID type, void* data, DWORD size)
{
    if (type != GUID_PerfAutoDownload)
        return DMUS_E_TYPE_UNSUPPORTED;
    // Instruments always come from the soundfont: downloading them is implied.
    return data && size == sizeof(BOOL) ? S_OK : E_INVALIDARG;
}

HRESULT Performance::AddNotificationType(REFGUID type)
{
    if (type != GUID_NOTIFICATION_SEGMENT)
        return DMUS_E_TYPE_UNSUPPORTED;
    std::lock_guard<std::mutex> guard(lock);
    // Until this is set, notify drops its events instead of queueing them.
    segmentNotifications = true;
    return S_OK;
}

HRESULT Performance::SetNotificationHandle(HANDLE event, REFERENCE_TIME)
{
    std::lock_guard<std::mutex> guard(lock);
    notificationHandle = event;
    return S_OK;
}

// Runs on the caller's thread from PlaySegment and, for the end of a song, from Port::feed with
// the port's lock held. It must therefore never call back into a port.
void Performance::notify(DWORD option)
{
    HANDLE event;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!segmentNotifications)
            return;
        auto* message = new DMUS_NOTIFICATION_PMSG{};
        message->dwSize = sizeof(DMUS_NOTIFICATION_PMSG);
        // Milliseconds become units of 100 ns: 1,500 ms gives 15,000,000. The cast comes first
        // because a 32-bit product would overflow after about 429,496 ms, some seven minutes.
        message->rtTime = static_cast<REFERENCE_TIME>(GetTickCount()) * 10000;
        message->guidNotificationType = GUID_NOTIFICATION_SEGMENT;
        message->dwNotificationOption = option;
        messages.push_back(message);
        // Copied under the lock but signalled after it, so a woken thread can fetch the message
        // without waiting for us.
        event = notificationHandle;
    }
    if (event)
        SetEvent(event);
}

// The message leaves the queue and belongs to the caller, who gives it back through FreePMsg.
// Several messages may stand behind one signal, so callers should fetch until S_FALSE.
HRESULT Performance::GetNotificationPMsg(DMUS_NOTIFICATION_PMSG** message)
{
    if (!message)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(lock);
    if (messages.empty()) {
        *message = nullptr;
        return S_FALSE;
    }
    *message = messages.front();
    messages.pop_front();
    return S_OK;
}

HRESULT Performance::FreePMsg(DMUS_NOTIFICATION_PMSG* message)
{
    if (!message)
        return E_POINTER;
    delete message;
    return S_OK;
}

HRESULT Performance::PlaySegment(
    IDirectMusicSegment* segment, DWORD, REFERENCE_TIME, IDirectMusicSegmentState** state)
{
    if (HRESULT injected = fault::take("IDirectMusicPerformance::PlaySegment"); FAILED(injected))
        return injected;
    Segment* song = Segment::from(segment);
    if (!song)
        return E_INVALIDARG;
    Port* port;
    {
        std::lock_guard<std::mutex> guard(lock);
        port = lastActive;
        if (!port || !port->isActive())
            return DMUS_E_NOT_INIT;
        // Keeps the port alive once the lock is dropped, even if RemovePort runs before play
        // returns.
        port->AddRef();
    }
    HRESULT result = port->play(song);
    if (SUCCEEDED(result)) {
        {
            std::lock_guard<std::mutex> guard(lock);
            // A segment played again replaces its old entry, so it is listed with one port at
            // most.
            std::erase_if(playingOn, [song](const auto& entry) { return entry.first == song; });
            playingOn.emplace_back(song, port);
        }
        // Must stay outside the block above: notify takes the same non-recursive lock.
        notify(DMUS_NOTIFICATION_SEGSTART);
        if (state)
            *state = new SegmentState();
    }
    port->Release();
    return result;
}

HRESULT Performance::Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD)
{
    // Matching entries are moved here under the lock, each with a port reference, and the ports
    // are stopped after it is released, keeping the lock order described in AddPort.
    std::vector<std::pair<const Segment*, Port*>> stopping;
    {
        std::lock_guard<std::mutex> guard(lock);
        const Segment* song = segment ? Segment::from(segment) : nullptr;
        for (auto it = playingOn.begin(); it != playingOn.end();) {
            if (!segment || it->first == song) {
                it->second->AddRef();
                stopping.push_back(*it);
                it = playingOn.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& [song, port] : stopping) {
        // The port compares `song` with what it plays now. If A and then B were started on one
        // port, stopping A removes its entry but leaves B sounding.
        port->stop(song);
        port->Release();
    }
    return S_OK;
}

HRESULT Performance::CloseDown()
{
    Stop(nullptr, nullptr, 0, 0);
    std::vector<Port*> left;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Swapping the list out lets the ports be detached and released without our lock.
        left.swap(ports);
        lastActive = nullptr;
        for (DMUS_NOTIFICATION_PMSG* message : messages)
            delete message;
        messages.clear();
        notificationHandle = nullptr;
        initialised = false;
    }
    for (Port* port : left) {
        port->setPerformance(nullptr);
        port->Release();
    }
    return S_OK;
}

HRESULT createPerformance(REFIID iid, void** object)
{
    std::string soundFont = findSoundFont();
    // Without a soundfont no port could make a synthesizer, so creation already fails here. The
    // path found is handed on to DirectMusic and from there to each port.
    if (soundFont.empty())
        return REGDB_E_CLASSNOTREG;
    auto* made = new Performance(soundFont);
    HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

}  // namespace platform::dmusic
