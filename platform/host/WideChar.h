// Wide strings back to the platform's code page, for the stand-ins that take names as UTF-16.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <string>

namespace platform::host {

// `name` (UTF-16, up to its terminator or `limit` units) as UTF-8; a lone surrogate stands for
// itself.
std::string narrowName(LPCWSTR name, size_t limit = SIZE_MAX);

}  // namespace platform::host
