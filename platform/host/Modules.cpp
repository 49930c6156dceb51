// Modules by name: the platform layer's own services answer LoadLibraryA under the names of the
// platform's libraries ("DDRAW.DLL", "DINPUT.DLL", "DSOUND.DLL"), and GetProcAddress finds their
// entry points, so code that probes for them at run time finds what the stand-ins offer.
// A test can take a module or an export away (testing/System.h).
#include "host/System.h"

#include "platform/ddraw.h"
#include "platform/dinput.h"
#include "platform/dsound.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform::host {

namespace {

// Serves module and export lookups from a fixed table of library names and entry points. A module
// handle is the address of its table entry, which LoadLibraryA gives out and GetProcAddress and
// FreeLibrary compare with the table's addresses. The hide functions fill sets that the lookups
// and interfaceHidden consult under systemLock, and restoreSystem empties them again.
struct Export {
    const char* name;
    FARPROC entry;
};

struct Module {
    const char* name;
    std::vector<Export> exports;
};

const std::vector<Module>& modules()
{
    // Built on the first call and constant from then on. Its elements must not move, since their
    // addresses serve as handles.
    static const std::vector<Module> table = {
        {"DDRAW.DLL",
            {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)},
                {"DirectDrawEnumerateA", reinterpret_cast<FARPROC>(&DirectDrawEnumerateA)}}},
        {"DINPUT.DLL", {{"DirectInputCreateA", reinterpret_cast<FARPROC>(&DirectInputCreateA)}}},
        {"DSOUND.DLL",
            {{"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)},
                {"DirectSoundEnumerateA", reinterpret_cast<FARPROC>(&DirectSoundEnumerateA)}}},
    };
    return table;
}

// Guards the three collections below.
std::mutex systemLock;
// Names are kept in upper case, the form LoadLibraryA looks up.
std::set<std::string> hiddenModules;
// Pairs of module and export; the module is in upper case, the export keeps its case.
std::set<std::pair<std::string, std::string>> hiddenExports;
std::vector<IID> hiddenInterfaces;

std::string upper(std::string text)
{
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The executable's own module handle: any stable non-null value distinct from the libraries'.
char processModule;

}  // namespace

bool interfaceHidden(const IID& iid)
{
    std::lock_guard<std::mutex> guard(systemLock);
    return std::find(hiddenInterfaces.begin(), hiddenInterfaces.end(), iid) != hiddenInterfaces.end();
}

void hideInterface(const IID& iid)
{
    std::lock_guard<std::mutex> guard(systemLock);
    // Hiding an interface twice adds it twice, which is harmless: one match hides it, and
    // restoreSystem clears the whole list.
    hiddenInterfaces.push_back(iid);
}

void hideModule(const std::string& name)
{
    std::lock_guard<std::mutex> guard(systemLock);
    hiddenModules.insert(upper(name));
}

void hideExport(const std::string& module, const std::string& name)
{
    std::lock_guard<std::mutex> guard(systemLock);
    hiddenExports.insert({upper(module), name});
}

void restoreSystem()
{
    std::lock_guard<std::mutex> guard(systemLock);
    hiddenModules.clear();
    hiddenExports.clear();
    hiddenInterfaces.clear();
    // The version answer returns to its default together with the hidden names, under the same
    // lock.
    versionAnswer() = VersionAnswer{};
}

}  // namespace platform::host

using namespace platform::host;

HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name)
        return nullptr;
    // Only case is evened out: "ddraw.dll" finds DDRAW.DLL, but a name with a path in front does
    // not.
    std::string wanted = upper(name);
    std::lock_guard<std::mutex> guard(systemLock);
    // Hiding a module affects later loads; a handle obtained earlier still resolves its exports.
    if (hiddenModules.count(wanted))
        return nullptr;
    for (const Module& module : modules())
        if (wanted == module.name)
            return reinterpret_cast<HMODULE>(const_cast<Module*>(&module));
    return nullptr;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name)
{
    if (!handle || !name)
        return nullptr;
    std::lock_guard<std::mutex> guard(systemLock);
    for (const Module& module : modules()) {
        // The handle is compared and not read through, so an unknown one, or the executable's own,
        // ends in null.
        if (reinterpret_cast<HMODULE>(const_cast<Module*>(&module)) != handle)
            continue;
        // The table's module names are already in upper case, as hideExport stores them.
        if (hiddenExports.count({module.name, name}))
            return nullptr;
        // Compares the text, case included, not the pointers.
        for (const Export& entry : module.exports)
            if (std::string(name) == entry.name)
                return entry.entry;
    }
    return nullptr;
}

// Nothing is counted or unloaded, so a handle stays usable after this call. The executable's own
// handle answers FALSE.
BOOL FreeLibrary(HMODULE handle)
{
    for (const Module& module : modules())
        if (reinterpret_cast<HMODULE>(const_cast<Module*>(&module)) == handle)
            return TRUE;
    return FALSE;
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    // A null name asks for the executable itself, whose handle is the address of processModule.
    if (!name)
        return reinterpret_cast<HMODULE>(&processModule);
    std::string wanted = upper(name);
    for (const Module& module : modules())
        if (wanted == module.name)
            return reinterpret_cast<HMODULE>(const_cast<Module*>(&module));
    return nullptr;
}
