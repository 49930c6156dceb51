// The music stand-in's creatable classes, for the object runtime's class table (host/Com.cpp).
#pragma once

#include "platform/types.h"

namespace platform::dmusic {

// A new performance answering `iid`, or REGDB_E_CLASSNOTREG when no soundfont can be found.
HRESULT createPerformance(REFIID iid, void** object);
HRESULT createLoader(REFIID iid, void** object);

}  // namespace platform::dmusic
