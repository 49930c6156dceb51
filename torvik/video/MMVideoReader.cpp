// The multimedia-stream reader: a running multimedia stream decodes each next frame of any video
// the platform plays into a bitmap of the video's size (on the stream's clock), which is then
// scaled onto the caller's drawable. Sound, when asked for, is a stream of its own from
// streamAudioFile, started with the first frame. Each step is logged at level 4.
#include "core/Tracking.h"
#include "gfx2d/Display.h"
#include "gfx2d/ScreenDisplay.h"
#include "platform/host.h"
#include "platform/media.h"
#include "torvik/Bitmaps.h"
#include "torvik/Report.h"
#include "torvik/SoundBuffer.h"
#include "torvik/Video.h"

#include <new>

namespace {

constexpr int maxWideName = 260;

// The constructor builds the chain from multimedia stream to DirectDraw stream and makes the
// bitmap; the first getFrame calls start(), which binds a sample to that bitmap's surface and sets
// the stream running. Each getFrame then updates the sample and stretches the bitmap onto the
// caller's drawable. A step that fails leaves its pointer null, and the later steps test for that,
// so a half-built reader can still be called and destroyed.
class MMVideoReader final : public VideoReader {
public:
    MMVideoReader(const char* fileName, int withSound);
    ~MMVideoReader() override;

    int release() override
    {
        if (unregisterInterface(this) == 0)
            delete this;
        return 0;
    }
    const char* getTypeName() override { return "MMVideoReader"; }
    Vector2D getSize() override
    {
        return {static_cast<int>(format.dwWidth), static_cast<int>(format.dwHeight)};
    }
    int getFrame(Drawable* destination, float time) override;
    int setTarget(Drawable* newTarget) override;
    SoundBuffer* getSound() override { return nullptr; }
    int rewind() override { return 0; }
    int getLastResult() override { return lastResult; }

private:
    void start();

    // Each of these four comes from the one before it, and the destructor releases them in the
    // opposite order.
    IAMMultiMediaStream* multiMediaStream = nullptr;
    IMediaStream* primaryVideoStream = nullptr;
    IDirectDrawMediaStream* ddStream = nullptr;
    IDirectDrawStreamSample* sample = nullptr;
    RECT sampleRect{};
    DDSURFACEDESC format{};
    // Valid only as long as the target's surface lives: start() gives its reference back at once,
    // so the destructor must not release it.
    IUnknown* surface = nullptr;
    SoundBuffer* sound = nullptr;
    // The bitmap the sample decodes into, owned by the reader and of the video's size.
    Drawable* target = nullptr;
    // Result of the DirectDraw query alone; a file that fails to open leaves it 0.
    int lastResult = 0;
    int started = 0;
};

MMVideoReader::MMVideoReader(const char* fileName, int withSound)
{
    ReportInfo("@@@Initializing MMVideoReader.", 4);
    CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
        reinterpret_cast<void**>(&multiMediaStream));
    WCHAR wideName[maxWideName] = {};
    if (fileName)
        MultiByteToWideChar(CP_ACP, 0, fileName, -1, wideName, maxWideName);
    ReportInfo("@@@Initializing AMStream.", 4);
    if (multiMediaStream)
        multiMediaStream->Initialize(STREAMTYPE_READ, 0, nullptr);
    ReportInfo("@@@Querying IDirectDraw.", 4);
    auto* screen = dynamic_cast<DisplayScreen*>(displayScreen());
    IDirectDraw* directDraw = nullptr;
    // Without a DirectDraw display the reader stops here: the format stays zero, so getSize gives
    // 0 by 0, and with no target or sample getFrame answers 1.
    lastResult = screen && screen->getDirectDraw()
        ? screen->getDirectDraw()->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&directDraw))
        : E_POINTER;
    if (lastResult != 0)
        return;
    ReportInfo("@@@Adding MediaStream (DD).", 4);
    if (multiMediaStream)
        multiMediaStream->AddMediaStream(directDraw, &MSPID_PrimaryVideo, 0, nullptr);
    ReportInfo("@@@Releasing 1 IDirectDraw.", 4);
    directDraw->Release();
    if (withSound)
        sound = streamAudioFile(fileName, 0);
    // A file that cannot be opened shows as a getFrame answering 1.
    if (multiMediaStream && multiMediaStream->OpenFile(wideName, 0) == S_OK
        && multiMediaStream->GetMediaStream(MSPID_PrimaryVideo, &primaryVideoStream) == S_OK)
        primaryVideoStream->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&ddStream));
    // DirectDraw checks the structure's size field, so it is set before the call.
    format.dwSize = DDSURFACEDESC_SIZE;
    if (ddStream)
        ddStream->GetFormat(&format, nullptr, nullptr, nullptr);
    sampleRect = {0, 0, static_cast<LONG>(format.dwWidth), static_cast<LONG>(format.dwHeight)};
    target = newBitmap(static_cast<int>(format.dwWidth), static_cast<int>(format.dwHeight), 1);
}

MMVideoReader::~MMVideoReader()
{
    if (sound) {
        ReportInfo("@@@Releasing Audio.", 4);
        sound->release();
    }
    if (sample) {
        ReportInfo("@@@Releasing pSample.", 4);
        sample->Release();
    }
    if (ddStream) {
        ReportInfo("@@@Releasing DDStream.", 4);
        ddStream->Release();
    }
    if (primaryVideoStream) {
        ReportInfo("@@@Releasing PrimaryVidStream.", 4);
        primaryVideoStream->Release();
    }
    if (multiMediaStream) {
        ReportInfo("@@@Releasing MMStream.", 4);
        multiMediaStream->Release();
    }
    // Last, because the sample draws into this bitmap's surface.
    if (target)
        target->release();
}

// Runs once. The flag is set first, so a failed start is not tried again and setTarget is refused
// from here on. If the target yields no surface, neither sound nor stream is started.
void MMVideoReader::start()
{
    started = 1;
    ReportInfo("@@@Getting target surface.", 4);
    IDirectDrawSurface4* targetSurface = target ? target->getSurface() : nullptr;
    ReportInfo("@@@Querying IDirectDrawSurface.", 4);
    if (!targetSurface
        || targetSurface->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&surface)) != S_OK)
        return;
    ReportInfo("@@@Releasing Surface Ref.", 4);
    // The target bitmap keeps the surface alive; the sample takes its own reference.
    surface->Release();
    ReportInfo("@@@Creating Sample.", 4);
    if (ddStream)
        ddStream->CreateSample(surface, &sampleRect, 0, &sample);
    // Started right before the stream is set to run, so that picture and sound begin close
    // together.
    if (sound) {
        ReportInfo("@@@Playing audio.", 4);
        sound->play(1);
    }
    ReportInfo("@@@Setting state to Run.", 4);
    if (multiMediaStream)
        multiMediaStream->SetState(STREAMSTATE_RUN);
}

// The time is ignored: frames come in order, one for each call, and cannot be sought.
int MMVideoReader::getFrame(Drawable* destination, float)
{
    if (!started)
        start();
    ReportInfo("@@@Updating sample (to surface).", 4);
    // With no event, callback or flags, Update waits until the frame is in the surface. The end of
    // the stream is a success code other than S_OK, hence the exact comparison below.
    HRESULT result = sample ? sample->Update(0, nullptr, nullptr, 0) : E_POINTER;
    if (result == S_OK) {
        // A null destination still advances the video; the frame is then found in the target only.
        if (destination)
            destination->stretchFrom(target, &TORVIK_WHOLE_SURFACE);
        return 0;
    }
    rewind();
    return 1;
}

int MMVideoReader::setTarget(Drawable* newTarget)
{
    // The sample is already bound to the old target's surface.
    if (started)
        return -1;
    Vector2D size = getSize();
    if (!newTarget || newTarget->getWidth() != size.x || newTarget->getHeight() != size.y)
        return -2;
    if (target)
        target->release();
    // No reference is added here, yet the destructor releases the target: the caller's reference
    // passes to the reader on success, and stays with the caller on -1 or -2.
    target = newTarget;
    return 0;
}

}  // namespace

// The unnamed third argument has no effect here. A reader whose constructor stopped early is still
// passed on; getLastResult tells.
VideoReader* newMMVideoReader(const char* fileName, int withSound, int)
{
    auto reader = new (std::nothrow) MMVideoReader(fileName, withSound);
    return registeredIfMade(reader);
}
