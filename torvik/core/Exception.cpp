// The container exceptions: each carries its fixed message; IndexOutOfBounds adds the index
// asked for and the collection's size.
#include "torvik/Exception.h"

// In the initialiser the outer name is the member and the inner one the parameter, so the text is
// copied into the exception.
Exception::Exception(const String& message)
    : message(message)
{
}
Exception::Exception(const Exception& other) = default;
Exception::~Exception() = default;

ConsistencyException::ConsistencyException(const String& message)
    : Exception(message)
{
}
ConsistencyException::ConsistencyException(const ConsistencyException& other) = default;
ConsistencyException::~ConsistencyException() = default;

// Keeps both numbers for the handler. Asking an ObjectHashSet of three elements for index 5 gives
// index 5 and size 3, and taking from an empty one gives 0 and 0.
IndexOutOfBounds::IndexOutOfBounds(int index, int size)
    : ConsistencyException("Index Out Of Bounds")
    , index(index)
    , size(size)
{
}
IndexOutOfBounds::IndexOutOfBounds(const IndexOutOfBounds& other) = default;
IndexOutOfBounds::~IndexOutOfBounds() = default;

// ObjectHashSet throws this when either side of an assignment owns its elements.
DestructiveCopy::DestructiveCopy()
    : ConsistencyException("Destructive Copy")
{
}
DestructiveCopy::DestructiveCopy(const DestructiveCopy& other) = default;
DestructiveCopy::~DestructiveCopy() = default;

NotInitialized::NotInitialized()
    : ConsistencyException("Not Initialized")
{
}
NotInitialized::NotInitialized(const NotInitialized& other) = default;
NotInitialized::~NotInitialized() = default;
