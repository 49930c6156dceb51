// The chosen backend's input side, made once on first use.
#include "backend/Backend.h"
#include "backend/Input.h"

#include <memory>
#include <mutex>

namespace platform::input {

InputBackend& inputBackend()
{
    static std::unique_ptr<InputBackend> chosen;
    static std::once_flag once;
    std::call_once(
        once, [] { chosen = backend().isVirtual() ? virtualinput::create() : sdlinput::create(); });
    return *chosen;
}

}  // namespace platform::input
