// The fault registry behind platform::fault and platform::testing::failNext.
#include "host/Fault.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace platform::fault {

namespace {
// Maps an operation's name to the result to inject and the number of calls still to receive it.
// The map is touched only under faultLock, and faultCount follows its size, so the inline take and
// pending skip the lock while it is zero.
struct Pending {
    HRESULT result;
    int times;
};
std::mutex faultLock;
// std::less<> lets find take a string_view without building a string.
std::map<std::string, Pending, std::less<>> faults;
}  // namespace

constinit std::atomic<int> faultCount{0};

HRESULT takePending(std::string_view operation)
{
    std::lock_guard<std::mutex> guard(faultLock);
    auto it = faults.find(operation);
    if (it == faults.end())
        return S_OK;
    HRESULT result = it->second.result;
    // With times 2, the first call leaves 1, the second erases the entry.
    if (--it->second.times <= 0) {
        faults.erase(it);
        faultCount.store(static_cast<int>(faults.size()), std::memory_order_release);
    }
    return result;
}

bool isPending(std::string_view operation)
{
    std::lock_guard<std::mutex> guard(faultLock);
    return faults.find(operation) != faults.end();
}

void set(const std::string& operation, HRESULT result, int times)
{
    std::lock_guard<std::mutex> guard(faultLock);
    if (times <= 0)
        faults.erase(operation);
    else
        faults[operation] = Pending{result, times};
    faultCount.store(static_cast<int>(faults.size()), std::memory_order_release);
}

void clear()
{
    std::lock_guard<std::mutex> guard(faultLock);
    faults.clear();
    faultCount.store(0, std::memory_order_release);
}

}  // namespace platform::fault
