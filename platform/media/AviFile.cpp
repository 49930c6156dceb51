// The AVIFile module functions: argument checks, then the stream object's own operation.
#include "host/Fault.h"
#include "media/AviStream.h"

#include <algorithm>
#include <cstring>

using platform::media::AviStream;

namespace platform::media {

// Puts the flat AVIFile calls on top of stream and file objects. The defaults here let each kind
// of stream override only what it supports, so reading from a written stream, for example, gives
// AVIERR_UNSUPPORTED. The functions below turn a handle into an AviStream through impl and clear
// their output pointers or counts before anything can fail. Many then ask fault::take for an
// injected error, and a non-zero one is returned in place of the real work.
HRESULT AviStream::readFormat(LONG, LPVOID, LONG*) { return AVIERR_UNSUPPORTED; }
HRESULT AviStream::read(LONG, LONG, LPVOID, LONG, LONG*, LONG*) { return AVIERR_UNSUPPORTED; }
PGETFRAME AviStream::openFrames() { return nullptr; }
HRESULT AviStream::setFormat(LONG, LPVOID, LONG) { return AVIERR_UNSUPPORTED; }
HRESULT AviStream::write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) { return AVIERR_UNSUPPORTED; }

}  // namespace platform::media

namespace {

// Our own stream behind `stream`, or null for a pointer that is none (foreign or released).
AviStream* impl(PAVISTREAM stream) { return AviStream::from(stream); }

}  // namespace

// Nothing to set up: FFmpeg needs no global start on this version.
void AVIFileInit() { }
// Keeps no count of AVIFileInit calls and closes nothing; streams and files live until their own
// release.
void AVIFileExit() { }

HRESULT AVIStreamOpenFromFileA(
    PAVISTREAM* stream, LPCSTR file, FOURCC fccType, LONG param, UINT, GUID* handler)
{
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (HRESULT injected = platform::fault::take("AVIStreamOpenFromFileA"))
        return injected;
    // A custom handler is not supported, so it must be null. The number in param picks the nth
    // stream of the wanted type, counted by findStream.
    if (!file || handler || param < 0)
        return AVIERR_BADPARAM;
    // Starts as null and is filled only on success, so the caller gets null together with any
    // error.
    AviStream* opened = nullptr;
    HRESULT result = platform::media::openReadStream(file, fccType, param, &opened);
    *stream = opened;
    return result;
}

ULONG AVIStreamRelease(PAVISTREAM stream) { return impl(stream) ? stream->Release() : 0; }

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size)
{
    if (!impl(stream) || !info || size < 0)
        return AVIERR_BADPARAM;
    // Copies the smaller of the two sizes: a short buffer gets the front of the structure, and a
    // longer one keeps its tail untouched. The negative check above matters because size becomes
    // unsigned here.
    std::memcpy(info, &impl(stream)->description(), std::min<size_t>(size, sizeof(AVISTREAMINFOA)));
    return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream)
{
    return stream ? static_cast<LONG>(impl(stream)->description().dwStart) : -1;
}

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample)
{
    if (!impl(stream))
        return -1;
    const AVISTREAMINFOA& info = impl(stream)->description();
    if (info.dwRate == 0)
        return -1;
    // Rate over scale is samples per second. With scale 1 and rate 15, sample 30 is 30 * 1 * 1000
    // / 15 = 2000 ms. Widening sample first keeps the products in 64 bits, and the division drops
    // the fraction, so sample 1 is 66 ms.
    return static_cast<LONG>(int64_t{sample} * info.dwScale * 1000 / info.dwRate);
}

LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG milliseconds)
{
    if (!impl(stream))
        return -1;
    const AVISTREAMINFOA& info = impl(stream)->description();
    if (info.dwScale == 0)
        return -1;
    // The inverse, also cutting the fraction: at 15 samples a second, 66 ms is 990 / 1000, sample
    // 0, and 67 ms is 1005 / 1000, sample 1.
    return static_cast<LONG>(int64_t{milliseconds} * info.dwRate / (int64_t{info.dwScale} * 1000));
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size)
{
    // A null format is let through on purpose: the stream then answers with the size of its
    // record.
    if (!impl(stream) || !size)
        return AVIERR_BADPARAM;
    return impl(stream)->readFormat(position, format, size);
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
    LONG* bytes, LONG* samplesRead)
{
    if (bytes)
        *bytes = 0;
    if (samplesRead)
        *samplesRead = 0;
    // A null buffer is allowed only with size 0. The counts are already zeroed, so they are valid
    // on each error path.
    if (!impl(stream) || (!buffer && bufferSize != 0) || bufferSize < 0)
        return AVIERR_BADPARAM;
    if (HRESULT injected = platform::fault::take("AVIStreamRead"))
        return injected;
    return impl(stream)->read(start, samples, buffer, bufferSize, bytes, samplesRead);
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted)
{
    // Only the default picture format is offered, so a request for a particular one gets null, as
    // does a stream without pictures.
    if (!impl(stream) || wanted || platform::fault::take("AVIStreamGetFrameOpen"))
        return nullptr;
    return impl(stream)->openFrames();
}

HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR name, UINT mode, GUID* handler)
{
    if (!file)
        return AVIERR_BADPARAM;
    *file = nullptr;
    if (HRESULT injected = platform::fault::take("AVIFileOpenA"))
        return injected;
    // Files are opened here only to be written anew: both bits must be set, and OF_WRITE alone is
    // refused. Other mode bits are ignored.
    if (!name || handler || (mode & (OF_WRITE | OF_CREATE)) != (OF_WRITE | OF_CREATE))
        return AVIERR_BADPARAM;
    return platform::media::openWriteFile(name, file);
}

ULONG AVIFileRelease(PAVIFILE file) { return file ? file->Release() : 0; }

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info)
{
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (HRESULT injected = platform::fault::take("AVIFileCreateStreamA"))
        return injected;
    // Only null is caught here; createWriteStream checks that the file is one of our writers.
    if (!file || !info)
        return AVIERR_BADPARAM;
    AviStream* created = nullptr;
    HRESULT result = platform::media::createWriteStream(file, *info, &created);
    *stream = created;
    return result;
}

HRESULT AVIMakeCompressedStream(
    PAVISTREAM* compressed, PAVISTREAM source, const AVICOMPRESSOPTIONS* options, GUID* handler)
{
    if (!compressed)
        return AVIERR_BADPARAM;
    *compressed = nullptr;
    if (HRESULT injected = platform::fault::take("AVIMakeCompressedStream"))
        return injected;
    // The source is the stream that receives the compressed frames, and it must be one of ours.
    if (!impl(source) || !options || handler)
        return AVIERR_BADPARAM;
    AviStream* made = nullptr;
    HRESULT result = platform::media::createCompressedStream(impl(source), *options, &made);
    *compressed = made;
    return result;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size)
{
    if (!impl(stream) || !format || size <= 0)
        return AVIERR_BADPARAM;
    if (HRESULT injected = platform::fault::take("AVIStreamSetFormat"))
        return injected;
    return impl(stream)->setFormat(position, format, size);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG size, DWORD flags,
    LONG* samplesWritten, LONG* bytesWritten)
{
    if (samplesWritten)
        *samplesWritten = 0;
    if (bytesWritten)
        *bytesWritten = 0;
    // One frame per call, so samples must be exactly 1. The stream itself checks that start
    // doesn't go back before frames already written.
    if (!impl(stream) || !buffer || size < 0 || start < 0 || samples != 1)
        return AVIERR_BADPARAM;
    if (HRESULT injected = platform::fault::take("AVIStreamWrite"))
        return injected;
    return impl(stream)->write(start, samples, buffer, size, flags, samplesWritten, bytesWritten);
}
