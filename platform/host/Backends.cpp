// The bootstrap table of backends and the one-time choice between them.
// TORVIK_PLATFORM names one ("sdl", "virtual"); the default is the table's first entry, and
// when the named one cannot start (its probe fails) or no entry has the name, the table's last
// entry, which always starts, is used and the fallback is logged.
#include "backend/Backend.h"
#include "backend/Input.h"
#include "backend/sdl/SdlBackend.h"
#include "backend/virtual/VirtualMachine.h"
#include "platform/host.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

namespace {

struct BackendEntry {
    const char* name;
    const char* description;
    std::unique_ptr<Backend> (*create)();  // probes for real; null when unusable
};

const BackendEntry bootstrap[] = {
    {"sdl", "SDL2 window, display, input and audio device", sdl::createBackend},
    {"virtual", "scripted machine for tests (no display, no sound card)", virtualmachine::createBackend},
};
const BackendEntry& fallback = *std::prev(std::end(bootstrap));

std::unique_ptr<Backend> chosen;
std::once_flag chooseOnce;

const BackendEntry* entryNamed(const char* name)
{
    for (const BackendEntry& entry : bootstrap)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

void choose()
{
    const char* wanted = std::getenv("TORVIK_PLATFORM");
    if (!wanted || !*wanted)
        wanted = bootstrap[0].name;
    const BackendEntry* entry = entryNamed(wanted);
    if (entry)
        chosen = entry->create();
    if (chosen)
        return;
    std::string why = entry ? std::string("Platform backend '") + wanted + "' is not usable here"
                            : std::string("Unknown platform backend '") + wanted + "'";
    log(2, (why + "; using the " + fallback.name + " machine.").c_str());
    chosen = fallback.create();
}

}  // namespace

Backend& backend()
{
    std::call_once(chooseOnce, choose);
    return *chosen;
}

const char* backendName() { return backend().name(); }

DisplayBackend& display() { return backend().display(); }

input::InputBackend& input::inputBackend() { return backend().input(); }

namespace detail {
// The test API forces the virtual machine before anything chose.
void forceVirtualBackend()
{
    std::call_once(chooseOnce, [] { chosen = entryNamed("virtual")->create(); });
}
}  // namespace detail

}  // namespace platform
