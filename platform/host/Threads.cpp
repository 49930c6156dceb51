// Threads and auto-/manual-reset events over std::thread, waited on through the host layer's
// clock (Sync.h), so a thread's timed waits are exact on the virtual machine. A handle is a
// SyncObject; closing a thread's handle detaches the thread, which runs on.
#include "host/Sync.h"
#include "platform/host.h"

#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

struct ThreadState {
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
};

struct SyncObject {
    enum class Kind { thread, event } kind;
    // thread
    std::shared_ptr<ThreadState> state;
    std::thread thread;
    // event
    bool manualReset = false;
    bool signalled = false;
};

SyncObject* asObject(HANDLE handle) { return static_cast<SyncObject*>(handle); }

}  // namespace

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD, DWORD* threadId)
{
    if (!start)
        return nullptr;
    auto object = new SyncObject{SyncObject::Kind::thread, std::make_shared<ThreadState>(), {}, false, false};
    std::shared_ptr<ThreadState> state = object->state;
    object->thread = std::thread([state, start, parameter] {
        DWORD code = start(parameter);
        std::lock_guard<std::mutex> guard(platform::sync::lock());
        state->done = true;
        state->exitCode = code;
        platform::sync::changed().notify_all();
    });
    if (threadId)
        *threadId = static_cast<DWORD>(std::hash<std::thread::id>{}(object->thread.get_id()));
    return object;
}

BOOL SetThreadPriority(HANDLE handle, int priority)
{
    SyncObject* object = asObject(handle);
    if (!object || object->kind != SyncObject::Kind::thread || !object->thread.joinable())
        return FALSE;
    // Best effort: ordinary users may not raise priorities on Linux; the request never fails the caller.
    if (priority > THREAD_PRIORITY_NORMAL) {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(object->thread.native_handle(), SCHED_OTHER, &param);
    }
    return TRUE;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode)
{
    SyncObject* object = asObject(handle);
    if (!object || object->kind != SyncObject::Kind::thread || !exitCode)
        return FALSE;
    std::lock_guard<std::mutex> guard(platform::sync::lock());
    *exitCode = object->state->exitCode;
    return TRUE;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR)
{
    return new SyncObject{SyncObject::Kind::event, nullptr, {}, manualReset != 0, initialState != 0};
}

BOOL SetEvent(HANDLE handle)
{
    SyncObject* object = asObject(handle);
    if (!object || object->kind != SyncObject::Kind::event)
        return FALSE;
    std::lock_guard<std::mutex> guard(platform::sync::lock());
    object->signalled = true;
    platform::sync::changed().notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    SyncObject* object = asObject(handle);
    if (!object || object->kind != SyncObject::Kind::event)
        return FALSE;
    std::lock_guard<std::mutex> guard(platform::sync::lock());
    object->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    SyncObject* object = asObject(handle);
    if (!object)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> guard(platform::sync::lock());
    bool ready;
    if (object->kind == SyncObject::Kind::thread) {
        ready = platform::sync::waitFor(guard, milliseconds, [&] { return object->state->done; });
    } else {
        ready = platform::sync::waitFor(guard, milliseconds, [&] { return object->signalled; });
        if (ready && !object->manualReset)
            object->signalled = false;
    }
    return ready ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle)
{
    SyncObject* object = asObject(handle);
    if (!object)
        return FALSE;
    if (object->kind == SyncObject::Kind::thread && object->thread.joinable()) {
        bool done;
        {
            std::lock_guard<std::mutex> guard(platform::sync::lock());
            done = object->state->done;
        }
        // A finished thread is joined at once; a running one (or a thread closing its own
        // handle) runs on, detached.
        if (done && object->thread.get_id() != std::this_thread::get_id())
            object->thread.join();
        else
            object->thread.detach();
    }
    delete object;
    return TRUE;
}
