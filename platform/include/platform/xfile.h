// The X file parser of the stand-in platform: reads DirectX "X" files (text or binary, with 32- or
// 64-bit floats, plain or MSZIP-compressed) into data objects laid out by their templates. A
// parser (DirectXFileCreate) holds the registered templates; an enumerator opened on a file or a
// memory block hands out the file's top-level data objects in order, each of which hands out its
// children: nested data objects, references to named objects (resolved on request) and binary
// objects. Data comes back packed as the template lays it out: WORD 2 bytes, DWORD 4, FLOAT 4,
// DOUBLE 8, CHAR/UCHAR 1, strings (STRING, LPSTR, CSTRING) as pointers to terminated text, UNICODE
// strings as pointers to terminated UTF-16 text (WCHAR) converted from the platform's code page,
// nested templates inline.
#pragma once

#include "platform/types.h"

// The parser's results (failures carry the facility of the 3D platform).
//@{
constexpr HRESULT DXFILE_OK = 0;
constexpr HRESULT DXFILEERR_BADOBJECT = static_cast<HRESULT>(0x88760352u);
constexpr HRESULT DXFILEERR_BADVALUE = static_cast<HRESULT>(0x88760353u);
constexpr HRESULT DXFILEERR_BADTYPE = static_cast<HRESULT>(0x88760354u);
constexpr HRESULT DXFILEERR_BADALLOC = static_cast<HRESULT>(0x88760356u);
constexpr HRESULT DXFILEERR_NOTFOUND = static_cast<HRESULT>(0x88760357u);
constexpr HRESULT DXFILEERR_FILENOTFOUND = static_cast<HRESULT>(0x88760359u);
constexpr HRESULT DXFILEERR_BADFILETYPE = static_cast<HRESULT>(0x8876035Du);
constexpr HRESULT DXFILEERR_BADFILEVERSION = static_cast<HRESULT>(0x8876035Eu);
constexpr HRESULT DXFILEERR_BADFILEFLOATSIZE = static_cast<HRESULT>(0x8876035Fu);
constexpr HRESULT DXFILEERR_BADFILECOMPRESSIONTYPE = static_cast<HRESULT>(0x88760360u);
constexpr HRESULT DXFILEERR_BADFILE = static_cast<HRESULT>(0x88760361u);
constexpr HRESULT DXFILEERR_PARSEERROR = static_cast<HRESULT>(0x88760362u);
constexpr HRESULT DXFILEERR_NOTEMPLATE = static_cast<HRESULT>(0x88760363u);
constexpr HRESULT DXFILEERR_BADARRAYSIZE = static_cast<HRESULT>(0x88760364u);
constexpr HRESULT DXFILEERR_BADDATAREFERENCE = static_cast<HRESULT>(0x88760365u);
constexpr HRESULT DXFILEERR_NOMOREOBJECTS = static_cast<HRESULT>(0x88760367u);
constexpr HRESULT DXFILEERR_NOMOREDATA = static_cast<HRESULT>(0x8876036Au);
//@}

// How CreateEnumObject finds the file: `source` is a file name, or a DXFILELOADMEMORY.
//@{
constexpr DWORD DXFILELOAD_FROMFILE = 0x0;
constexpr DWORD DXFILELOAD_FROMMEMORY = 0x2;
//@}
// A file held in memory.
struct DXFILELOADMEMORY {
    // The file's bytes.
    void* lpMemory;
    // Their count.
    DWORD dSize;
};

// Any object of a file: a data object, a reference or a binary object.
struct IDirectXFileObject : IUnknown {
    // Copies the object's name (terminated, "" when it has none) into `name` of `*length` bytes;
    // `*length` becomes the bytes needed. DXFILEERR_BADVALUE when the buffer is too small; a null
    // `name` only asks for the length.
    virtual HRESULT GetName(char* name, DWORD* length) = 0;
    // The object's GUID, all zero when it has none.
    virtual HRESULT GetId(GUID* id) = 0;
};

// A data object: its template, its data and its children.
struct IDirectXFileData : IDirectXFileObject {
    // The whole data (member null) or one member's, as the template lays it out; the pointer
    // stays valid while the object lives. DXFILEERR_BADDATAREFERENCE for an unknown member,
    // DXFILEERR_BADARRAYSIZE or DXFILEERR_NOMOREDATA when the values do not fill the layout,
    // DXFILEERR_NOTEMPLATE for an object whose template the parser does not know,
    // DXFILEERR_BADVALUE for a string where a number belongs (or the reverse) or UNICODE text
    // that is not valid in the code page.
    virtual HRESULT GetData(const char* member, DWORD* size, void** data) = 0;
    // The GUID of the object's template (all zero for an unknown template).
    virtual HRESULT GetType(const GUID** type) = 0;
    // The next child, a new reference the caller releases; DXFILEERR_NOMOREOBJECTS after the last.
    virtual HRESULT GetNextObject(IDirectXFileObject** child) = 0;
};

// A child that names another data object of the file.
struct IDirectXFileDataReference : IDirectXFileObject {
    // The object named; DXFILEERR_NOTFOUND when the file has none of that name or GUID.
    virtual HRESULT Resolve(IDirectXFileData** data) = 0;
};

// A child holding raw bytes.
struct IDirectXFileBinary : IDirectXFileObject {
    // The number of bytes.
    virtual HRESULT GetSize(DWORD* size) = 0;
    // Copies up to `size` bytes into `data`; `*read` becomes the count copied.
    virtual HRESULT Read(void* data, DWORD size, DWORD* read) = 0;
};

// The top-level data objects of one file, in file order.
struct IDirectXFileEnumObject : IUnknown {
    // The next one, a new reference; DXFILEERR_NOMOREOBJECTS after the last.
    virtual HRESULT GetNextDataObject(IDirectXFileData** data) = 0;
};

// The parser: its templates and the files opened with them.
struct IDirectXFile : IUnknown {
    // Parses the whole file (templates, then data objects); the first failure is returned
    // (DXFILEERR_FILENOTFOUND, DXFILEERR_BADFILETYPE, DXFILEERR_PARSEERROR, ...). A mesh's skin
    // weights naming vertices it does not have make the file DXFILEERR_BADFILE.
    virtual HRESULT CreateEnumObject(void* source, DWORD options, IDirectXFileEnumObject** enumerator) = 0;
    // Adds the templates of an X file held in memory (data objects in it are ignored).
    virtual HRESULT RegisterTemplates(void* data, DWORD size) = 0;
};

// A new parser without templates.
PLATFORM_API HRESULT DirectXFileCreate(IDirectXFile** parser);

// The interface ids of the parser's objects.
//@{
PLATFORM_API extern const IID IID_IDirectXFileObject;
PLATFORM_API extern const IID IID_IDirectXFileData;
PLATFORM_API extern const IID IID_IDirectXFileDataReference;
PLATFORM_API extern const IID IID_IDirectXFileBinary;
//@}

// The standard templates of the format as one X file, for RegisterTemplates.
//@{
PLATFORM_API extern const char D3DRM_XTEMPLATES[];
PLATFORM_API extern const DWORD D3DRM_XTEMPLATE_BYTES;
//@}

// The GUIDs of the standard templates.
//@{
PLATFORM_API extern const GUID TID_D3DRMHeader;
PLATFORM_API extern const GUID TID_D3DRMMesh;
PLATFORM_API extern const GUID TID_D3DRMMeshNormals;
PLATFORM_API extern const GUID TID_D3DRMMeshMaterialList;
PLATFORM_API extern const GUID TID_D3DRMMaterial;
PLATFORM_API extern const GUID TID_D3DRMMeshTextureCoords;
PLATFORM_API extern const GUID TID_D3DRMTextureFilename;
PLATFORM_API extern const GUID TID_D3DRMFrameTransformMatrix;
PLATFORM_API extern const GUID TID_D3DRMFrame;
//@}
