// The media services of the stand-in platform: the AVIFile library (AVI streams read by sample
// position, a frame decoder giving device-independent bitmaps, AVI files written with an optional
// compressor) and the multimedia streams (any audio file decoded to PCM, any video decoded into a
// DirectDraw surface on the stream's own clock). Both stand on FFmpeg.
//
// Where the platform shows the user a compression dialog, the stand-in reads the setting
// TORVIK_AVI_COMPRESSOR instead (the four-character code of the compressor; unset or "DIB "
// keeps full frames).
#pragma once

#include "platform/com.h"
#include "platform/ddraw.h"
#include "platform/dsound.h"
#include "platform/types.h"

// ---- Four-character codes --------------------------------------------------------------------
using FOURCC = DWORD;
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8)
        | (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16)
        | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
constexpr FOURCC comptypeDIB = mmioFOURCC('D', 'I', 'B', ' ');

// ---- Device-independent bitmaps --------------------------------------------------------------
constexpr DWORD BI_RGB = 0;

// The bitmap information header: 40 bytes, as in BMP files.
#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

// ---- AVIFile ---------------------------------------------------------------------------------
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065u);
constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066u);
constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067u);
constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x8004406Au);
constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406Du);
constexpr HRESULT AVIERR_FILEWRITE = static_cast<HRESULT>(0x8004406Eu);
constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406Fu);
constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x80044075u);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x80044076u);
constexpr HRESULT AVIERR_CANTCOMPRESS = static_cast<HRESULT>(0x80044077u);
constexpr HRESULT AVIERR_USERABORT = static_cast<HRESULT>(0x800440C6u);
constexpr HRESULT AVIERR_ERROR = static_cast<HRESULT>(0x800440C7u);

// File open modes.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_CREATE = 0x1000;

// AVIStreamWrite flags.
constexpr DWORD AVIIF_KEYFRAME = 0x00000010;

// AVIStreamRead: read as many samples as the buffer holds.
constexpr LONG AVISTREAMREAD_CONVENIENT = -1;

// The description of one stream: 140 bytes on the 32-bit platform.
struct AVISTREAMINFOA {
    FOURCC fccType;
    FOURCC fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;  // dwRate / dwScale samples per second
    DWORD dwStart;
    DWORD dwLength;  // in samples (frames of a video stream)
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};
static_assert(sizeof(AVISTREAMINFOA) == 140);

// The compression options the dialog would fill in (the stand-in: from the setting).
constexpr DWORD AVICOMPRESSF_KEYFRAMES = 0x00000004;
constexpr DWORD AVICOMPRESSF_VALID = 0x00000008;
struct AVICOMPRESSOPTIONS {
    FOURCC fccType;
    FOURCC fccHandler;  // the compressor, or comptypeDIB for full frames
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;  // 0 to 10000; 0 takes the compressor's default
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    LPVOID lpFormat;
    DWORD cbFormat;
    LPVOID lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
};
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

// An open AVI file being written.
struct IAVIFile : IUnknown { };
// One stream of an AVI file: read (by sample position) or written.
struct IAVIStream : IUnknown { };
// A frame decoder on a video stream.
struct IGetFrame : IUnknown { };
using PAVIFILE = IAVIFile*;
using PAVISTREAM = IAVIStream*;
using PGETFRAME = IGetFrame*;

PLATFORM_API extern const IID IID_IAVIFile;
PLATFORM_API extern const IID IID_IAVIStream;
PLATFORM_API extern const IID IID_IGetFrame;

// Library start and end; every call between them may be made any number of times.
PLATFORM_API void AVIFileInit();
PLATFORM_API void AVIFileExit();

// Opens stream `param` (0: the first) of type fccType of the AVI file `file` for reading.
// AVIERR_FILEOPEN for a file that cannot be opened, AVIERR_BADFORMAT for one that is no AVI file,
// AVIERR_NODATA when there is no such stream. `handler` must be null.
PLATFORM_API HRESULT AVIStreamOpenFromFileA(
    PAVISTREAM* stream, LPCSTR file, FOURCC fccType, LONG param, UINT mode, GUID* handler);
// Drops one reference; the stream closes with its last one.
PLATFORM_API ULONG AVIStreamRelease(PAVISTREAM stream);
// The stream's description (at most `size` bytes of it).
PLATFORM_API HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// The first sample index and conversions between sample index and milliseconds.
PLATFORM_API LONG AVIStreamStart(PAVISTREAM stream);
PLATFORM_API LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
PLATFORM_API LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG milliseconds);
// The stream's format at `position`: a WAVEFORMATEX (audio) or a BITMAPINFOHEADER (video). With a
// null `format` only *size is set to the size needed; otherwise at most *size bytes are copied
// and *size becomes the count copied.
PLATFORM_API HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
// Reads `samples` samples from sample `start` (AVISTREAMREAD_CONVENIENT: as many as fit) into a
// buffer of bufferSize bytes; bytes and samplesRead (each may be null) tell what was read, 0 at
// the end of the stream. AVIERR_BUFFERTOOSMALL when not even one sample fits.
PLATFORM_API HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer,
    LONG bufferSize, LONG* bytes, LONG* samplesRead);

// A frame decoder for a video stream. `wanted` must be null: frames come as the decoder's
// default bitmap, 24 bits (16 bits 5-5-5 for 16-bit sources). Null when the stream's frames
// cannot be decoded.
PLATFORM_API PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// Frame `position` exactly: a packed bitmap (the 40-byte header, then the rows bottom-up, each
// padded to a multiple of 4 bytes), valid until the next call on this decoder; null when the
// frame cannot be had.
PLATFORM_API LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG position);
PLATFORM_API HRESULT AVIStreamGetFrameClose(PGETFRAME frames);

// Opens `file` for writing (mode OF_WRITE | OF_CREATE: made anew); `handler` must be null.
PLATFORM_API HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR name, UINT mode, GUID* handler);
// Drops one reference; the last one completes the file on disk.
PLATFORM_API ULONG AVIFileRelease(PAVIFILE file);
// A new stream of the file, described by `info` (a video stream: rate, scale, frame rectangle).
PLATFORM_API HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info);
// The compression options for `streams` streams. The platform asks the user; the stand-in takes
// the compressor from TORVIK_AVI_COMPRESSOR and answers FALSE (as for a cancelled dialog) when
// that names no compressor it has.
PLATFORM_API BOOL AVISaveOptions(
    HWND owner, UINT flags, int streams, PAVISTREAM* stream, LPAVICOMPRESSOPTIONS* options);
// A stream that compresses what is written to it and writes the result to `source`.
// AVIERR_UNSUPPORTED when there is no such compressor; `handler` must be null.
PLATFORM_API HRESULT AVIMakeCompressedStream(
    PAVISTREAM* compressed, PAVISTREAM source, const AVICOMPRESSOPTIONS* options, GUID* handler);
// The frame format of a written video stream: a BITMAPINFOHEADER of 24 bits, set once before the
// first frame (the file's header is written then).
PLATFORM_API HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
// Writes `samples` frames (1) at `start`: the pixel rows of a bitmap in the stream's format.
// Frames are written in order; a start beyond the next frame leaves empty frames between.
PLATFORM_API HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG size,
    DWORD flags, LONG* samplesWritten, LONG* bytesWritten);

// ---- Multimedia streams ----------------------------------------------------------------------
using MSPID = GUID;
using REFMSPID = const MSPID&;

// The classes of the multimedia streams, made with CoCreateInstance (platform/com.h).
PLATFORM_API extern const GUID CLSID_AMMultiMediaStream;
PLATFORM_API extern const GUID CLSID_AMAudioData;

PLATFORM_API extern const MSPID MSPID_PrimaryVideo;
PLATFORM_API extern const MSPID MSPID_PrimaryAudio;

PLATFORM_API extern const IID IID_IMultiMediaStream;
PLATFORM_API extern const IID IID_IAMMultiMediaStream;
PLATFORM_API extern const IID IID_IMediaStream;
PLATFORM_API extern const IID IID_IStreamSample;
PLATFORM_API extern const IID IID_IAudioMediaStream;
PLATFORM_API extern const IID IID_IAudioStreamSample;
PLATFORM_API extern const IID IID_IAudioData;
PLATFORM_API extern const IID IID_IMemoryData;
PLATFORM_API extern const IID IID_IDirectDrawMediaStream;
PLATFORM_API extern const IID IID_IDirectDrawStreamSample;

constexpr HRESULT MS_S_PENDING = 0x00040001;
constexpr HRESULT MS_S_NOUPDATE = 0x00040002;
constexpr HRESULT MS_S_ENDOFSTREAM = 0x00040003;
constexpr HRESULT MS_E_PURPOSEID = static_cast<HRESULT>(0x80040402u);
constexpr HRESULT MS_E_NOSTREAM = static_cast<HRESULT>(0x80040403u);
constexpr HRESULT MS_E_NOTINIT = static_cast<HRESULT>(0x80040406u);
constexpr HRESULT MS_E_BUSY = static_cast<HRESULT>(0x80040409u);
constexpr HRESULT MS_E_NOTRUNNING = static_cast<HRESULT>(0x80040411u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);

enum STREAM_TYPE { STREAMTYPE_READ = 0, STREAMTYPE_WRITE = 1, STREAMTYPE_TRANSFORM = 2 };
enum STREAM_STATE { STREAMSTATE_STOP = 0, STREAMSTATE_RUN = 1 };

// IAMMultiMediaStream::Initialize, AddMediaStream and OpenFile flags.
constexpr DWORD AMMSF_NOGRAPHTHREAD = 0x1;
constexpr DWORD AMMSF_ADDDEFAULTRENDERER = 0x1;
constexpr DWORD AMMSF_CREATEPEER = 0x2;
constexpr DWORD AMMSF_RENDERTOEXISTING = 0x0;
constexpr DWORD AMMSF_NOCLOCK = 0x4;
constexpr DWORD AMMSF_RUN = 0x4;

using PAPCFUNC = void (*)(uintptr_t);

struct IMediaStream;
struct IMultiMediaStream : IUnknown {
    // The stream of a purpose (MSPID_PrimaryAudio, MSPID_PrimaryVideo), with a reference.
    virtual HRESULT GetMediaStream(REFMSPID purposeId, IMediaStream** stream) = 0;
    // Runs (starts the stream's clock) or stops the decoding.
    virtual HRESULT SetState(STREAM_STATE state) = 0;
    virtual HRESULT GetState(STREAM_STATE* state) = 0;
};

// A multimedia stream over one file.
struct IAMMultiMediaStream : IMultiMediaStream {
    // Read mode only; `graph` must be null.
    virtual HRESULT Initialize(STREAM_TYPE type, DWORD flags, IUnknown* graph) = 0;
    // Adds the stream of a purpose; a video stream takes the DirectDraw object (IDirectDraw) its
    // samples' surfaces belong to, an audio stream nothing. `stream` may be null.
    virtual HRESULT AddMediaStream(
        IUnknown* streamObject, const MSPID* purposeId, DWORD flags, IMediaStream** stream)
        = 0;
    // Opens the file into the added streams (each takes the file's best stream of its kind;
    // VFW_E_INVALID_FILE_FORMAT when there is none at all); AMMSF_RUN also runs.
    virtual HRESULT OpenFile(LPCWSTR fileName, DWORD flags) = 0;
};

struct IMediaStream : IUnknown {
    virtual HRESULT GetInformation(MSPID* purposeId, STREAM_TYPE* type) = 0;
};

struct IStreamSample : IUnknown {
    // Fills the sample with the stream's next data. Synchronous without `event` (S_OK); with it,
    // MS_S_PENDING and the event is signalled when done. MS_S_ENDOFSTREAM when nothing is left,
    // MS_E_NOTRUNNING before the stream runs.
    virtual HRESULT Update(DWORD flags, HANDLE event, PAPCFUNC apc, uintptr_t apcData) = 0;
};

struct IAudioStreamSample : IStreamSample { };
struct IDirectDrawStreamSample : IStreamSample { };

// A memory block that audio samples fill.
struct IMemoryData : IUnknown {
    // Points the block at `data` of `size` bytes (the caller's memory); flags must be 0.
    virtual HRESULT SetBuffer(DWORD size, BYTE* data, DWORD flags) = 0;
    // The block's size, memory and the bytes of valid data in it (each may be null).
    virtual HRESULT GetInfo(DWORD* length, BYTE** data, DWORD* actualData) = 0;
    virtual HRESULT SetActual(DWORD actualData) = 0;
};
struct IAudioData : IMemoryData {
    virtual HRESULT GetFormat(WAVEFORMATEX* format) = 0;
    // PCM formats only.
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
};

// An audio stream: the file's sound decoded to 16-bit PCM at its own rate, mono or stereo.
struct IAudioMediaStream : IMediaStream {
    virtual HRESULT GetFormat(WAVEFORMATEX* format) = 0;
    // A sample that fills `data` (whose format must be the stream's).
    virtual HRESULT CreateSample(IAudioData* data, DWORD flags, IAudioStreamSample** sample) = 0;
};

// A video stream that decodes frames into DirectDraw surfaces of its DirectDraw object.
struct IDirectDrawPalette;
struct IDirectDrawMediaStream : IMediaStream {
    // The stream's frame size (DDSD_WIDTH | DDSD_HEIGHT in current; desc sizes 108); the other
    // arguments may be null.
    virtual HRESULT GetFormat(
        DDSURFACEDESC* current, IDirectDrawPalette** palette, DDSURFACEDESC* desired, DWORD* flags)
        = 0;
    // A sample that decodes into `rect` (null: all) of `surface` (an IDirectDrawSurface of a
    // 16-bit RGB layout); each Update waits until the frame is due on the stream's clock.
    virtual HRESULT CreateSample(
        IUnknown* surface, const RECT* rect, DWORD flags, IDirectDrawStreamSample** sample)
        = 0;
};
