// The X file parser stand-in: the same cube in text, binary and compressed form gives the same
// objects and data; data laid out by template (arrays sized by members, nested templates,
// strings); references resolved; every sample file parses or is refused with a parser result;
// truncated, corrupted and oversized inputs are refused.
#include "TestSupport.h"
#include "platform/xfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Feeds X file images held in memory through the IDirectXFile interfaces and checks what comes
// back against a second encoding or fixed values. Parser owns the file object with the D3DRM
// templates registered; walkFile opens an image on it and passes the top-level objects to walk,
// which recurses into their children. The walk leaves a text outline and, if asked, the raw mesh
// bytes, so two encodings can be compared with plain equality. Tokens builds binary images by
// hand, and binaryOf uses it to turn a whole text file into one.
struct Parser {
    Parser()
    {
        EXPECT_EQ(DirectXFileCreate(&file), DXFILE_OK);
        // The templates must be registered before a file is opened, since many inputs below use
        // Mesh without declaring it. The cast is there because the interface takes a non-const
        // pointer.
        EXPECT_EQ(
            file->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES), DXFILE_OK);
    }
    ~Parser() { file->Release(); }

    // The size is passed explicitly, so zero bytes inside a binary image survive. The descriptor
    // points into `text` itself; one test passes a temporary and reads data after it is gone, so
    // the tests rely on the bytes not being needed once this returns.
    HRESULT open(const std::string& text, IDirectXFileEnumObject** enumerator)
    {
        DXFILELOADMEMORY memory{const_cast<char*>(text.data()), static_cast<DWORD>(text.size())};
        return file->CreateEnumObject(&memory, DXFILELOAD_FROMMEMORY, enumerator);
    }

    IDirectXFile* file = nullptr;
};

std::string nameOf(IDirectXFileObject* object)
{
    char name[512];
    // Goes in as the capacity of the buffer.
    DWORD length = sizeof name;
    EXPECT_EQ(object->GetName(name, &length), DXFILE_OK);
    return name;
}

// A line per object: depth, template data size (or "?" for an unknown template), name, and
// "->" for references; the walk stops at the first failure, which is returned.
HRESULT walk(IDirectXFileData* data, int depth, std::string& out, std::vector<std::uint8_t>* meshData)
{
    const GUID* type = nullptr;
    data->GetType(&type);
    DWORD size = 0;
    void* bytes = nullptr;
    // A null member name asks for the data of the whole object.
    const HRESULT got = data->GetData(nullptr, &size, &bytes);
    if (got != DXFILE_OK && got != DXFILEERR_NOTEMPLATE)
        return got;
    out += std::string(depth, ' ') + (got == DXFILE_OK ? std::to_string(size) : "?") + " " + nameOf(data)
        + "\n";
    // Meshes are appended in walk order, so equal vectors mean equal content in equal order. Only
    // Mesh is collected: it holds plain numbers, while a string member is stored as a pointer,
    // whose bytes would differ between two parses of the same file.
    if (meshData && *type == TID_D3DRMMesh)
        meshData->insert(
            meshData->end(), static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
    for (;;) {
        IDirectXFileObject* child = nullptr;
        const HRESULT next = data->GetNextObject(&child);
        // Running out of children is the normal end of this level, not a failure.
        if (next == DXFILEERR_NOMOREOBJECTS)
            return DXFILE_OK;
        if (next != DXFILE_OK)
            return next;
        IDirectXFileData* inner = nullptr;
        IDirectXFileDataReference* reference = nullptr;
        HRESULT result = DXFILE_OK;
        // The interface a child answers to tells its kind: nested data is walked, a reference is
        // resolved, and a child with neither is released without adding a line.
        if (child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&inner)) == S_OK) {
            result = walk(inner, depth + 1, out, meshData);
            inner->Release();
        } else if (child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&reference))
            == S_OK) {
            IDirectXFileData* target = nullptr;
            // The target is only named, not walked, so a shared object is not listed again in full
            // and a reference back to an ancestor cannot make the recursion endless.
            result = reference->Resolve(&target);
            if (result == DXFILE_OK) {
                out += std::string(depth + 1, ' ') + "-> " + nameOf(target) + "\n";
                target->Release();
            }
            reference->Release();
        }
        // QueryInterface took a reference of its own, so the child needs this release besides the
        // one on `inner` or `reference`. The result is looked at only afterwards, so a failure
        // releases everything too.
        child->Release();
        if (result != DXFILE_OK)
            return result;
    }
}

// The result may come from opening, from enumerating or from the walk. On failure `out` and
// `meshData` keep what was gathered up to that point.
HRESULT walkFile(
    Parser& parser, const std::string& bytes, std::string& out, std::vector<std::uint8_t>* meshData = nullptr)
{
    IDirectXFileEnumObject* enumerator = nullptr;
    HRESULT result = parser.open(bytes, &enumerator);
    if (result != DXFILE_OK)
        return result;
    for (;;) {
        IDirectXFileData* data = nullptr;
        result = enumerator->GetNextDataObject(&data);
        if (result == DXFILEERR_NOMOREOBJECTS) {
            // The end of the enumeration counts as success for the whole file.
            result = DXFILE_OK;
            break;
        }
        if (result != DXFILE_OK)
            break;
        // A failure leaves the loop by break rather than by return, so both the object and the
        // enumerator are still released.
        result = walk(data, 0, out, meshData);
        data->Release();
        if (result != DXFILE_OK)
            break;
    }
    enumerator->Release();
    return result;
}

// A literal with its zero bytes.
template <std::size_t N> std::string bytes(const char (&literal)[N]) { return std::string(literal, N - 1); }

std::string sample(const std::string& name)
{
    return testsupport::readText(testsupport::testData("x/" + name));
}

TEST(XFileParser, TheCubeReadsTheSameInTextBinaryAndCompressedForm)
{
    Parser parser;
    std::string text, binary, compressed;
    std::vector<std::uint8_t> textMesh, binaryMesh, compressedMesh;
    ASSERT_EQ(walkFile(parser, sample("assimp/test_cube_text.x"), text, &textMesh), DXFILE_OK);
    ASSERT_EQ(walkFile(parser, sample("assimp/test_cube_binary.x"), binary, &binaryMesh), DXFILE_OK);
    ASSERT_EQ(
        walkFile(parser, sample("assimp/test_cube_compressed.x"), compressed, &compressedMesh), DXFILE_OK);
    EXPECT_EQ(text, binary);
    EXPECT_EQ(text, compressed);
    EXPECT_EQ(textMesh, binaryMesh);
    EXPECT_EQ(textMesh, compressedMesh);
    // Three empty outlines would also be equal, so this and the checks below prove that something
    // was read, a resolved reference included.
    EXPECT_NE(text.find("-> "), std::string::npos) << text;
    ASSERT_GE(textMesh.size(), 4u);
    std::uint32_t vertices;
    // Mesh data starts with its vertex count as a 32-bit number. It is copied out because a byte
    // vector promises no alignment for it.
    std::memcpy(&vertices, textMesh.data(), 4);
    EXPECT_GT(vertices, 0u);
}

// A binary token stream, built token by token.
struct Tokens {
    std::string bytes;
    Tokens& token(std::uint16_t code) { return raw(&code, 2); }
    Tokens& dword(std::uint32_t value) { return raw(&value, 4); }
    // A name is token 1, a 32-bit length and the characters without a terminator: "Mesh" takes 2 +
    // 4 + 4 = 10 bytes.
    Tokens& name(const std::string& text)
    {
        return token(1).dword(static_cast<std::uint32_t>(text.size())).raw(text.data(), text.size());
    }
    // One token and one count cover the whole list; the values follow with no separators between
    // them.
    Tokens& integers(std::initializer_list<std::uint32_t> values)
    {
        token(6).dword(static_cast<std::uint32_t>(values.size()));
        for (std::uint32_t v : values)
            dword(v);
        return *this;
    }
    // The token is 7 for both widths, so nothing in the list says whether its values take 4 or 8
    // bytes. Only the file header does, and `Float` has to match it.
    template <typename Float> Tokens& floats(std::initializer_list<double> values)
    {
        token(7).dword(static_cast<std::uint32_t>(values.size()));
        for (double v : values) {
            const Float f = static_cast<Float>(v);
            raw(&f, sizeof f);
        }
        return *this;
    }
    // Every append ends up here and returns the builder for chaining. Numbers are copied in the
    // byte order of the host, so the stream is little-endian only on a little-endian machine.
    Tokens& raw(const void* data, std::size_t size)
    {
        bytes.append(static_cast<const char*>(data), size);
        return *this;
    }
};

template <typename Float> std::string binaryTriangle(const char* header)
{
    Tokens t;
    // A header is exactly 16 characters, such as "xof 0303bin 0032", and its terminator must stay
    // out of the stream. Tokens 10 and 11 are the opening and closing brace.
    t.raw(header, 16).name("Mesh").token(10).integers({3});
    // Nine floats make three vertices. The integer list then runs on across nested members: 1
    // face, with 3 corners, which are vertices 0, 1 and 2.
    t.floats<Float>({0, 0, 0, 1.5, 0, 0, 0, -2.25, 0}).integers({1, 3, 0, 1, 2}).token(11);
    return t.bytes;
}

TEST(XFileParser, BinaryFilesWith32And64BitFloatsGiveTheTextData)
{
    Parser parser;
    std::string text, single, twice;
    std::vector<std::uint8_t> textMesh, singleMesh, doubleMesh;
    ASSERT_EQ(walkFile(parser, "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1.5;0;0;, 0;-2.25;0;; 1; 3;0,1,2;; }",
                  text, &textMesh),
        DXFILE_OK);
    ASSERT_EQ(walkFile(parser, binaryTriangle<float>("xof 0303bin 0032"), single, &singleMesh), DXFILE_OK);
    ASSERT_EQ(walkFile(parser, binaryTriangle<double>("xof 0302bin 0064"), twice, &doubleMesh), DXFILE_OK);
    // Vertex count 4, three vertices of three floats 36, face count 4, and one face of a corner
    // count and three indices 16.
    EXPECT_EQ(textMesh.size(), 4 + 36 + 4 + 16u);
    // Mesh data has the same layout whatever the width in the file. The coordinates, 1.5 and -2.25
    // among them, are exact in both widths, so the bytes can be compared directly.
    EXPECT_EQ(singleMesh, textMesh);
    EXPECT_EQ(doubleMesh, textMesh);
    // The doubles of a 64-bit file are not 32-bit floats.
    std::string out;
    // Nine doubles need 72 bytes, but from the first float to the end of the stream there are only
    // 36 for the floats, 26 for the integer list and 2 for the brace, 64 in all.
    EXPECT_NE(walkFile(parser, binaryTriangle<float>("xof 0302bin 0064"), out), DXFILE_OK);
}

// The text form re-encoded as a binary token stream with 64-bit floats, as a binary writer lays
// it out: record-bearing tokens for names, strings (with their separator as terminator), GUIDs
// and runs of numbers (integer lists where every number is a plain unsigned integer, float lists
// otherwise); inside data objects the separators of number lists are dropped.
std::string binaryOf(const std::string& text)
{
    Tokens out;
    // The new header takes the place of the 16 bytes of the text header, which the scan skips.
    // With 64-bit floats each number can be written just as strtod gives it, without rounding to
    // float.
    out.raw("xof 0303bin 0064", 16);
    std::size_t at = 16;
    int templateDepth = 0;
    bool inTemplate = false;
    std::vector<std::string> numbers;
    // Writes the gathered numbers as one list. It has to run before any other token is written, or
    // the numbers would land behind what follows them in the text.
    auto flush = [&] {
        if (numbers.empty())
            return;
        // One number with a sign, point or exponent turns the whole run into floats: `3; 0.5; 1;`
        // becomes 3.0, 0.5, 1.0. The parser therefore has to accept an integer member, even an
        // array count, from a float list.
        const bool integers = std::all_of(numbers.begin(), numbers.end(),
            [](const std::string& n) { return n.find_first_not_of("0123456789") == std::string::npos; });
        out.token(integers ? 6 : 7).dword(static_cast<std::uint32_t>(numbers.size()));
        for (const std::string& n : numbers)
            if (integers) {
                out.dword(static_cast<std::uint32_t>(std::stoul(n)));
            } else {
                const double value = std::strtod(n.c_str(), nullptr);
                out.raw(&value, 8);
            }
        numbers.clear();
    };
    const std::pair<const char*, std::uint16_t> keywords[]
        = {{"template", 31}, {"WORD", 40}, {"DWORD", 41}, {"FLOAT", 42}, {"DOUBLE", 43}, {"CHAR", 44},
            {"UCHAR", 45}, {"BYTE", 45}, {"SWORD", 46}, {"SDWORD", 47}, {"VOID", 48}, {"STRING", 49},
            {"LPSTR", 49}, {"UNICODE", 50}, {"CSTRING", 51}, {"array", 52}};
    while (at < text.size()) {
        const char c = text[at];
        // White space and comments do not flush, so a run of numbers spread over many lines stays
        // one list.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '#' || text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
            // A comment on the last line may have no newline; the scan then ends with the text.
            at = at == std::string::npos ? text.size() : at;
        } else if (c == '"') {
            flush();
            const std::size_t close = text.find('"', at + 1);
            const std::string value = text.substr(at + 1, close - at - 1);
            // The separator is consumed together with the string, so the branch for marks does not
            // see it. `"hello";` becomes token 2, length 5, the five characters and token 20.
            at = text.find_first_of(",;", close + 1);
            out.token(2).dword(static_cast<std::uint32_t>(value.size())).raw(value.data(), value.size());
            out.token(text[at++] == ',' ? 19 : 20);
        } else if (c == '<') {
            flush();
            const std::size_t close = text.find('>', at);
            unsigned d1, d2, d3, d4[8];
            // The width limits split the digit pairs into single bytes, so a well-formed GUID
            // fills all 11 fields. It is written as 4 + 2 + 2 + 8 bytes.
            EXPECT_EQ(std::sscanf(text.c_str() + at + 1, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2,
                          &d3, &d4[0], &d4[1], &d4[2], &d4[3], &d4[4], &d4[5], &d4[6], &d4[7]),
                11);
            const std::uint16_t d2w = static_cast<std::uint16_t>(d2), d3w = static_cast<std::uint16_t>(d3);
            out.token(5).dword(d1).raw(&d2w, 2).raw(&d3w, 2);
            // Copies the first byte of each unsigned, which is its low byte on a little-endian
            // machine.
            for (unsigned byte : d4)
                out.raw(&byte, 1);
            at = close + 1;
        } else if (const char next = at + 1 < text.size() ? text[at + 1] : '\0';
                   std::isdigit(static_cast<unsigned char>(c))
                   || (c == '.' && std::isdigit(static_cast<unsigned char>(next)))
                   || ((c == '-' || c == '+')
                       && (std::isdigit(static_cast<unsigned char>(next)) || next == '.'))) {
            // Exponent letters and signs belong to the number, so `3e2` is taken whole. A point
            // reaches this branch only before a digit or after a sign; the dots of `[...]` go to
            // the marks below.
            const std::size_t end = text.find_first_not_of("0123456789.-+eE", at);
            const std::string number = text.substr(at, end - at);
            at = end;
            // A number inside a template is an array size. It gets a token of its own at once,
            // since the closing bracket must follow it.
            if (inTemplate)
                out.token(3).dword(static_cast<std::uint32_t>(std::stoul(number)));
            else
                numbers.push_back(number);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            flush();
            const std::size_t end = text.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.+", at);
            const std::string word = text.substr(at, end - at);
            at = end;
            // The whole word has to match, in any case: `dword` is a keyword, while a longer word
            // that merely starts with one is written as a name.
            const auto keyword = std::find_if(std::begin(keywords), std::end(keywords),
                [&](const auto& k) { return strcasecmp(k.first, word.c_str()) == 0; });
            if (keyword != std::end(keywords)) {
                out.token(keyword->second);
                inTemplate = inTemplate || keyword->second == 31;
            } else {
                out.name(word);
            }
        } else {
            // The pending numbers are not flushed here, which is what lets `3; 0;0;0;, 1;0;0;`
            // become a single list of seven.
            if (!inTemplate && (c == ',' || c == ';')) {
                ++at;
                continue;
            }
            flush();
            const char* marks = "{}()[]<>.,;";
            // Runs parallel to `marks`: the position of a character there picks its code, so `{`
            // gives 10 and `;` gives 20. Both must be changed together.
            const std::uint16_t codes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
            const char* mark = std::strchr(marks, c);
            EXPECT_NE(mark, nullptr) << "byte " << at;
            out.token(codes[mark - marks]);
            templateDepth += inTemplate ? (c == '{') - (c == '}') : 0;
            // The depth is also 0 between the word `template` and its opening brace, so only a
            // closing brace that brings it back to 0 may end the template.
            if (inTemplate && c == '}' && templateDepth == 0)
                inTemplate = false;
            ++at;
        }
    }
    // Numbers that end the text have no later token to push them out.
    flush();
    return out.bytes;
}

TEST(XFileParser, TextSamplesReEncodedAsBinaryGiveTheSameObjects)
{
    Parser parser;
    int compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::testData("x"))) {
        const std::string text = entry.is_regular_file() ? testsupport::readText(entry.path()) : "";
        // Characters 8 to 11 name the format, so only plain text files go on; binary and
        // compressed ones are passed over.
        if (text.compare(0, 4, "xof ") != 0 || text.compare(8, 4, "txt ") != 0)
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string fromText, fromBinary;
        std::vector<std::uint8_t> textMeshes, binaryMeshes;
        const HRESULT textResult = walkFile(parser, text, fromText, &textMeshes);
        // The text result is the yardstick even when it is a refusal: the binary form must then
        // fail with the same code and the same outline so far.
        EXPECT_EQ(walkFile(parser, binaryOf(text), fromBinary, &binaryMeshes), textResult);
        EXPECT_EQ(fromBinary, fromText);
        EXPECT_TRUE(binaryMeshes == textMeshes);
        // Counts only samples that parsed and held mesh data, so the test cannot pass on an empty
        // directory or on refusals alone.
        compared += textResult == DXFILE_OK && !textMeshes.empty();
    }
    EXPECT_GE(compared, 8);
}

TEST(XFileParser, DataIsLaidOutByTemplate)
{
    Parser parser;
    // Pair mixes a WORD, a two-dimensional array sized by it, a string, a nested Vector and a
    // double. With n = 2 the array takes 2 x 2 values, and the second semicolon after 3e2 closes
    // the Vector.
    const std::string file
        = "xof 0303txt 0032\n"
          "template Pair { <11111111-2222-3333-4444-555555555555> WORD n; array SWORD v[n][2]; "
          "STRING label; Vector at; DOUBLE d; }\n"
          "// a comment\n"
          "Pair named { 2; -1, 2, 3, -4; \"hello\"; 1.5; -2; 3e2;; 0.25; }\n"
          "Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; { named } }\n";
    IDirectXFileEnumObject* enumerator = nullptr;
    ASSERT_EQ(parser.open(file, &enumerator), DXFILE_OK);
    IDirectXFileData* pair = nullptr;
    // The first object is Pair itself: a template declaration is not enumerated as data.
    ASSERT_EQ(enumerator->GetNextDataObject(&pair), DXFILE_OK);
    DWORD size = 0;
    void* data = nullptr;
    ASSERT_EQ(pair->GetData(nullptr, &size, &data), DXFILE_OK);
    // Members are packed without padding: n at 0, v at 2, label at 10, then the Vector and the
    // double. With 8-byte pointers that makes 38 bytes. The offsets are not aligned, hence the
    // memcpy calls below.
    ASSERT_EQ(size, 2 + 8 + sizeof(char*) + 12 + 8);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::int16_t v[4];
    std::memcpy(v, bytes + 2, 8);
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[3], -4);
    const char* label;
    // A string member holds a pointer to the characters, not the characters.
    std::memcpy(&label, bytes + 10, sizeof label);
    EXPECT_STREQ(label, "hello");
    float at[3];
    std::memcpy(at, bytes + 10 + sizeof label, 12);
    EXPECT_EQ(at[2], 300.0f);
    // With a member name the call gives that member alone, here the three floats of the Vector,
    // and an unknown name is an error of its own.
    ASSERT_EQ(pair->GetData("at", &size, &data), DXFILE_OK);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(pair->GetData("missing", &size, &data), DXFILEERR_BADDATAREFERENCE);
    pair->Release();

    IDirectXFileData* mesh = nullptr;
    ASSERT_EQ(enumerator->GetNextDataObject(&mesh), DXFILE_OK);
    ASSERT_EQ(mesh->GetData(nullptr, &size, &data), DXFILE_OK);
    EXPECT_EQ(size, 4 + 36 + 4 + 16u);
    IDirectXFileObject* child = nullptr;
    ASSERT_EQ(mesh->GetNextObject(&child), DXFILE_OK);
    IDirectXFileDataReference* reference = nullptr;
    ASSERT_EQ(
        child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&reference)), S_OK);
    IDirectXFileData* target = nullptr;
    // `pair` has already been released, so this passes only if a reference can find its target
    // without the caller holding on to it.
    ASSERT_EQ(reference->Resolve(&target), DXFILE_OK);
    EXPECT_EQ(nameOf(target), "named");
    target->Release();
    reference->Release();
    child->Release();
    EXPECT_EQ(mesh->GetNextObject(&child), DXFILEERR_NOMOREOBJECTS);
    mesh->Release();
    IDirectXFileData* none = nullptr;
    EXPECT_EQ(enumerator->GetNextDataObject(&none), DXFILEERR_NOMOREOBJECTS);
    enumerator->Release();
}

TEST(XFileParser, TextNumbersAreReadAsTheCLibraryReadsThem)
{
    // Plain decimals, exponents, long mantissas, powers of ten past the exact ones, signed zeros
    // and the "1.#IND" of some exporters: each is the double strtod makes of the same text.
    const std::vector<std::string> numbers = {"0", "-0.000000", "1.5", "136.430000", "0.771400", "-0.399825",
        "1e-3", "1E+5", "-2.5e10", ".5", "-.25", "5.", "+7", "123456789012345678", "0.1234567890123456789",
        "9007199254740992", "9007199254740993", "1e22", "1e23", "4.35e-22", "4.35e-23", "1e300", "1e-300",
        "3.14159265358979323846", "-1.#IND00", "2.2250738585072014e-308", "0.30000000000000004"};
    // The count is taken from the list, so a number can be added above without touching anything
    // else.
    std::string file = "xof 0303txt 0032\ntemplate Numbers { <11111111-2222-3333-4444-555555555556> DWORD n; "
                       "array DOUBLE v[n]; }\nNumbers { "
        + std::to_string(numbers.size()) + ";";
    // Commas part the elements and a semicolon closes the array.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        file += " " + numbers[i] + (i + 1 < numbers.size() ? "," : ";");
    file += " }\n";
    Parser parser;
    IDirectXFileEnumObject* enumerator = nullptr;
    ASSERT_EQ(parser.open(file, &enumerator), DXFILE_OK);
    IDirectXFileData* data = nullptr;
    ASSERT_EQ(enumerator->GetNextDataObject(&data), DXFILE_OK);
    DWORD size = 0;
    void* bytes = nullptr;
    ASSERT_EQ(data->GetData("v", &size, &bytes), DXFILE_OK);
    ASSERT_EQ(size, numbers.size() * 8);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::string& text = numbers[i];
        // For 9007199254740993, which lies halfway between two doubles, both sides must choose
        // 9007199254740992. For "-1.#IND00" strtod stops at the '#' and gives -1.
        const double expected = std::strtod(text.c_str(), nullptr);
        double read;
        std::memcpy(&read, static_cast<const char*>(bytes) + i * 8, 8);
        // Compared as bytes because == takes -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&read, &expected, 8), 0) << text << ": " << read << " for " << expected;
    }
    data->Release();
    enumerator->Release();
}

TEST(XFileParser, UnicodeStringsComeAsWideText)
{
    // The same object in text and in binary form: a plain string, a UNICODE one with letters
    // beyond ASCII (UTF-8 in the file, the platform's code page) and an empty UNICODE one.
    const std::string templates = "template Label { <11111111-2222-3333-4444-555555555557> STRING plain; "
                                  "UNICODE wide; UNICODE empty; }\n";
    const std::string word = "Zo\xC3\xAB \xE2\x98\x83 \xF0\x9F\x90\xAF";
    const std::string text
        = "xof 0303txt 0032\n" + templates + "Label { \"tiger\"; \"" + word + "\"; \"\"; }\n";
    // The expected text is in UTF-16: C3 AB becomes 0xEB, E2 98 83 becomes 0x2603, and the
    // four-byte sequence becomes the surrogate pair D83D DC2F. The closing zero is part of the
    // comparison.
    const std::vector<WCHAR> expected = {'Z', 'o', 0xEB, ' ', 0x2603, ' ', 0xD83D, 0xDC2F, 0};
    for (const std::string& file : {text, binaryOf(text)}) {
        Parser parser;
        IDirectXFileEnumObject* enumerator = nullptr;
        ASSERT_EQ(parser.open(file, &enumerator), DXFILE_OK);
        IDirectXFileData* label = nullptr;
        ASSERT_EQ(enumerator->GetNextDataObject(&label), DXFILE_OK);
        DWORD size = 0;
        void* data = nullptr;
        ASSERT_EQ(label->GetData(nullptr, &size, &data), DXFILE_OK);
        // Each of the three strings is a pointer in the data, whether plain or wide, so the size
        // does not depend on the text.
        ASSERT_EQ(size, 3 * sizeof(void*));
        const char* plain;
        const WCHAR* wide;
        const WCHAR* empty;
        std::memcpy(&plain, data, sizeof plain);
        std::memcpy(&wide, static_cast<char*>(data) + sizeof plain, sizeof wide);
        std::memcpy(&empty, static_cast<char*>(data) + 2 * sizeof plain, sizeof empty);
        EXPECT_STREQ(plain, "tiger");
        EXPECT_EQ(std::vector<WCHAR>(wide, wide + expected.size()), expected);
        // An empty string still comes as a pointer to a terminator, not as a null pointer.
        EXPECT_EQ(empty[0], 0);
        label->Release();
        enumerator->Release();
    }

    // Text that is not valid in the code page is refused when the data is read.
    Parser parser;
    IDirectXFileEnumObject* enumerator = nullptr;
    ASSERT_EQ(
        parser.open("xof 0303txt 0032\n" + templates + "Label { \"a\"; \"\xFF\xFE\"; \"\"; }\n", &enumerator),
        DXFILE_OK);
    IDirectXFileData* label = nullptr;
    ASSERT_EQ(enumerator->GetNextDataObject(&label), DXFILE_OK);
    DWORD size = 0;
    void* data = nullptr;
    // The byte 0xFF cannot occur in UTF-8. Opening and enumerating succeed all the same, since the
    // string is not converted until now.
    EXPECT_EQ(label->GetData(nullptr, &size, &data), DXFILEERR_BADVALUE);
    label->Release();
    enumerator->Release();
}

TEST(XFileParser, BadInputIsRefusedWithItsResult)
{
    // One parser serves all the cases, so a refusal must also leave it fit to open the next file.
    Parser parser;
    const std::string header = "xof 0303txt 0032";
    const std::string mesh = " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }";
    // `open` is expected from CreateEnumObject and `data` from GetData, which is reached only if
    // opening succeeds; otherwise it is a filler 0. Broken headers and syntax fail at opening,
    // values that do not fit their template at reading. A count of 4000000000 vertices would need
    // 48000000000 bytes, more than a DWORD can hold, and the binary case announces a name of
    // 4294967295 bytes with none following.
    struct Case {
        std::string bytes;
        HRESULT open, data;
    } cases[] = {
        {"xof 03", DXFILEERR_BADFILETYPE, 0},
        {"zof 0303txt 0032", DXFILEERR_BADFILETYPE, 0},
        {"xof 0201txt 0032", DXFILEERR_BADFILEVERSION, 0},
        {"xof 0303abc 0032", DXFILEERR_BADFILETYPE, 0},
        {"xof 0303txt 0016", DXFILEERR_BADFILEFLOATSIZE, 0},
        {header + " Mesh { 3; 0;0;0;", DXFILEERR_PARSEERROR, 0},
        {header + " Mesh { \"open", DXFILEERR_PARSEERROR, 0},
        {header + " template T { <1-2> DWORD a; }", DXFILEERR_PARSEERROR, 0},
        {header + " template T { array DWORD a[missing]; }", DXFILEERR_PARSEERROR, 0},
        {header + std::string(100000, '{'), DXFILEERR_PARSEERROR, 0},
        {header + " Mesh { 4000000000; 1; }", DXFILE_OK, DXFILEERR_BADARRAYSIZE},
        {header + " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;; }", DXFILE_OK, DXFILEERR_BADARRAYSIZE},
        {header + " Mesh { \"text\"; }", DXFILE_OK, DXFILEERR_BADVALUE},
        {header + " Unknown { 1; }", DXFILE_OK, DXFILEERR_NOTEMPLATE},
        {header + mesh, DXFILE_OK, DXFILE_OK},
        {bytes("xof 0303bin 0032\x01\x00\xff\xff\xff\xff"), DXFILEERR_PARSEERROR, 0},
        {bytes("xof 0303bzip0032\x00\x10\x00\x00\x10\x00\x08\x00"
               "CKabcdef"),
            DXFILEERR_BADFILE, 0},
    };
    for (const Case& c : cases) {
        // Cut short because one case is over 100000 characters long.
        SCOPED_TRACE(c.bytes.substr(0, 60));
        IDirectXFileEnumObject* enumerator = nullptr;
        ASSERT_EQ(parser.open(c.bytes, &enumerator), c.open);
        if (c.open != DXFILE_OK)
            continue;
        IDirectXFileData* data = nullptr;
        ASSERT_EQ(enumerator->GetNextDataObject(&data), DXFILE_OK);
        DWORD size = 0;
        void* bytes = nullptr;
        EXPECT_EQ(data->GetData(nullptr, &size, &bytes), c.data);
        data->Release();
        enumerator->Release();
    }
}

TEST(XFileParser, SkinWeightsNamingVerticesTheMeshHasNotAreRefused)
{
    const std::string header = "xof 0303txt 0032\n";
    const std::string mesh = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";
    // Sixteen numbers of an identity matrix, then the brace that closes SkinWeights; the cases add
    // the one that closes Mesh.
    const std::string offset = " 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
    // A skin template of a file's own that gives the weights a count of their own.
    const std::string uneven
        = "template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING name; "
          "DWORD nWeights; array DWORD vertexIndices[nWeights]; DWORD m; array FLOAT weights[m]; }\n";
    // The mesh has vertices 0 to 2, so index 3 is refused. One weight for two indices leaves 17
    // numbers where 2 + 16 are needed, and the data runs out. With the file's own template the
    // weights are counted by m, so nothing runs out, and m = 1 against two indices has to be
    // caught by comparing the counts.
    const struct {
        std::string file;
        HRESULT result;
    } cases[] = {
        {header + mesh + "SkinWeights { \"Bone\"; 3; 0, 1, 2; 1, 0.5, 0.25;" + offset + "}", DXFILE_OK},
        {header + mesh + "SkinWeights { \"Bone\"; 2; 2, 3; 1, 1;" + offset + "}", DXFILEERR_BADFILE},
        {header + mesh + "SkinWeights { \"Bone\"; 2; 0, 1; 1;" + offset + "}", DXFILEERR_NOMOREDATA},
        {header + uneven + mesh + "SkinWeights { \"Bone\"; 2; 0, 1; 1; 1.0; } }", DXFILEERR_BADFILE},
        {header + uneven + mesh + "SkinWeights { \"Bone\"; 2; 0, 1; 2; 1.0, 1.0; } }", DXFILE_OK},
    };
    Parser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        IDirectXFileEnumObject* enumerator = nullptr;
        // These errors show at opening, before any object is asked for.
        EXPECT_EQ(parser.open(c.file, &enumerator), c.result);
        if (enumerator)
            enumerator->Release();
    }
}

TEST(XFileParser, EverySampleParsesOrIsRefused)
{
    // Every prefix of the compressed cube, and the cube with its one corrupted byte, too.
    Parser parser;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::testData("x"))) {
        // The sample directories also hold bitmaps, which are not X files.
        if (!entry.is_regular_file() || entry.path().extension() == ".bmp")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string out;
        const HRESULT result = walkFile(parser, testsupport::readText(entry.path()), out);
        // Files that must fail are listed here by name, so any other sample added to the directory
        // is expected to parse.
        if (entry.path().filename() == "OV_GetNextToken")
            EXPECT_NE(result, DXFILE_OK);
        else if (entry.path().filename() == "malformed_skinweights_oob.x")
            EXPECT_EQ(result, DXFILEERR_BADFILE);
        else
            EXPECT_EQ(result, DXFILE_OK);
    }
    const std::string compressed = sample("assimp/test_cube_compressed.x");
    // Runs from the empty input to one byte short of the whole file; the complete file is left out
    // because it parses.
    for (std::size_t length = 0; length < compressed.size(); ++length) {
        std::string out;
        EXPECT_NE(walkFile(parser, compressed.substr(0, length), out), DXFILE_OK) << length;
    }
    IDirectXFileEnumObject* enumerator = nullptr;
    // With this flag the first argument is a path instead of a memory descriptor.
    EXPECT_EQ(
        parser.file->CreateEnumObject(const_cast<char*>("no such file.x"), DXFILELOAD_FROMFILE, &enumerator),
        DXFILEERR_FILENOTFOUND);
    // A directory exists but cannot be read as a file, so it gives a different result from a
    // missing path.
    EXPECT_EQ(parser.file->CreateEnumObject(const_cast<char*>("."), DXFILELOAD_FROMFILE, &enumerator),
        DXFILEERR_BADFILE);
}

}  // namespace
