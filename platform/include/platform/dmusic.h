// The DirectMusic stand-in: a performance that plays Standard MIDI File segments through
// software-synthesizer ports, each rendering into a DirectSound buffer, and a loader that reads
// the files. Objects come from CoCreateInstance (platform/com.h). Records keep the sizes the
// library writes into their dwSize fields.
#pragma once

#include "platform/dsound.h"
#include "platform/types.h"

using MUSIC_TIME = int32_t;
using REFERENCE_TIME = int64_t;

constexpr size_t DMUS_MAX_DESCRIPTION = 128;
constexpr size_t DMUS_MAX_NAME = 64;
constexpr size_t DMUS_MAX_CATEGORY = 64;
constexpr size_t DMUS_MAX_FILENAME = 260;

// Port capability flags and classes.
constexpr DWORD DMUS_PC_DLS = 0x00000001;
constexpr DWORD DMUS_PC_SOFTWARESYNTH = 0x00000004;
constexpr DWORD DMUS_PC_DIRECTSOUND = 0x00000080;
constexpr DWORD DMUS_PC_INPUTCLASS = 0;
constexpr DWORD DMUS_PC_OUTPUTCLASS = 1;

// Port parameters the caller sets (DMUS_PORTPARAMS::dwValidParams).
constexpr DWORD DMUS_PORTPARAMS_CHANNELGROUPS = 0x00000002;

// Object description fields (DMUS_OBJECTDESC::dwValidData).
constexpr DWORD DMUS_OBJ_CLASS = 0x00000002;
constexpr DWORD DMUS_OBJ_FILENAME = 0x00000010;
constexpr DWORD DMUS_OBJ_FULLPATH = 0x00000020;

// Segment notifications (DMUS_NOTIFICATION_PMSG::dwNotificationOption).
constexpr DWORD DMUS_NOTIFICATION_SEGSTART = 0;
constexpr DWORD DMUS_NOTIFICATION_SEGEND = 1;

constexpr DWORD DMUS_SEG_ALLTRACKS = 0x80000000;

// Results of our own for the loader and the performance.
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = static_cast<HRESULT>(0x88781181u);
constexpr HRESULT DMUS_E_LOADER_FORMATNOTSUPPORTED = static_cast<HRESULT>(0x88781182u);
constexpr HRESULT DMUS_E_INVALIDFILE = static_cast<HRESULT>(0x88781184u);
constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781185u);
constexpr HRESULT DMUS_E_PORT_NOT_RENDER = static_cast<HRESULT>(0x88781186u);
constexpr HRESULT DMUS_E_TYPE_UNSUPPORTED = static_cast<HRESULT>(0x88781189u);

// The capabilities of one port: 308 bytes.
struct DMUS_PORTCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    GUID guidPort;
    DWORD dwClass;
    DWORD dwType;
    DWORD dwMemorySize;
    DWORD dwMaxChannelGroups;
    DWORD dwMaxVoices;
    DWORD dwMaxAudioChannels;
    DWORD dwEffectFlags;
    WCHAR wszDescription[DMUS_MAX_DESCRIPTION];
};
static_assert(sizeof(DMUS_PORTCAPS) == 308);

// What the caller asks of a new port: 32 bytes.
struct DMUS_PORTPARAMS {
    DWORD dwSize;
    DWORD dwValidParams;
    DWORD dwVoices;
    DWORD dwChannelGroups;
    DWORD dwAudioChannels;
    DWORD dwSampleRate;
    DWORD dwEffectFlags;
    BOOL fShare;
};
static_assert(sizeof(DMUS_PORTPARAMS) == 32);

struct DMUS_VERSION {
    DWORD dwVersionMS;
    DWORD dwVersionLS;
};
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Which object the loader is asked for: 848 bytes.
struct DMUS_OBJECTDESC {
    DWORD dwSize;
    DWORD dwValidData;
    GUID guidObject;
    GUID guidClass;
    FILETIME ftDate;
    DMUS_VERSION vVersion;
    WCHAR wszName[DMUS_MAX_NAME];
    WCHAR wszCategory[DMUS_MAX_CATEGORY];
    WCHAR wszFileName[DMUS_MAX_FILENAME];
    int64_t llMemLength;
    BYTE* pbMemData;
};
static_assert(sizeof(DMUS_OBJECTDESC) == 848);

// A notification the performance queues for the caller.
struct DMUS_NOTIFICATION_PMSG {
    DWORD dwSize;
    REFERENCE_TIME rtTime;
    MUSIC_TIME mtTime;
    DWORD dwFlags;
    GUID guidNotificationType;
    DWORD dwNotificationOption;
    DWORD dwField1;
    DWORD dwField2;
};

struct IDirectMusicPort;
struct IDirectMusicSegment;
struct IDirectMusicSegmentState;

struct IDirectMusic : IUnknown {
    // The capabilities of port `index`; S_FALSE past the last port.
    virtual HRESULT EnumPort(DWORD index, DMUS_PORTCAPS* caps) = 0;
    virtual HRESULT CreatePort(
        REFCLSID port, DMUS_PORTPARAMS* params, IDirectMusicPort** created, IUnknown* outer)
        = 0;
};

struct IDirectMusicPort : IUnknown {
    // The DirectSound object and the buffer the synthesizer renders into.
    virtual HRESULT SetDirectSound(IDirectSound* directSound, IDirectSoundBuffer* buffer) = 0;
    virtual HRESULT Activate(BOOL active) = 0;
};

struct IDirectMusicSegment : IUnknown {
    virtual HRESULT SetParam(REFGUID type, DWORD group, DWORD index, MUSIC_TIME time, void* data) = 0;
};

struct IDirectMusicSegmentState : IUnknown { };

struct IDirectMusicPerformance : IUnknown {
    virtual HRESULT Init(IDirectMusic** music, IDirectSound* directSound, HWND window) = 0;
    virtual HRESULT PlaySegment(
        IDirectMusicSegment* segment, DWORD flags, REFERENCE_TIME startTime, IDirectMusicSegmentState** state)
        = 0;
    virtual HRESULT Stop(
        IDirectMusicSegment* segment, IDirectMusicSegmentState* state, MUSIC_TIME time, DWORD flags)
        = 0;
    virtual HRESULT AddNotificationType(REFGUID type) = 0;
    // The event signalled when a notification is queued (null: none).
    virtual HRESULT SetNotificationHandle(HANDLE event, REFERENCE_TIME minimum) = 0;
    // The oldest queued notification (S_OK), or S_FALSE when none is left.
    virtual HRESULT GetNotificationPMsg(DMUS_NOTIFICATION_PMSG** message) = 0;
    virtual HRESULT FreePMsg(DMUS_NOTIFICATION_PMSG* message) = 0;
    virtual HRESULT AddPort(IDirectMusicPort* port) = 0;
    virtual HRESULT RemovePort(IDirectMusicPort* port) = 0;
    virtual HRESULT AssignPChannelBlock(DWORD block, IDirectMusicPort* port, DWORD group) = 0;
    virtual HRESULT SetGlobalParam(REFGUID type, void* data, DWORD size) = 0;
    virtual HRESULT CloseDown() = 0;
};

struct IDirectMusicLoader : IUnknown {
    virtual HRESULT GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** object) = 0;
    virtual HRESULT SetSearchDirectory(REFGUID objectClass, const WCHAR* path, BOOL clear) = 0;
};

PLATFORM_API extern const GUID CLSID_DirectMusicPerformance;
PLATFORM_API extern const GUID CLSID_DirectMusicLoader;
PLATFORM_API extern const GUID CLSID_DirectMusicSegment;
PLATFORM_API extern const IID IID_IDirectMusic;
PLATFORM_API extern const IID IID_IDirectMusicPerformance;
PLATFORM_API extern const IID IID_IDirectMusicLoader;
PLATFORM_API extern const IID IID_IDirectMusicSegment;
PLATFORM_API extern const IID IID_IDirectMusicSegmentState;
PLATFORM_API extern const IID IID_IDirectMusicPort;
PLATFORM_API extern const GUID GUID_PerfAutoDownload;
PLATFORM_API extern const GUID GUID_NOTIFICATION_SEGMENT;
PLATFORM_API extern const GUID GUID_DirectMusicAllTypes;
PLATFORM_API extern const GUID GUID_StandardMIDIFile;
