// The platform records that "dxenum.bin" stores, serialised field by field at the offsets of
// their 32-bit layouts, little-endian, whatever this build's native layout is.
#pragma once

#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "platform/dinput.h"
#include "platform/dsound.h"

#include <cstdint>
#include <vector>

std::vector<uint8_t> recordOf(const DDCAPS& caps);  // 380 bytes
std::vector<uint8_t> recordOf(const DDSURFACEDESC2& desc);  // 124 bytes
std::vector<uint8_t> recordOf(const DSCAPS& caps);  // 96 bytes
std::vector<uint8_t> recordOf(const DIDEVICEINSTANCEA& instance);  // 580 bytes
std::vector<uint8_t> recordOf(const DIDEVCAPS& caps);  // 44 bytes
std::vector<uint8_t> recordOf(const D3DDEVICEDESC& desc);  // 252 bytes
