// The registry of live objects behind interface tracking, and the release protocol:
//
//     int Thing::release() { if (unregisterInterface(this) == 0) delete this; return 0; }
//
// Factories call registerInterface right after constructing an object.
#pragma once

class Tracked;

// Adds the object to the registry when tracking is on.
void registerInterface(Tracked* object);
// -1 once the console is gone (DestroyConsole ran and no new console exists): the object must
// then stay allocated, its platform objects went with the console. Otherwise removes the
// object's record (when tracking is on) and answers 0, so objects made and released before the
// first console are deleted as usual.
int unregisterInterface(Tracked* object);

// A factory's last step: an object whose construction failed (its last result is not 0) is
// deleted and null answered; any other is registered and answered. Null stays null.
template <class T> T* registeredIfMade(T* made)
{
    if (!made)
        return nullptr;
    if (made->getLastResult() != 0) {
        delete made;
        return nullptr;
    }
    registerInterface(made);
    return made;
}

// The console tells tracking whether it exists (set by newConsole, cleared by DestroyConsole).
void setConsoleExists(bool exists);
bool consoleExists();

// The diagnostics of the shutdown step: with tracking on, logs every object still registered,
// dumps forgotten bitmaps to DIAG<n>.bmp and logs the total.
void reportForgottenInterfaces();
