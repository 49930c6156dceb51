// The virtual machine's system side for tests: the version GetVersionExA reports, and modules,
// exports and interfaces taken away, so that code probing the platform sees an older or partial
// installation.
#pragma once

#include "platform/types.h"

#include <string>

namespace platform::testing {

// What GetVersionExA answers (platformId 1: the Windows 95 family, 2: NT); failing makes it fail.
void setVersion(DWORD major, DWORD minor, DWORD platformId);
void failVersionQuery(bool fail);

// LoadLibraryA of `module` fails from now on ("DDRAW.DLL", "DINPUT.DLL", "DSOUND.DLL").
void removeModule(const std::string& module);
// GetProcAddress of `name` in `module` fails from now on.
void removeExport(const std::string& module, const std::string& name);
// QueryInterface of the stand-ins answers E_NOINTERFACE for `iid` from now on.
void removeInterface(const IID& iid);

// Puts the version, modules, exports and interfaces back.
void restoreSystem();

}  // namespace platform::testing
