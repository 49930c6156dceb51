// Lays a data object's values out by its template: primitives packed without padding, arrays
// sized by constants or by earlier members, nested templates inline, strings as pointers into the
// object (UNICODE ones converted to wide text through the host's code page). Each array is
// checked against the values left before it is filled, so a file cannot ask for more memory than
// its own values justify.
#include "xfile/XModel.h"

#include "platform/host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform::xfile {

namespace {

constexpr int maxNesting = 32;

class Layout {
public:
    Layout(DataObject& object, const Templates& templates)
        : object(object)
        , templates(templates)
        , scratch(maxNesting + 3)
    {
    }

    HRESULT run()
    {
        const Template& type = *object.type;
        // No value lays out to more than a double or a pointer: the data fits in this, and
        // shrinks to what was written.
        object.data.resize(object.values.size() * std::max(sizeof(double), sizeof(const char*)));
        std::vector<double> scalars(type.members.size(), 0);
        for (std::size_t k = 0; k < type.members.size(); ++k) {
            const std::size_t offset = at;
            const HRESULT result = member(type.members[k], scalars, k, 0);
            if (result != DXFILE_OK)
                return result;
            object.spans.push_back({type.members[k].name, offset, at - offset});
        }
        object.data.resize(at);
        return DXFILE_OK;
    }

private:
    const Template* find(const std::string& name) const
    {
        const std::shared_ptr<const Template>* found = templates.find(name);
        return found ? found->get() : nullptr;
    }

    // Whether an element of the member's type takes at least one value.
    bool takesValues(const Member& m, int nesting) const
    {
        if (m.type != Type::Template)
            return true;
        const Template* type = find(m.typeName);
        if (!type || nesting > maxNesting)
            return false;
        for (const Member& inner : type->members)
            if (takesValues(inner, nesting + 1))
                return true;
        return false;
    }

    // The primitive types of one element of `type`, in order, when all its members are
    // primitives, arrays of fixed size or nested templates of the same kind (a Vector, a
    // Matrix4x4); null for any other, which the general path lays out member by member.
    const std::vector<Type>* fixedTypes(const Template& type)
    {
        for (const auto& [known, types] : fixed)
            if (known == &type)
                return types.empty() ? nullptr : &types;
        std::vector<Type> types;
        if (!flatten(type, types, 0))
            types.clear();
        fixed.emplace_back(&type, std::move(types));
        return fixed.back().second.empty() ? nullptr : &fixed.back().second;
    }

    bool flatten(const Template& type, std::vector<Type>& out, int nesting) const
    {
        constexpr std::size_t most = 4096;
        if (nesting > maxNesting || type.members.empty())
            return false;
        for (const Member& m : type.members) {
            std::uint64_t count = 1;
            for (const Dimension& d : m.dimensions) {
                if (d.member >= 0 || (count *= d.count) > most)
                    return false;
            }
            if (m.type != Type::Template) {
                out.insert(out.end(), count, m.type);
            } else {
                const Template* inner = find(m.typeName);
                for (std::uint64_t i = 0; i < count; ++i)
                    if (!inner || !flatten(*inner, out, nesting + 1))
                        return false;
            }
            if (out.size() > most)
                return false;
        }
        return !out.empty();
    }

    // The element count of a member (1 for a scalar); DXFILEERR_BADARRAYSIZE beyond 32 bits.
    static HRESULT countOf(const Member& m, const std::vector<double>& scalars, std::uint64_t& count)
    {
        count = 1;
        for (const Dimension& d : m.dimensions) {
            const double size = d.member >= 0 ? scalars[d.member] : d.count;
            if (!(size >= 0 && size <= 0xFFFFFFFF))
                return DXFILEERR_BADARRAYSIZE;
            count *= static_cast<std::uint64_t>(size);
            if (count > 0xFFFFFFFF)
                return DXFILEERR_BADARRAYSIZE;
        }
        return DXFILE_OK;
    }

    // A primitive member or an array of them; a scalar's value is kept for the arrays after it.
    HRESULT primitiveMember(const Member& m, std::vector<double>& scalars, std::size_t index)
    {
        std::uint64_t count = 0;
        if (const HRESULT result = countOf(m, scalars, count); result != DXFILE_OK)
            return result;
        if (count > object.values.size() - next)
            return DXFILEERR_BADARRAYSIZE;
        if (m.dimensions.empty())
            scalars[index] = object.values[next].number;
        return primitives(m.type, count);
    }

    HRESULT member(const Member& m, std::vector<double>& scalars, std::size_t index, int nesting)
    {
        if (nesting > maxNesting)
            return DXFILEERR_BADTYPE;
        if (m.type != Type::Template)
            return primitiveMember(m, scalars, index);
        const Template* type = find(m.typeName);
        if (!type)
            return DXFILEERR_NOTEMPLATE;
        std::uint64_t count = 0;
        if (const HRESULT result = countOf(m, scalars, count); result != DXFILE_OK)
            return result;
        if (!takesValues(m, nesting))
            return DXFILE_OK;
        if (count > object.values.size() - next)
            return DXFILEERR_BADARRAYSIZE;
        if (const std::vector<Type>* types = fixedTypes(*type))
            return fixedElements(*types, count);
        // Elements of primitives only (a MeshFace: a count and that many indices) go member by
        // member without the general checks, which they cannot fail.
        const bool primitiveOnly = nesting < maxNesting
            && std::none_of(type->members.begin(), type->members.end(),
                [](const Member& inner) { return inner.type == Type::Template; });
        std::vector<double>& inner = scratch[nesting + 1];
        for (std::uint64_t i = 0; i < count; ++i) {
            inner.assign(type->members.size(), 0);
            for (std::size_t k = 0; k < type->members.size(); ++k) {
                const HRESULT result = primitiveOnly ? primitiveMember(type->members[k], inner, k)
                                                     : member(type->members[k], inner, k, nesting + 1);
                if (result != DXFILE_OK)
                    return result;
            }
        }
        return DXFILE_OK;
    }

    // `count` elements of a fixed template: a run of one type when all its members have that
    // type (vectors, matrices), else value after value.
    HRESULT fixedElements(const std::vector<Type>& types, std::uint64_t count)
    {
        const std::uint64_t left = object.values.size() - next;
        if (std::all_of(types.begin(), types.end(), [&](Type t) { return t == types[0]; })) {
            const std::uint64_t wanted = count * types.size();
            if (const HRESULT result = primitives(types[0], std::min(wanted, left)); result != DXFILE_OK)
                return result;
            return wanted > left ? DXFILEERR_NOMOREDATA : DXFILE_OK;
        }
        for (std::uint64_t i = 0; i < count; ++i)
            for (const Type t : types) {
                if (next >= object.values.size())
                    return DXFILEERR_NOMOREDATA;
                if (const HRESULT result = primitives(t, 1); result != DXFILE_OK)
                    return result;
            }
        return DXFILE_OK;
    }

    // The next `n` values (there are that many) as primitives of `type`, one loop per type.
    HRESULT primitives(Type type, std::uint64_t n)
    {
        switch (type) {
        case Type::Word:
            return numbers(n, [this](double d) { put(integer<std::uint16_t>(d)); });
        case Type::Dword:
            return numbers(n, [this](double d) { put(integer<std::uint32_t>(d)); });
        case Type::Sword:
            return numbers(n, [this](double d) { put(integer<std::int16_t>(d)); });
        case Type::Sdword:
            return numbers(n, [this](double d) { put(integer<std::int32_t>(d)); });
        case Type::Char:
            return numbers(n, [this](double d) { put(integer<std::int8_t>(d)); });
        case Type::Uchar:
            return numbers(n, [this](double d) { put(integer<std::uint8_t>(d)); });
        case Type::Float:
            return numbers(n, [this](double d) { put(single(d)); });
        case Type::Double:
            return numbers(n, [this](double d) { put(d); });
        case Type::String:
        case Type::Unicode:
            for (std::uint64_t i = 0; i < n; ++i) {
                const Value& value = object.values[next++];
                if (value.text < 0)
                    return DXFILEERR_BADVALUE;
                if (type == Type::String)
                    put(object.strings[value.text].c_str());
                else if (const HRESULT result = putWide(object.strings[value.text]); result != DXFILE_OK)
                    return result;
            }
            return DXFILE_OK;
        case Type::Template:
            break;
        }
        return DXFILEERR_BADTYPE;
    }

    template <typename Put> HRESULT numbers(std::uint64_t n, Put put)
    {
        const Value* values = object.values.data() + next;
        next += n;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (values[i].text >= 0)
                return DXFILEERR_BADVALUE;
            put(values[i].number);
        }
        return DXFILE_OK;
    }

    template <typename T> void put(T value)
    {
        std::memcpy(object.data.data() + at, &value, sizeof value);
        at += sizeof value;
    }

    // An integer of type T from a number, clamped to T's range (NaN becomes 0).
    template <typename T> static T integer(double number)
    {
        using Limits = std::numeric_limits<T>;
        if (number >= static_cast<double>(Limits::max()))
            return Limits::max();
        if (number <= static_cast<double>(Limits::lowest()))
            return Limits::lowest();
        return number == number ? static_cast<T>(number) : 0;
    }

    // A float from a number; beyond the float range, infinity of its sign.
    static float single(double number)
    {
        constexpr double largest = std::numeric_limits<float>::max();
        return number > largest ? std::numeric_limits<float>::infinity()
            : number < -largest ? -std::numeric_limits<float>::infinity()
                                : static_cast<float>(number);
    }

    // The text in the platform's code page as terminated UTF-16; text that is not valid in the
    // code page is a bad value.
    HRESULT putWide(const std::string& text)
    {
        if (text.size() > std::size_t(std::numeric_limits<int>::max()) - 1)
            return DXFILEERR_BADVALUE;
        // No byte of the code page makes more than one UTF-16 unit.
        std::vector<WCHAR> wide(text.size() + 1);
        const int bytes = static_cast<int>(text.size());
        const int units = bytes == 0
            ? 0
            : MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, wide.data(), static_cast<int>(wide.size()));
        if (bytes > 0 && units == 0)
            return DXFILEERR_BADVALUE;
        wide.resize(std::size_t(units) + 1);
        wide[std::size_t(units)] = 0;
        object.wideStrings.push_back(std::move(wide));
        put(static_cast<const WCHAR*>(object.wideStrings.back().data()));
        return DXFILE_OK;
    }

    DataObject& object;
    const Templates& templates;
    std::size_t next = 0;
    std::size_t at = 0;
    std::vector<std::pair<const Template*, std::vector<Type>>> fixed;
    // The member values of the template elements being laid out, one list per nesting level.
    std::vector<std::vector<double>> scratch;
};

}  // namespace

HRESULT layOut(DataObject& object, const Templates& templates)
{
    if (object.laidOut)
        return object.layoutResult;
    object.laidOut = true;
    if (!object.type)
        return object.layoutResult = DXFILEERR_NOTEMPLATE;
    object.layoutResult = Layout(object, templates).run();
    if (object.layoutResult != DXFILE_OK) {
        object.data.clear();
        object.spans.clear();
        object.wideStrings.clear();
    }
    return object.layoutResult;
}

}  // namespace platform::xfile
