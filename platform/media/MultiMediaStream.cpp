// The multimedia stream over one file (CoCreateInstance with CLSID_AMMultiMediaStream): read mode
// only, one audio and one video media stream at most, each bound to the file's best stream of
// its kind when the file is opened; running starts the clock that video samples keep to.
#include "host/Fault.h"
#include "host/WideChar.h"
#include "media/Classes.h"
#include "media/MediaStreams.h"

#include "platform/host.h"

namespace platform::media {

namespace {

// Collects up to two media streams, binds them to one file and runs the clock they share. The
// calls have an order: Initialize, then AddMediaStream for each purpose, then OpenFile, and only
// then SetState; the initialized and opened flags refuse calls made too early or too late. Each
// media stream reads the file through its own binding, so this object passes on the path and the
// clock but touches no media data.
class MultiMediaStream final : public host::Object<MultiMediaStream, IAMMultiMediaStream> {
public:
    static constexpr const char* interfaceName = "IAMMultiMediaStream";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IAMMultiMediaStream>(IID_IAMMultiMediaStream),
            answer<IMultiMediaStream>(IID_IMultiMediaStream),
        };
        return table;
    }

    HRESULT GetMediaStream(REFMSPID purposeId, IMediaStream** stream) override
    {
        if (!stream)
            return E_POINTER;
        *stream = purposeId == MSPID_PrimaryAudio ? audio : purposeId == MSPID_PrimaryVideo ? video : nullptr;
        if (!*stream)
            return MS_E_NOSTREAM;
        (*stream)->AddRef();
        return S_OK;
    }

    HRESULT SetState(STREAM_STATE state) override
    {
        if (!opened)
            return MS_E_NOTINIT;
        // Asking a running stream to run again keeps the old start tick; a new one would move the
        // due time of every later frame.
        if (state == STREAMSTATE_RUN && !clock->running) {
            // The tick is stored before the flag, so a thread that sees running set by this call
            // also sees its start time.
            clock->startTick = GetTickCount();
            clock->running = true;
        } else if (state == STREAMSTATE_STOP) {
            clock->running = false;
        }
        return S_OK;
    }

    HRESULT GetState(STREAM_STATE* state) override
    {
        if (!state)
            return E_POINTER;
        *state = clock->running ? STREAMSTATE_RUN : STREAMSTATE_STOP;
        return S_OK;
    }

    HRESULT Initialize(STREAM_TYPE type, DWORD, IUnknown* graph) override
    {
        if (HRESULT injected = fault::take("IAMMultiMediaStream::Initialize"))
            return injected;
        if (type != STREAMTYPE_READ || graph)
            return E_NOTIMPL;
        initialized = true;
        return S_OK;
    }

    HRESULT AddMediaStream(
        IUnknown* streamObject, const MSPID* purposeId, DWORD, IMediaStream** stream) override
    {
        if (stream)
            *stream = nullptr;
        if (HRESULT injected = fault::take("IAMMultiMediaStream::AddMediaStream"))
            return injected;
        if (!initialized)
            return MS_E_NOTINIT;
        if (!purposeId)
            return E_POINTER;
        // OpenFile binds the streams present at that moment and succeeds once, so one added later
        // would stay unbound.
        if (opened)
            return MS_E_BUSY;
        // The slot is the member to fill: an unknown purpose gives null, and a filled slot means
        // that this purpose was already added. Both are refused alike.
        IMediaStream** slot = *purposeId == MSPID_PrimaryAudio ? &audio
            : *purposeId == MSPID_PrimaryVideo                 ? &video
                                                               : nullptr;
        if (!slot || *slot)
            return MS_E_PURPOSEID;
        FileBinding* binding = nullptr;
        if (slot == &audio) {
            // Only video has a use for a companion object, its DirectDraw object.
            if (streamObject)
                return E_INVALIDARG;
            *slot = newAudioMediaStream(clock, &binding);
            audioBinding = binding;
        } else {
            *slot = newVideoMediaStream(clock, streamObject, &binding);
            // The slot is still null here, so the caller can try again with another object.
            if (!*slot)
                return E_NOINTERFACE;
            videoBinding = binding;
        }
        // The slot keeps the reference the stream was made with; the caller gets one of its own.
        if (stream) {
            *stream = *slot;
            (*slot)->AddRef();
        }
        return S_OK;
    }

    HRESULT OpenFile(LPCWSTR fileName, DWORD flags) override
    {
        if (HRESULT injected = fault::take("IAMMultiMediaStream::OpenFile"))
            return injected;
        if (!initialized)
            return MS_E_NOTINIT;
        if (!fileName)
            return E_POINTER;
        if (opened || (!audio && !video))
            return E_INVALIDARG;
        std::string path = host::narrowName(fileName);
        // A failed bind returns before opened is set, so SetState goes on refusing and OpenFile
        // may be called again.
        for (FileBinding* binding : {audioBinding, videoBinding})
            if (binding)
                if (HRESULT result = binding->bind(path))
                    return result;
        opened = true;
        // This has to follow opened, which SetState checks.
        if (flags & AMMSF_RUN)
            SetState(STREAMSTATE_RUN);
        return S_OK;
    }

private:
    ~MultiMediaStream() override
    {
        if (audio)
            audio->Release();
        if (video)
            video->Release();
    }

    std::shared_ptr<StreamClock> clock = std::make_shared<StreamClock>();
    IMediaStream* audio = nullptr;
    IMediaStream* video = nullptr;
    // The bindings are second views of the objects in audio and video and hold no reference; they
    // stay valid because those members do.
    FileBinding* audioBinding = nullptr;
    FileBinding* videoBinding = nullptr;
    bool initialized = false;
    bool opened = false;
};

}  // namespace

HRESULT createMultiMediaStream(REFIID iid, void** object)
{
    // QueryInterface takes the caller's reference and Release gives up the one from creation, so
    // an object that refuses iid is freed here.
    auto made = new MultiMediaStream;
    HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

HRESULT createAudioData(REFIID iid, void** object)
{
    IAudioData* made = newAudioData();
    HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

}  // namespace platform::media
