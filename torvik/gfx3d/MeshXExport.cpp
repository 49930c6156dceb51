// MeshImpl::saveX: writes a mesh as a small text X file of a fixed layout (header, materials,
// one frame with one mesh, its faces, material list and texture coordinates). Numbers are
// formatted as "%g" in the classic locale whatever the program's locale, so the files read the
// same everywhere. Stands on the finished arrays and the materials' first frames.
#include "gfx3d/MeshImpl.h"

#include <algorithm>
#include <charconv>
#include <locale>
#include <ostream>
#include <string>

namespace {

// Appends `value` as "%g" writes it in the "C" locale.
void put(std::string& text, float value)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr;
    text.append(digits, end);
}

void put(std::string& text, int value) { text += std::to_string(value); }

void putColour(std::string& text, const D3DCOLORVALUE& colour)
{
    put(text, colour.r);
    text += ';';
    put(text, colour.g);
    text += ';';
    put(text, colour.b);
    text += ';';
}

}  // namespace

int MeshImpl::saveX(std::ostream& out)
{
    out.rdbuf()->pubimbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);

    std::string text = "xof 0303txt 0032\n\nHeader {\n 1;\n 0;\n 1;\n}\n\n";

    // A material whose record cannot be read is written with the previous one's contents.
    D3DMATERIAL record{};
    for (int i = 0; i < getMaterialCount(); ++i) {
        materials[i]->getFrameData(&record, 0);
        text += "Material Material";
        put(text, i);
        text += " {\n ";
        putColour(text, record.diffuse);
        text += "1.0;;\n ";
        put(text, record.power);
        text += ";\n ";
        putColour(text, record.specular);
        text += ";\n ";
        putColour(text, record.emissive);
        text += ";\n }\n\n";
    }

    const auto& vertices = geometry.vertices;
    const int vertexCount = static_cast<int>(vertices.size());
    text += "Frame {\n\n  Mesh {\n    ";
    put(text, vertexCount);
    text += ";\n";
    for (int i = 0; i < vertexCount; ++i) {
        text += "    ";
        put(text, vertices[i].x);
        text += ';';
        put(text, vertices[i].y);
        text += ';';
        put(text, vertices[i].z);
        text += i + 1 < vertexCount ? ";,\n" : ";;\n";
    }

    const auto& indices = geometry.indices;
    const int faceCount = static_cast<int>(indices.size() / 3);
    text += "    ";
    put(text, faceCount);
    text += ";\n";
    for (int t = 0; t < faceCount; ++t) {
        text += "    3;";
        put(text, indices[t * 3]);
        text += ',';
        put(text, indices[t * 3 + 1]);
        text += ',';
        put(text, indices[t * 3 + 2]);
        text += t + 1 < faceCount ? ";,\n" : ";;\n\n";
    }

    text += "    MeshMaterialList {\n      ";
    put(text, getMaterialCount());
    text += ";\n      ";
    put(text, faceCount);
    text += ";\n";
    // The list closes after the last face written, also when trailing materials have no faces.
    int written = 0;
    const int ranges = std::min(getMaterialCount(), static_cast<int>(geometry.materialIndexCounts.size()));
    for (int m = 0; m < ranges; ++m)
        for (int f = 0; f < geometry.materialIndexCounts[m] / 3; ++f) {
            text += "      ";
            put(text, m);
            text += ++written < faceCount ? ",\n" : ";\n";
        }
    for (int i = 0; i < getMaterialCount(); ++i) {
        text += "      { Material";
        put(text, i);
        text += " }\n";
    }
    text += "    }\n";

    text += "    MeshTextureCoords {\n      ";
    put(text, vertexCount);
    text += ";\n";
    for (int i = 0; i < vertexCount; ++i) {
        text += "      ";
        put(text, vertices[i].tu);
        text += ';';
        put(text, vertices[i].tv);
        text += i + 1 < vertexCount ? ";,\n" : ";;\n";
    }
    text += "    }\n  }\n}\n\n";

    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return 0;
}
