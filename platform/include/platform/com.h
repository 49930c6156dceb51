// The object runtime of the stand-in platform: per-thread initialisation and creation of the
// platform's in-process classes by class id. A thread calls CoInitializeEx before it creates
// any object with CoCreateInstance, and CoUninitialize once for each successful call.
#pragma once

#include "platform/types.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// S_OK on the thread's first call, S_FALSE on every further one.
PLATFORM_API HRESULT CoInitializeEx(void* reserved, DWORD flags);
PLATFORM_API HRESULT CoInitialize(void* reserved);
PLATFORM_API void CoUninitialize();

// A new object of class `classId` answering `iid`. CO_E_NOTINITIALIZED on a thread that has not
// initialised the runtime; REGDB_E_CLASSNOTREG for a class this machine cannot make (the music
// classes without a soundfont, for instance); E_NOINTERFACE when the class lacks `iid`.
PLATFORM_API HRESULT CoCreateInstance(
    REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object);
