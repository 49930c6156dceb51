// The default ResourceStream: one slot for the whole library, which the console empties when
// it shuts down.
#include "resource/DefaultStream.h"

namespace {

ResourceStream* current = nullptr;

}  // namespace

ResourceStream* defaultResourceStream() { return current; }

ResourceStream* setDefaultResourceStream(ResourceStream* stream)
{
    // Setting the default again must not release the very stream being kept.
    if (current && current != stream)
        current->release();
    current = stream;
    return stream;
}

void releaseDefaultResourceStream() { setDefaultResourceStream(nullptr); }
