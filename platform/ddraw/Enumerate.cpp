// The module functions: the list of display drivers and the DirectDraw object of one.
#include "backend/Display.h"
#include "ddraw/DirectDraw.h"
#include "host/Fault.h"

#include <new>
#include <string>

namespace {

// An all-zero GUID selects the primary driver, just as a null pointer does.
bool isNull(const GUID& guid) { return guid == GUID{}; }

}  // namespace

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context)
{
    if (HRESULT injected = platform::fault::take("DirectDrawEnumerateA"))
        return injected;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    std::vector<platform::DisplayDriver> drivers = platform::display().drivers();
    for (size_t i = 0; i < drivers.size(); ++i) {
        platform::DisplayDriver& driver = drivers[i];
        // The callback takes writable strings, so it gets copies that last only for the call.
        std::string description = driver.description, name = driver.name;
        // The primary driver is named without a GUID, the others by theirs.
        GUID* guid = i == 0 ? nullptr : &driver.guid;
        // A zero return ends the enumeration, which still succeeds.
        if (!callback(guid, description.data(), name.data(), context))
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** directDraw, IUnknown* outer)
{
    if (HRESULT injected = platform::fault::take("DirectDrawCreate"))
        return injected;
    if (!directDraw || outer)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    // The position in this list becomes the object's driver index, by which video memory in use is
    // counted.
    std::vector<platform::DisplayDriver> drivers = platform::display().drivers();
    if (drivers.empty())
        return DDERR_NODIRECTDRAWHW;
    // Stays -1 if no driver has the GUID, which is then an error rather than a fall back to the
    // primary driver.
    int chosen = -1;
    if (!guid || isNull(*guid)) {
        chosen = 0;
    } else {
        for (size_t i = 0; i < drivers.size(); ++i)
            if (drivers[i].guid == *guid)
                chosen = static_cast<int>(i);
    }
    if (chosen < 0)
        return DDERR_INVALIDDIRECTDRAWGUID;
    // The object keeps its own copy of the driver's description, so it does not depend on this
    // local list.
    auto* object = new (std::nothrow) platform::ddraw::DirectDraw(chosen, drivers[chosen]);
    if (!object)
        return DDERR_OUTOFMEMORY;
    *directDraw = object;
    return DD_OK;
}
