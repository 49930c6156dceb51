// Class and interface identifiers of the media stand-in (values of our own).
#include "platform/media.h"

namespace {
// Builds the identifiers that the media objects are looked up by: one fixed pattern with the
// argument in its last byte, so the constants below differ in that byte alone. Each number has to
// stay unique, because lookups compare whole values and a repeated number would make two
// interfaces or purposes indistinguishable.
constexpr GUID mediaGuid(uint8_t n)
{
    return {0x7A0D1C05, 0x5B3E, 0x4C11, {0x9A, 0x51, 0x50, 0, 0, 0, 0, n}};
}
}  // namespace

const IID IID_IAVIFile = mediaGuid(0x01);
const IID IID_IAVIStream = mediaGuid(0x02);
const IID IID_IGetFrame = mediaGuid(0x03);
const GUID CLSID_AMMultiMediaStream = mediaGuid(0x10);
const GUID CLSID_AMAudioData = mediaGuid(0x11);
const MSPID MSPID_PrimaryVideo = mediaGuid(0x20);
const MSPID MSPID_PrimaryAudio = mediaGuid(0x21);
const IID IID_IMultiMediaStream = mediaGuid(0x30);
const IID IID_IAMMultiMediaStream = mediaGuid(0x31);
const IID IID_IMediaStream = mediaGuid(0x32);
const IID IID_IStreamSample = mediaGuid(0x33);
const IID IID_IAudioMediaStream = mediaGuid(0x34);
const IID IID_IAudioStreamSample = mediaGuid(0x35);
const IID IID_IAudioData = mediaGuid(0x36);
const IID IID_IMemoryData = mediaGuid(0x37);
const IID IID_IDirectDrawMediaStream = mediaGuid(0x38);
const IID IID_IDirectDrawStreamSample = mediaGuid(0x39);
