// The object runtime (platform/com.h): a per-thread initialisation count and the table of the
// classes the stand-ins can make.
#include "platform/com.h"

#include "dmusic/Classes.h"
#include "media/Classes.h"
#include "platform/dmusic.h"
#include "platform/media.h"

namespace {

// Counts initialisations per thread and makes objects from a fixed table of class ids.
// CoCreateInstance needs a count above zero on the calling thread, then passes the interface id
// and out pointer to the matching entry and returns its result unchanged.
thread_local int initialisations = 0;

struct ClassEntry {
    const GUID* classId;
    HRESULT (*create)(REFIID iid, void** object);
};

const ClassEntry classes[] = {
    {&CLSID_DirectMusicPerformance, platform::dmusic::createPerformance},
    {&CLSID_DirectMusicLoader, platform::dmusic::createLoader},
    {&CLSID_AMMultiMediaStream, platform::media::createMultiMediaStream},
    {&CLSID_AMAudioData, platform::media::createAudioData},
};

}  // namespace

// The first call on a thread answers S_OK, nested ones S_FALSE; both add to the count.
HRESULT CoInitializeEx(void*, DWORD) { return initialisations++ == 0 ? S_OK : S_FALSE; }

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    // The count stops at zero, since a negative one would pass CoCreateInstance's check.
    if (initialisations > 0)
        --initialisations;
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (initialisations == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    for (const ClassEntry& entry : classes)
        if (*entry.classId == classId)
            return entry.create(iid, object);
    return REGDB_E_CLASSNOTREG;
}
