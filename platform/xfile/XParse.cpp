// The X file parser: checks the 16-byte header ("xof ", version 3.2 or 3.3, "txt ", "bin ",
// "tzip" or "bzip", 32- or 64-bit floats), inflates compressed bodies, then reads template
// definitions and data objects (values, nested objects and references) from the token stream.
// Nesting is bounded so that no file can exhaust the stack.
#include "xfile/XLexer.h"
#include "xfile/XModel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace platform::xfile {

// Turns an X file image into templates and data objects. `parse` checks the header, picks the
// plain or the inflated body, puts a Lexer over it and lets Parser pull tokens until the end or
// the first error. `Parser::run` sends each top-level item to `parseTemplate`, which adds to the
// shared Templates, or to `parseObject`, which looks its type up there and calls itself for nested
// objects. Order matters: an object gets only a template already read or registered, otherwise its
// type stays null though its content is still read. The hash and equality at the top serve the
// template tables.
std::size_t NameHash::operator()(std::string_view name) const noexcept
{
    // FNV-1a over the lower-case bytes.
    std::size_t hash = 14695981039346656037u;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the upper
    // bits of the hash. Only A to Z are folded, so "Mesh" and "MESH" give one hash.
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c))
            * 1099511628211u;
    return hash;
}

// Must agree with NameHash: names equal here have to hash alike, or a lookup would search the
// wrong bucket. The sizes are compared first because a view has no terminator to stop at.
bool NameEqual::operator()(std::string_view a, std::string_view b) const noexcept
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const std::shared_ptr<const Template>* Templates::find(std::string_view name) const
{
    // The parse's own templates are searched first, so a file's definition hides a registered one
    // of the same name. The pointer returned leads into the table, and a later `add` of that name
    // changes what it points at.
    if (const auto found = own.find(name); found != own.end())
        return &found->second;
    if (registered)
        if (const auto found = registered->find(name); found != registered->end())
            return &found->second;
    return nullptr;
}

void Templates::add(std::shared_ptr<const Template> type)
{
    // The key is a copy, independent of the template being moved in. On a repeated name the value
    // is replaced but the key keeps its first spelling; objects already parsed hold on to the
    // template they were given.
    const std::string name = type->name;
    own.insert_or_assign(name, std::move(type));
}

TemplateTable Templates::merged() const
{
    // `insert` leaves keys that are already present alone, so starting from the own table is what
    // lets own templates win over registered ones.
    TemplateTable all = own;
    if (registered)
        all.insert(registered->begin(), registered->end());
    return all;
}

namespace {

// Top-level objects are at depth 0 and `parseObject` refuses only a depth above this, so 129
// levels can be open at once.
constexpr int maxDepth = 128;

// Maps a type keyword to a member type. On false `type` is left as it was, and the caller then
// accepts only a template name, so VOID as a member type ends in a parse error.
bool isPrimitive(Tok kind, Type& type)
{
    switch (kind) {
    case Tok::Word:
        type = Type::Word;
        return true;
    case Tok::Dword:
        type = Type::Dword;
        return true;
    case Tok::Float:
        type = Type::Float;
        return true;
    case Tok::Double:
        type = Type::Double;
        return true;
    case Tok::Char:
        type = Type::Char;
        return true;
    case Tok::Uchar:
        type = Type::Uchar;
        return true;
    case Tok::Sword:
        type = Type::Sword;
        return true;
    case Tok::Sdword:
        type = Type::Sdword;
        return true;
    case Tok::Lpstr:
    case Tok::Cstring:
        type = Type::String;
        return true;
    case Tok::Unicode:
        type = Type::Unicode;
        return true;
    default:
        return false;
    }
}

class Parser {
public:
    Parser(Lexer& lexer, Templates& templates, File* file)
        : lexer(lexer)
        , templates(templates)
        , file(file)
    {
    }

    // The token is peeked first, so the choice is made before anything is consumed. Anything but a
    // template, a name or the end keeps the preset parse error.
    HRESULT run()
    {
        for (;;) {
            const Tok kind = lexer.peek().kind;
            if (kind == Tok::End)
                return DXFILE_OK;
            HRESULT result = DXFILEERR_PARSEERROR;
            if (kind == Tok::Template) {
                lexer.take();
                result = parseTemplate();
            } else if (kind == Tok::Name) {
                // Made on the heap because `parseObject` records its address in the file's
                // indexes; moving the unique_ptr into the list afterwards does not move the
                // object.
                auto object = std::make_unique<DataObject>();
                result = parseObject(*object, findTemplate(lexer.take().text), 0);
                if (result == DXFILE_OK && file)
                    file->objects.push_back(std::move(object));
            }
            if (result != DXFILE_OK)
                return result;
        }
    }

private:
    // Consumes the token even when it does not match, so a false result cannot be retried; every
    // caller gives up on it.
    bool expect(Tok kind) { return lexer.take().kind == kind; }

    // Hands out a shared owner instead of the table's pointer, so an object keeps its template
    // even if a later definition replaces it.
    std::shared_ptr<const Template> findTemplate(const std::string& name) const
    {
        const std::shared_ptr<const Template>* found = templates.find(name);
        return found ? *found : nullptr;
    }

    HRESULT parseTemplate()
    {
        // Members must end in a semicolon, which has to arrive as a token here. `parseObject`
        // switches skipping on, so it is switched off again before the name is read.
        lexer.skipSeparators(false);
        auto made = std::make_shared<Template>();
        // Copied, since `take` returns the lexer's single token, which the following `expect`
        // overwrites.
        Token name = lexer.take();
        if (name.kind != Tok::Name || !expect(Tok::OBrace))
            return DXFILEERR_PARSEERROR;
        made->name = name.text;
        if (lexer.peek().kind == Tok::Guid)
            made->id = lexer.take().guid;
        for (;;) {
            Token token = lexer.take();
            if (token.kind == Tok::CBrace)
                break;
            if (token.kind == Tok::OBracket) {
                // Restrictions (open, or the templates allowed as children) do not change the data.
                for (Tok kind = lexer.take().kind; kind != Tok::CBracket; kind = lexer.take().kind)
                    if (kind == Tok::End || kind == Tok::Error)
                        return DXFILEERR_PARSEERROR;
                continue;
            }
            // For `array DWORD v[n];` the keyword comes before the type, so the type is the token
            // after it.
            const bool array = token.kind == Tok::Array;
            if (array)
                token = lexer.take();
            Member member;
            if (!isPrimitive(token.kind, member.type)) {
                if (token.kind != Tok::Name)
                    return DXFILEERR_PARSEERROR;
                member.type = Type::Template;
                member.typeName = token.text;
            }
            // A plain member may go without a name, but an array may not.
            if (lexer.peek().kind == Tok::Name)
                member.name = lexer.take().text;
            else if (array)
                return DXFILEERR_PARSEERROR;
            while (array && lexer.peek().kind == Tok::OBracket) {
                lexer.take();
                Token size = lexer.take();
                Dimension dimension;
                if (size.kind == Tok::Integer || size.kind == Tok::Number) {
                    // Written as a negated range so that a NaN fails too. Whatever passes fits 32
                    // bits, which the cast below needs; a fraction is cut off, 2.5 giving 2.
                    if (!(size.number >= 0 && size.number <= 0xFFFFFFFF))
                        return DXFILEERR_PARSEERROR;
                    dimension.count = static_cast<std::uint32_t>(size.number);
                } else if (size.kind == Tok::Name) {
                    // Only finished members are in the list, so a size can name an earlier member
                    // but not the array itself. In `DWORD n; array DWORD v[n];` the size of `v`
                    // becomes member 0. Case counts here, unlike in template names.
                    const auto& members = made->members;
                    const auto found = std::find_if(
                        members.begin(), members.end(), [&](const Member& m) { return m.name == size.text; });
                    if (found == members.end())
                        return DXFILEERR_PARSEERROR;
                    dimension.member = static_cast<int>(found - members.begin());
                } else {
                    return DXFILEERR_PARSEERROR;
                }
                if (!expect(Tok::CBracket))
                    return DXFILEERR_PARSEERROR;
                member.dimensions.push_back(dimension);
            }
            if (array && member.dimensions.empty())
                return DXFILEERR_PARSEERROR;
            if (!expect(Tok::Semicolon))
                return DXFILEERR_PARSEERROR;
            made->members.push_back(std::move(member));
        }
        // Added only once the closing brace is reached, so a definition that fails leaves the
        // table as it was.
        templates.add(std::move(made));
        return DXFILE_OK;
    }

    // An object of the template `type` (null: one the parser does not know), after its
    // identifier.
    HRESULT parseObject(DataObject& object, std::shared_ptr<const Template> type, int depth)
    {
        if (depth > maxDepth)
            return DXFILEERR_PARSEERROR;
        object.type = std::move(type);
        // Set before the first token after the identifier is read, as it acts only on tokens not
        // yet read.
        lexer.skipSeparators(true);
        if (lexer.peek().kind == Tok::Name)
            object.name = std::move(lexer.take().text);
        if (!expect(Tok::OBrace))
            return DXFILEERR_PARSEERROR;
        if (lexer.peek().kind == Tok::Guid)
            object.id = lexer.take().guid;
        // `emplace` keeps the first object of a repeated name, while the list by GUID takes every
        // one. Both hold plain pointers, so the object must stay at its address while the file is
        // in use.
        if (file && !object.name.empty())
            file->byName.emplace(object.name, &object);
        if (file && !(object.id == GUID{}))
            file->byId.emplace_back(object.id, &object);

        for (;;) {
            // A reference to the lexer's one token: each case has to use or move what it needs
            // before the next peek or take.
            Token& token = lexer.take();
            switch (token.kind) {
            case Tok::Number:
                object.values.push_back({token.number, -1});
                // The `take` above left no token peeked, which `nextPlainNumber` requires. When it
                // returns false, the outer loop reads whatever came instead as an ordinary token.
                for (double more = 0; lexer.nextPlainNumber(more);)
                    object.values.push_back({more, -1});
                break;
            case Tok::Integer:
                object.values.push_back({token.number, -1});
                break;
            case Tok::IntegerList:
            case Tok::FloatList:
                appendList(object, token);
                break;
            case Tok::String:
                // The index is the string count before the push, so the first string is 0;
                // swapping the two lines would point each value one too far.
                object.values.push_back({0, static_cast<std::int32_t>(object.strings.size())});
                object.strings.push_back(std::move(token.text));
                break;
            // Binary files still hand these out; they carry no data.
            case Tok::Comma:
            case Tok::Semicolon:
                break;
            case Tok::Name: {
                Child child;
                child.object = std::make_unique<DataObject>();
                // The name is looked up before the nested call begins, since that call reads over
                // `token`.
                const HRESULT result = parseObject(*child.object, findTemplate(token.text), depth + 1);
                if (result != DXFILE_OK)
                    return result;
                object.children.push_back(std::move(child));
                break;
            }
            // A reference, as `{name}`, `{name GUID}` or `{GUID}`. It is stored unresolved with a
            // null `object`, so its target may come later in the file.
            case Tok::OBrace: {
                Child child;
                Token& target = lexer.take();
                if (target.kind == Tok::Name) {
                    child.name = std::move(target.text);
                    if (lexer.peek().kind == Tok::Guid)
                        child.id = lexer.take().guid;
                } else if (target.kind == Tok::Guid) {
                    child.id = target.guid;
                } else {
                    return DXFILEERR_PARSEERROR;
                }
                if (!expect(Tok::CBrace))
                    return DXFILEERR_PARSEERROR;
                object.children.push_back(std::move(child));
                break;
            }
            // The values are not compared with the template here; `layOut` fits them to it.
            case Tok::CBrace:
                return DXFILE_OK;
            default:
                return DXFILEERR_PARSEERROR;
            }
        }
    }

    // Widens a binary list into values. The items may lie at odd addresses in the file, hence
    // `memcpy`. Integers are taken as unsigned: four 0xFF bytes give 4294967295, not -1. The float
    // width is the one from the header.
    void appendList(DataObject& object, const Token& token)
    {
        const std::uint8_t* q = token.list;
        object.values.reserve(object.values.size() + token.count);
        for (std::uint32_t i = 0; i < token.count; ++i) {
            double value;
            if (token.kind == Tok::IntegerList) {
                std::uint32_t v;
                std::memcpy(&v, q, 4);
                value = v, q += 4;
            } else if (lexer.floatSize() == 4) {
                float v;
                std::memcpy(&v, q, 4);
                value = v, q += 4;
            } else {
                std::memcpy(&value, q, 8);
                q += 8;
            }
            object.values.push_back({value, -1});
        }
    }

    Lexer& lexer;
    Templates& templates;
    // Null when only templates are wanted: objects are still parsed, so their errors count, but
    // they are then dropped.
    File* file;
};

// Compares exactly four bytes, digits or not; `q` needs no terminator but must have four bytes to
// read.
bool digits(const std::uint8_t* q, const char* expected) { return std::memcmp(q, expected, 4) == 0; }

}  // namespace

// Templates read before an error stay in `templates`, even though the call as a whole fails.
HRESULT parse(const std::uint8_t* bytes, std::size_t size, Templates& templates, File* file)
{
    // The size test comes before any comparison, since the checks below read up to byte 15.
    if (!bytes || size < 16 || std::memcmp(bytes, "xof ", 4) != 0)
        return DXFILEERR_BADFILETYPE;
    if (std::memcmp(bytes + 4, "03", 2) != 0 || !(digits(bytes + 4, "0302") || digits(bytes + 4, "0303")))
        return DXFILEERR_BADFILEVERSION;
    const std::uint8_t* format = bytes + 8;
    const bool compressed = digits(format, "tzip") || digits(format, "bzip");
    const bool binary = digits(format, "bin ") || digits(format, "bzip");
    if (!compressed && !binary && !digits(format, "txt "))
        return DXFILEERR_BADFILETYPE;
    // The float size is demanded of text files too, although only binary lists use it here.
    int floatBytes = 0;
    if (digits(bytes + 12, "0032"))
        floatBytes = 4;
    else if (digits(bytes + 12, "0064"))
        floatBytes = 8;
    else
        return DXFILEERR_BADFILEFLOATSIZE;

    // Declared outside the branch because the lexer, and the list pointers in its tokens, point
    // into this buffer until `run` returns.
    std::vector<std::uint8_t> inflated;
    const std::uint8_t* body = bytes + 16;
    const std::uint8_t* end = bytes + size;
    if (compressed) {
        const HRESULT result = inflateBlocks(body, size - 16, inflated);
        if (result != DXFILE_OK)
            return result;
        body = inflated.data();
        end = body + inflated.size();
    }
    Lexer lexer(body, end, binary, floatBytes);
    Parser parser(lexer, templates, file);
    return parser.run();
}

}  // namespace platform::xfile
