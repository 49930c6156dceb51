// The AVIFile objects behind the module functions: every IAVIStream the stand-in hands out is an
// AviStream (a stream read from a file, a stream written to one, or a compressing stream over a
// written one), so the functions dispatch through its virtual operations.
#pragma once

#include "host/Object.h"
#include "platform/media.h"

namespace platform::media {

class AviStream : public host::Object<AviStream, IAVIStream> {
public:
    static constexpr const char* interfaceName = "IAVIStream";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IAVIStream>(IID_IAVIStream),
        };
        return table;
    }

    const AVISTREAMINFOA& description() const { return info; }

    virtual HRESULT readFormat(LONG position, LPVOID format, LONG* size);
    virtual HRESULT read(
        LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samplesRead);
    virtual PGETFRAME openFrames();
    virtual HRESULT setFormat(LONG position, LPVOID format, LONG size);
    virtual HRESULT write(LONG start, LONG samples, LPVOID buffer, LONG size, DWORD flags,
        LONG* samplesWritten, LONG* bytesWritten);

protected:
    AVISTREAMINFOA info{};
};

// The stream objects of each kind (AviRead.cpp, AviWrite.cpp, Compressor.cpp).
HRESULT openReadStream(LPCSTR file, FOURCC type, LONG nth, AviStream** stream);
HRESULT openWriteFile(LPCSTR file, PAVIFILE* result);
HRESULT createWriteStream(PAVIFILE file, const AVISTREAMINFOA& info, AviStream** stream);
HRESULT createCompressedStream(AviStream* target, const AVICOMPRESSOPTIONS& options, AviStream** stream);
// The compressor a four-character code names, or none (Compressor.cpp).
bool haveCompressor(FOURCC handler);

}  // namespace platform::media
