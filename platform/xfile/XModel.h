// The X file parser's model: templates (members with their types and array sizes), parsed data
// objects (their values in file order, strings and children) and a parsed file with its names.
// The parser fills it; the objects of the platform interface read from it.
#pragma once

#include "platform/xfile.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::xfile {

// Bytes whose growth leaves the new ones unset: file images and layouts write every byte they
// keep, so zeroing them first would only cost time.
template <typename T> struct Unset : std::allocator<T> {
    using value_type = T;
    template <typename U> struct rebind {
        using other = Unset<U>;
    };
    Unset() = default;
    template <typename U> Unset(const Unset<U>&) noexcept { }
    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const Unset<U>&) const noexcept { return true; }
};
using Bytes = std::vector<std::uint8_t, Unset<std::uint8_t>>;

// String is STRING, LPSTR and CSTRING (text as the file has it), Unicode is UNICODE (wide text).
enum class Type : std::uint8_t {
    Word,
    Dword,
    Float,
    Double,
    Char,
    Uchar,
    Sword,
    Sdword,
    String,
    Unicode,
    Template
};

// An array size: a fixed count, or the value of an earlier member of the same template.
struct Dimension {
    std::uint32_t count = 0;
    int member = -1;
};

struct Member {
    Type type = Type::Dword;
    std::string typeName;
    std::string name;
    std::vector<Dimension> dimensions;
};

struct Template {
    std::string name;
    GUID id{};
    std::vector<Member> members;
};

// Template names compare without regard to case: files in the wild do not agree on it.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept;
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
using TemplateTable = std::unordered_map<std::string, std::shared_ptr<const Template>, NameHash, NameEqual>;

// The templates one parse sees: its own over those registered with the parser, which it shares
// rather than copies (every load registers the same standard block).
class Templates {
public:
    Templates() = default;
    explicit Templates(std::shared_ptr<const TemplateTable> registered)
        : registered(std::move(registered))
    {
    }

    // The template of that name, or null.
    const std::shared_ptr<const Template>* find(std::string_view name) const;
    // Adds or replaces a template of the parse's own.
    void add(std::shared_ptr<const Template> type);
    // Registered and own templates in one table, own ones first.
    TemplateTable merged() const;

private:
    std::shared_ptr<const TemplateTable> registered;
    TemplateTable own;
};

// One value of a data object: a number, or (text >= 0) the object's string of that index.
struct Value {
    double number;
    std::int32_t text;
};

struct DataObject;

// A child: a nested data object, a reference by name and/or GUID, or skipped binary data.
struct Child {
    std::unique_ptr<DataObject> object;
    std::string name;
    GUID id{};
};

struct DataObject {
    std::shared_ptr<const Template> type;
    std::string name;
    GUID id{};
    std::vector<Value> values;
    std::vector<std::string> strings;
    std::vector<Child> children;

    // The data as the template lays it out, made on the first request.
    struct Span {
        std::string member;
        std::size_t offset, size;
    };
    bool laidOut = false;
    HRESULT layoutResult = DXFILE_OK;
    Bytes data;
    std::vector<Span> spans;
    // The UNICODE members' text as terminated UTF-16, which the data points into.
    std::vector<std::vector<WCHAR>> wideStrings;
};

struct File {
    Templates templates;
    std::vector<std::unique_ptr<DataObject>> objects;
    std::unordered_map<std::string, DataObject*> byName;
    std::vector<std::pair<GUID, DataObject*>> byId;
};

// Parses an X file image: its templates are added to `templates`; with a `file`, its data
// objects are kept there (the templates they name looked up in `templates`).
HRESULT parse(const std::uint8_t* bytes, std::size_t size, Templates& templates, File* file);

// DXFILEERR_BADFILE when a SkinWeights child of a mesh names a vertex the mesh does not have or
// does not give one weight per index; the result of laying it out when that fails.
HRESULT checkSkins(File& file);

// Inflates the MSZIP blocks that follow a compressed file's header into `out`.
HRESULT inflateBlocks(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out);

// Fills the object's data and spans from its values by its template's layout (once).
HRESULT layOut(DataObject& object, const Templates& templates);

}  // namespace platform::xfile
