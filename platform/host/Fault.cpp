// The fault registry behind platform::fault and platform::testing::failNext.
#include "host/Fault.h"

#include "platform/testing.h"

#include <map>
#include <mutex>
#include <string>

namespace platform::fault {

namespace {
struct Pending {
    HRESULT result;
    int times;
};
std::mutex faultLock;
std::map<std::string, Pending, std::less<>> faults;
}  // namespace

HRESULT take(std::string_view operation)
{
    std::lock_guard<std::mutex> guard(faultLock);
    auto it = faults.find(operation);
    if (it == faults.end())
        return S_OK;
    HRESULT result = it->second.result;
    if (--it->second.times <= 0)
        faults.erase(it);
    return result;
}

bool pending(std::string_view operation)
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
}

void clear()
{
    std::lock_guard<std::mutex> guard(faultLock);
    faults.clear();
}

}  // namespace platform::fault
