// The exceptions the containers throw on misuse. Nothing inside the library catches them, so
// they reach the caller of the exported function that was running. Thrown by value, caught by
// reference.
#pragma once

#include "torvik/Export.h"
#include "torvik/String.h"

// The root of the library's exceptions: a message for the catcher.
class TORVIK_API Exception {
public:
    // An exception saying `message`.
    explicit Exception(const String& message);
    // A copy with the same message.
    Exception(const Exception& other);
    virtual ~Exception();

    // What went wrong, set by the thrower.
    String message;
};

// The family of failures where a caller broke a container's rules; never thrown by itself.
class TORVIK_API ConsistencyException : public Exception {
public:
    // A broken container rule, described by `message`.
    explicit ConsistencyException(const String& message);
    // A copy with the same message.
    ConsistencyException(const ConsistencyException& other);
    ~ConsistencyException() override;
};

// An index outside what the collection allows ("Index Out Of Bounds").
class TORVIK_API IndexOutOfBounds : public ConsistencyException {
public:
    // `index` asked of a collection holding `size` elements.
    IndexOutOfBounds(int index, int size);
    // A copy with the same index and size.
    IndexOutOfBounds(const IndexOutOfBounds& other);
    ~IndexOutOfBounds() override;

    // The index asked for.
    int index;
    // The collection's element count at that moment.
    int size;
};

// A copy that would put the same pointers into two collections while one of them owns its
// elements ("Destructive Copy"); nothing was changed.
class TORVIK_API DestructiveCopy : public ConsistencyException {
public:
    DestructiveCopy();
    // A copy of the exception.
    DestructiveCopy(const DestructiveCopy& other);
    ~DestructiveCopy() override;
};

// An iterator used after its snapshot was consumed ("Not Initialized").
class TORVIK_API NotInitialized : public ConsistencyException {
public:
    NotInitialized();
    // A copy of the exception.
    NotInitialized(const NotInitialized& other);
    ~NotInitialized() override;
};
