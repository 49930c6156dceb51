// The media stand-in's creatable classes, for the object runtime's class table (host/Com.cpp).
#pragma once

#include "platform/types.h"

namespace platform::media {

// A new multimedia stream (CLSID_AMMultiMediaStream) or audio data block (CLSID_AMAudioData)
// answering `iid`.
HRESULT createMultiMediaStream(REFIID iid, void** object);
HRESULT createAudioData(REFIID iid, void** object);

}  // namespace platform::media
