// The library-wide default ResourceStream, used where a function is given no stream.
#pragma once

#include "torvik/ResourceStream.h"

// The current default (null when none is set).
ResourceStream* defaultResourceStream();
// Releases the default and forgets it (the shutdown step of the console).
void releaseDefaultResourceStream();
