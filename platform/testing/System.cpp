// The system part of the test API (testing/System.h).
#include "platform/testing/System.h"

#include "host/System.h"

namespace platform::testing {

// Changes what the simulated system reports about itself: its version, and which modules, exports
// and interfaces appear to exist. The version answer is one shared object changed in place.
// Setting the numbers does not clear a failure asked for by failVersionQuery.
void setVersion(DWORD major, DWORD minor, DWORD platformId)
{
    host::VersionAnswer& answer = host::versionAnswer();
    answer.major = major;
    answer.minor = minor;
    answer.platformId = platformId;
}

void failVersionQuery(bool fail) { host::versionAnswer().fails = fail; }

void removeModule(const std::string& module) { host::hideModule(module); }

void removeExport(const std::string& module, const std::string& name) { host::hideExport(module, name); }

void removeInterface(const IID& iid) { host::hideInterface(iid); }

void restoreSystem() { host::restoreSystem(); }

}  // namespace platform::testing
