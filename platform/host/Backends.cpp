// The bootstrap table of backends and the one-time choice between them.
// TORVIK_PLATFORM names one ("sdl", "virtual"); the default is sdl, and when its probe fails
// (no video driver can start) the virtual machine is used and the fallback is logged.
#include "backend/Backend.h"
#include "backend/sdl/SdlBackend.h"
#include "backend/virtual/VirtualMachine.h"
#include "platform/host.h"

#include <cstdlib>
#include <cstring>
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

std::unique_ptr<Backend> chosen;
std::once_flag chooseOnce;

void choose()
{
    const char* wanted = std::getenv("TORVIK_PLATFORM");
    if (!wanted || !*wanted)
        wanted = "sdl";
    for (const BackendEntry& entry : bootstrap) {
        if (std::strcmp(entry.name, wanted) != 0)
            continue;
        chosen = entry.create();
        if (chosen)
            return;
        log(2, (std::string("Platform backend '") + entry.name + "' is not usable here; using the virtual machine.").c_str());
        break;
    }
    if (!chosen && std::strcmp(wanted, "sdl") != 0 && std::strcmp(wanted, "virtual") != 0)
        log(2, (std::string("Unknown platform backend '") + wanted + "'; using the virtual machine.").c_str());
    if (!chosen)
        chosen = virtualmachine::createBackend();
}

}  // namespace

Backend& backend()
{
    std::call_once(chooseOnce, choose);
    return *chosen;
}

const char* backendName() { return backend().name(); }

namespace detail {
// The test API forces the virtual machine before anything chose.
void forceVirtualBackend()
{
    std::call_once(chooseOnce, [] { chosen = virtualmachine::createBackend(); });
}
}  // namespace detail

}  // namespace platform
