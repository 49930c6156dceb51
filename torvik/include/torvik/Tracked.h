// The protocol every object handed out by a factory follows: operation 0 `release` ends it
// (never delete it yourself), operation 1 `getTypeName` names its kind ("Bitmap", "Font", ...).
#pragma once

#include "torvik/Export.h"

// The first two operations of every object a factory hands out.
class TORVIK_API Tracked {
public:
    // Unregisters and deletes the object; 0. After DestroyConsole it answers 0 and leaves the
    // object allocated.
    virtual int release() = 0;
    // The object's tracking name.
    virtual const char* getTypeName() = 0;

protected:
    // Not virtual: each interface declares its virtual destructor after its last operation, so
    // the operations keep their slot numbers (release 0, getTypeName 1, the interface's from 2).
    ~Tracked() = default;
};
