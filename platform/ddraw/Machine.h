// The machine-wide side of the DirectDraw stand-in: every live surface (for losing them all,
// restoring all of a DirectDraw object's and counting the video memory in use), the driver
// that holds exclusive mode, and the interface providers of other stand-ins.
#pragma once

#include "ddraw/Extensions.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::ddraw {

class Surface;
class DirectDraw;

std::mutex& machineLock();

// Live surfaces, in creation order (machineLock held by the caller).
std::vector<Surface*>& liveSurfaces();

// Bytes of video memory that the live surfaces of a driver occupy.
uint64_t videoMemoryInUse(int driverIndex);

// Marks every live surface lost (the user switched away; a mode change).
void loseAllSurfaces();

// The DirectDraw object holding exclusive full-screen mode, or null.
DirectDraw*& exclusiveOwner();

InterfaceProvider directDrawProvider(const IID& iid);
InterfaceProvider surfaceProvider(const IID& iid);

}  // namespace platform::ddraw
