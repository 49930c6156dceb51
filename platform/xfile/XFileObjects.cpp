// The X file parser's platform objects: the parser with its registered templates, the
// enumerator of a parsed file, data objects, references and binary objects. Every object handed
// out shares the parsed file, which lives until the last of them is released.
#include "xfile/XModel.h"

#include "host/Object.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Loads X files into a shared parsed model and hands out objects that walk it. A parser collects
// templates, parses a file or memory block against them and returns an enumerator; that yields the
// top-level data objects, which in turn yield their children, nested data or references. Each of
// these holds a shared pointer to the parsed file next to plain references into it, so the model
// must not be rearranged once parsed. Templates have to be registered before loading a file that
// relies on them.
const IID IID_IDirectXFileObject
    = {0x8A5F9B01, 0x3C1D, 0x4E2A, {0x9B, 0x10, 0x58, 0x46, 0x69, 0x6C, 0x65, 0x01}};
const IID IID_IDirectXFileData
    = {0x8A5F9B02, 0x3C1D, 0x4E2A, {0x9B, 0x10, 0x58, 0x46, 0x69, 0x6C, 0x65, 0x02}};
const IID IID_IDirectXFileDataReference
    = {0x8A5F9B03, 0x3C1D, 0x4E2A, {0x9B, 0x10, 0x58, 0x46, 0x69, 0x6C, 0x65, 0x03}};
const IID IID_IDirectXFileBinary
    = {0x8A5F9B04, 0x3C1D, 0x4E2A, {0x9B, 0x10, 0x58, 0x46, 0x69, 0x6C, 0x65, 0x04}};

namespace platform::xfile {

namespace {

// A null `out` only asks for the size, including the terminator. "Cube" needs 5: a buffer of 4 is
// refused with the length set to 5 and nothing copied. An unnamed object gives an empty string of
// length 1.
HRESULT copyName(const std::string& name, char* out, DWORD* length)
{
    if (!length)
        return DXFILEERR_BADVALUE;
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!out) {
        *length = needed;
        return DXFILE_OK;
    }
    if (*length < needed) {
        *length = needed;
        return DXFILEERR_BADVALUE;
    }
    std::memcpy(out, name.c_str(), needed);
    *length = needed;
    return DXFILE_OK;
}

// The whole file, in one read where the system allows: DXFILEERR_FILENOTFOUND when it cannot be
// opened, DXFILEERR_BADFILE when it is no regular file or cannot be read to its end.
HRESULT readFile(const char* path, Bytes& bytes)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return DXFILEERR_FILENOTFOUND;
    struct stat status { };
    HRESULT result = DXFILE_OK;
    // Opening a directory for reading succeeds on POSIX, so the file type is checked too; the
    // reported size also means little for anything but a regular file.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        result = DXFILEERR_BADFILE;
    else
        bytes.resize(static_cast<std::size_t>(status.st_size));
    // One read may return less than asked, so the loop goes on from where it stopped. An empty
    // file skips it and succeeds with no bytes.
    for (std::size_t done = 0; result == DXFILE_OK && done < bytes.size();) {
        const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        // A signal arriving before any data was read is no failure; the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 here means the file ended before the size reported by fstat, for example
        // because it was shortened meanwhile.
        if (got <= 0)
            result = DXFILEERR_BADFILE;
        else
            done += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    return result;
}

// A caller's view of one data object in the parsed file. Several views of the same object can
// exist, each with its own place among the children.
class FileData final : public host::Object<FileData, IDirectXFileData> {
public:
    static constexpr const char* interfaceName = "IDirectXFileData";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IDirectXFileData>(IID_IDirectXFileData),
            answer<IDirectXFileObject>(IID_IDirectXFileObject),
        };
        return table;
    }
    FileData(std::shared_ptr<File> file, DataObject& object)
        : file(std::move(file))
        , object(object)
    {
    }

    HRESULT GetName(char* name, DWORD* length) override { return copyName(object.name, name, length); }
    HRESULT GetId(GUID* id) override
    {
        if (!id)
            return DXFILEERR_BADVALUE;
        *id = object.id;
        return DXFILE_OK;
    }
    HRESULT GetData(const char* member, DWORD* size, void** data) override
    {
        if (!size || !data)
            return DXFILEERR_BADVALUE;
        // Both the byte block and the member spans are read only after the layout succeeds, so a
        // layout error reaches the caller here and not at load time.
        const HRESULT result = layOut(object, file->templates);
        if (result != DXFILE_OK)
            return result;
        std::size_t offset = 0, bytes = object.data.size();
        if (member) {
            const DataObject::Span* found = nullptr;
            // The loop does not stop at a match, so if two spans carried the same member name the
            // last would win.
            for (const DataObject::Span& span : object.spans)
                if (span.member == member)
                    found = &span;
            if (!found)
                return DXFILEERR_BADDATAREFERENCE;
            // Without a member the whole block is returned. Either way the pointer leads into the
            // parsed file's own storage: the caller must not free it, nor use it after the last
            // object sharing the file is released. Zero bytes give a null pointer.
            offset = found->offset, bytes = found->size;
        }
        *size = static_cast<DWORD>(bytes);
        *data = bytes ? object.data.data() + offset : nullptr;
        return DXFILE_OK;
    }
    HRESULT GetType(const GUID** type) override
    {
        // Static because its address is handed out and must outlive the call; an object without a
        // type answers this all-zero id.
        static const GUID none{};
        if (!type)
            return DXFILEERR_BADVALUE;
        *type = object.type ? &object.type->id : &none;
        return DXFILE_OK;
    }
    // Defined after FileReference, since it creates one and needs the complete class.
    HRESULT GetNextObject(IDirectXFileObject** child) override;

private:
    std::shared_ptr<File> file;
    // Points into the model that `file` keeps alive. It is not const, because GetData may have to
    // lay the object out first.
    DataObject& object;
    std::size_t nextChild = 0;
};

// Stands for a child that names another object instead of containing one. The target is looked up
// when Resolve is called, not when the reference is handed out.
class FileReference final : public host::Object<FileReference, IDirectXFileDataReference> {
public:
    static constexpr const char* interfaceName = "IDirectXFileDataReference";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IDirectXFileDataReference>(IID_IDirectXFileDataReference),
            answer<IDirectXFileObject>(IID_IDirectXFileObject),
        };
        return table;
    }
    FileReference(std::shared_ptr<File> file, const Child& child)
        : file(std::move(file))
        , child(child)
    {
    }

    HRESULT GetName(char* name, DWORD* length) override { return copyName(child.name, name, length); }
    HRESULT GetId(GUID* id) override
    {
        if (!id)
            return DXFILEERR_BADVALUE;
        *id = child.id;
        return DXFILE_OK;
    }
    HRESULT Resolve(IDirectXFileData** data) override
    {
        if (!data)
            return DXFILEERR_BADVALUE;
        DataObject* target = nullptr;
        // A name takes precedence over the id: if the name is unknown, the id is not tried. Only
        // unnamed references search by id, and there the first match is kept.
        if (!child.name.empty()) {
            const auto found = file->byName.find(child.name);
            if (found != file->byName.end())
                target = found->second;
        } else {
            for (const auto& [id, object] : file->byId)
                if (id == child.id && !target)
                    target = object;
        }
        if (!target)
            return DXFILEERR_NOTFOUND;
        *data = new (std::nothrow) FileData(file, *target);
        return *data ? DXFILE_OK : DXFILEERR_BADALLOC;
    }

private:
    std::shared_ptr<File> file;
    const Child& child;
};

HRESULT FileData::GetNextObject(IDirectXFileObject** out)
{
    if (!out)
        return DXFILEERR_BADVALUE;
    *out = nullptr;
    // The cursor belongs to this view and only moves forward: with two children, the first two
    // calls return them and the third answers DXFILEERR_NOMOREOBJECTS. Starting over takes a new
    // view.
    if (nextChild >= object.children.size())
        return DXFILEERR_NOMOREOBJECTS;
    Child& child = object.children[nextChild++];
    // A child with an object of its own is nested data; one without is a reference, to be resolved
    // by name or id.
    if (child.object)
        *out = new (std::nothrow) FileData(file, *child.object);
    else
        *out = new (std::nothrow) FileReference(file, child);
    return *out ? DXFILE_OK : DXFILEERR_BADALLOC;
}

// Walks the top-level objects in their stored order, once. Objects it has returned stay usable
// after it is released, because each shares the file.
class FileEnumerator final : public host::Object<FileEnumerator, IDirectXFileEnumObject> {
public:
    static constexpr const char* interfaceName = "IDirectXFileEnumObject";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IDirectXFileEnumObject>(IID_IUnknown),
        };
        return table;
    }
    explicit FileEnumerator(std::shared_ptr<File> file)
        : file(std::move(file))
    {
    }

    HRESULT GetNextDataObject(IDirectXFileData** data) override
    {
        if (!data)
            return DXFILEERR_BADVALUE;
        *data = nullptr;
        if (next >= file->objects.size())
            return DXFILEERR_NOMOREOBJECTS;
        *data = new (std::nothrow) FileData(file, *file->objects[next++]);
        return *data ? DXFILE_OK : DXFILEERR_BADALLOC;
    }

private:
    std::shared_ptr<File> file;
    std::size_t next = 0;
};

class FileParser final : public host::Object<FileParser, IDirectXFile> {
public:
    static constexpr const char* interfaceName = "IDirectXFile";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IDirectXFile>(IID_IUnknown),
        };
        return table;
    }
    HRESULT CreateEnumObject(void* source, DWORD options, IDirectXFileEnumObject** enumerator) override
    {
        if (!source || !enumerator)
            return DXFILEERR_BADVALUE;
        *enumerator = nullptr;
        // Holds the contents only for the file case and is freed on return; a memory source is
        // parsed in place without a copy.
        Bytes bytes;
        const std::uint8_t* begin = nullptr;
        std::size_t size = 0;
        // `options` decides what `source` points to: a path string or a DXFILELOADMEMORY record.
        // The comparison is exact, so any other value, including combined flags, is refused.
        if (options == DXFILELOAD_FROMFILE) {
            if (const HRESULT result = readFile(static_cast<const char*>(source), bytes); result != DXFILE_OK)
                return result;
            begin = bytes.data(), size = bytes.size();
        } else if (options == DXFILELOAD_FROMMEMORY) {
            const auto* memory = static_cast<const DXFILELOADMEMORY*>(source);
            begin = static_cast<const std::uint8_t*>(memory->lpMemory), size = memory->dSize;
        } else {
            return DXFILEERR_BADVALUE;
        }
        auto file = std::make_shared<File>();
        // The file gets a template set of its own, built on the registered table. Templates
        // declared inside the file go there, so they do not reach later loads by the same parser.
        file->templates = Templates(registered);
        HRESULT result = parse(begin, size, file->templates, file.get());
        // The skin check needs the complete model, so it follows a successful parse. If either
        // fails, the half-built file is dropped and the enumerator stays null.
        if (result == DXFILE_OK)
            result = checkSkins(*file);
        if (result != DXFILE_OK)
            return result;
        *enumerator = new (std::nothrow) FileEnumerator(std::move(file));
        return *enumerator ? DXFILE_OK : DXFILEERR_BADALLOC;
    }
    HRESULT RegisterTemplates(void* data, DWORD size) override
    {
        if (!data)
            return DXFILEERR_BADVALUE;
        // Every load registers the standard block: it is parsed once for the process, and a
        // parser with no templates of its own shares that table.
        if (data == D3DRM_XTEMPLATES && size == D3DRM_XTEMPLATE_BYTES) {
            // A function-local static is initialised once even when several threads arrive
            // together; later callers reuse the finished table.
            static const std::shared_ptr<const TemplateTable> standard = [] {
                Templates table;
                parse(reinterpret_cast<const std::uint8_t*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES, table,
                    nullptr);
                return std::make_shared<const TemplateTable>(table.merged());
            }();
            if (!registered) {
                registered = standard;
                return DXFILE_OK;
            }
            // Files loaded earlier may still use the current table, so a changed copy replaces it
            // instead of an edit in place. Where names clash, the standard template wins.
            auto all = std::make_shared<TemplateTable>(*registered);
            for (const auto& [name, type] : *standard)
                all->insert_or_assign(name, type);
            registered = std::move(all);
            return DXFILE_OK;
        }
        // Parsing goes into a separate set, and the merged table is stored only on success, so a
        // block that fails halfway leaves the parser's templates as they were.
        Templates added(registered);
        const HRESULT result = parse(static_cast<const std::uint8_t*>(data), size, added, nullptr);
        if (result == DXFILE_OK)
            registered = std::make_shared<const TemplateTable>(added.merged());
        return result;
    }

private:
    // Null until the first successful registration. The table is const and may be shared between
    // parsers and files, so it is replaced, never modified.
    std::shared_ptr<const TemplateTable> registered;
};

}  // namespace

}  // namespace platform::xfile

// Creates a parser with no templates registered. Allocation failure comes back as
// DXFILEERR_BADALLOC with a null pointer, not as an exception.
HRESULT DirectXFileCreate(IDirectXFile** parser)
{
    if (!parser)
        return DXFILEERR_BADVALUE;
    *parser = new (std::nothrow) platform::xfile::FileParser;
    return *parser ? DXFILE_OK : DXFILEERR_BADALLOC;
}
