// The loader (Objects.h): songs by file name, in the search directory or as a path, read whole
// and checked before a segment is made of them.
#include "dmusic/Objects.h"

#include "dmusic/Classes.h"
#include "dmusic/MidiFile.h"
#include "host/Fault.h"
#include "host/WideChar.h"

#include <fstream>

namespace platform::dmusic {

namespace {

// Larger files are no songs this stand-in plays.
constexpr std::streamoff maximumSongBytes = 16 << 20;

// Opening at the end makes tellg() give the file size, which is checked before memory is set aside
// for it: 16 << 20 allows 16,777,216 bytes. An empty file gets through the reading but fails the
// MIDI check, which needs at least 14 bytes.
HRESULT readSong(const std::string& path, std::vector<uint8_t>& song)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return DMUS_E_LOADER_FAILEDOPEN;
    std::streamoff size = file.tellg();
    if (size < 0 || size > maximumSongBytes)
        return DMUS_E_LOADER_FORMATNOTSUPPORTED;
    song.resize(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(song.data()), size))
        return DMUS_E_LOADER_FAILEDOPEN;
    return isStandardMidiFile(song.data(), song.size()) ? S_OK : DMUS_E_INVALIDFILE;
}

}  // namespace

std::span<const Loader::Interface> Loader::interfaces()
{
    static const Interface table[] = {answer<IDirectMusicLoader>(IID_IDirectMusicLoader)};
    return table;
}

std::span<const Segment::Interface> Segment::interfaces()
{
    static const Interface table[] = {answer<IDirectMusicSegment>(IID_IDirectMusicSegment)};
    return table;
}

// One directory serves all object classes, as the class id and the clear flag are ignored; each
// call replaces the previous directory.
HRESULT Loader::SetSearchDirectory(REFGUID, const WCHAR* path, BOOL)
{
    if (!path)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(lock);
    searchDirectory = host::narrowName(path, DMUS_MAX_FILENAME);
    return S_OK;
}

HRESULT Loader::GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (HRESULT injected = fault::take("IDirectMusicLoader::GetObject"); FAILED(injected))
        return injected;
    // The file name is the only way to identify a song here, so a descriptor without
    // DMUS_OBJ_FILENAME is refused.
    if (!desc || desc->dwSize != sizeof(DMUS_OBJECTDESC) || !(desc->dwValidData & DMUS_OBJ_FILENAME))
        return E_INVALIDARG;
    if ((desc->dwValidData & DMUS_OBJ_CLASS) && desc->guidClass != CLSID_DirectMusicSegment)
        return DMUS_E_TYPE_UNSUPPORTED;
    std::string name = host::narrowName(desc->wszFileName, DMUS_MAX_FILENAME);
    if (name.empty())
        return DMUS_E_LOADER_FAILEDOPEN;
    std::string path = name;
    // With a search directory of "music", the name "a.mid" becomes "music/a.mid"; with
    // DMUS_OBJ_FULLPATH or no directory set, the name is used unchanged. The lock covers only this
    // step, so the file is read without holding it.
    if (!(desc->dwValidData & DMUS_OBJ_FULLPATH)) {
        std::lock_guard<std::mutex> guard(lock);
        if (!searchDirectory.empty())
            path = searchDirectory + "/" + name;
    }
    std::vector<uint8_t> song;
    if (HRESULT result = readSong(path, song); FAILED(result))
        return result;
    auto* segment = new Segment(std::move(song));
    // QueryInterface takes the caller's reference and Release drops the one from creation. If
    // `iid` is not answered, that Release destroys the segment and the song with it.
    HRESULT result = segment->QueryInterface(iid, object);
    segment->Release();
    return result;
}

HRESULT Segment::SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void*)
{
    // The song is a Standard MIDI File from the start; the parameter only confirms it.
    return type == GUID_StandardMIDIFile ? S_OK : DMUS_E_TYPE_UNSUPPORTED;
}

HRESULT createLoader(REFIID iid, void** object)
{
    // Same hand-over as in GetObject: after a failed query the Release leaves no loader behind.
    auto* made = new Loader();
    HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

}  // namespace platform::dmusic
