// Loading X files into a finished mesh side by side with Assimp reading the same files with
// JoinIdenticalVertices | GenSmoothNormals | Triangulate: the DirectX sample models in text
// (sphere.x, tiger.x, heli.x) and binary form (sphere0.x, fromtruespace_bin32.x). Our side parses,
// triangulates, welds nothing, shares vertices, smooths normals and builds the mesh's buffers on
// the virtual machine's 3D screen. "ours/peer" is the median over the rounds of our rate over
// Assimp's (above 1: we are faster), with the lowest and the highest round beside it.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "SideBySide.h"
#include "platform/testing.h"
#include "torvik/Console.h"
#include "torvik/Mesh.h"
#include "torvik/Screen3D.h"
#include "torvik/XFile.h"

namespace {

constexpr int rounds = 9;
constexpr double goal = 1.0;
constexpr unsigned peerSteps
    = aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals | aiProcess_Triangulate;

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A console with a 3D screen on the virtual machine, in a scratch directory for its log; answers
// the directory, to be removed at the end.
std::filesystem::path openScreen()
{
    std::string dir = (std::filesystem::temp_directory_path() / "torvik-bench-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        std::abort();
    std::filesystem::current_path(dir);
    platform::testing::useVirtualMachine();
    platform::testing::setDesktop(1024, 768, 16);
    Console* console = newConsole(
        nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), TORVIK_CONSOLE_SYSTEM_MEMORY);
    if (!console || !initScreen3D())
        std::abort();
    return dir;
}

}  // namespace

int main()
{
    const std::filesystem::path scratch = openScreen();
    const std::string data = TORVIK_BENCH_DATA "/x/";
    const char* models[] = {
        "dxsdk/sphere.x", "dxsdk/tiger.x", "dxsdk/heli.x", "dxsdk/sphere0.x", "assimp/fromtruespace_bin32.x"};
    std::printf("Loading X files into a finished mesh beside Assimp's ReadFile with JoinIdenticalVertices | "
                "GenSmoothNormals | Triangulate, median of %d rounds\n",
        rounds);
    bool allMet = true;
    for (const char* model : models) {
        const std::string path = data + model;
        Mesh* probe = nullptr;
        if (loadXFile(path.c_str(), probe, nullptr, 1.0f, 1) != 0 || !probe)
            std::abort();
        int vertices = 0, faces = 0;
        probe->getData(nullptr, &vertices, nullptr, &faces, nullptr, nullptr);
        probe->release();
        auto ours = [&] {
            Mesh* mesh = nullptr;
            loadXFile(path.c_str(), mesh, nullptr, 1.0f, 1);
            mesh->release();
        };
        Assimp::Importer importer;
        auto peer = [&] {
            if (!importer.ReadFile(path, peerSteps))
                std::abort();
            importer.FreeScene();
        };
        const bench::Result result = bench::compare(rounds, 5, ours, peer);
        bench::report(std::string(model) + " (" + std::to_string(faces) + " triangles, "
                + std::to_string(vertices) + " vertices)",
            result, goal);
        allMet = allMet && result.median >= goal;
    }
    std::printf("%s\n", allMet ? "All goals met." : "Some goals NOT MET.");
    DestroyConsole(getConsole());
    std::filesystem::current_path(scratch.parent_path());
    std::filesystem::remove_all(scratch);
    return 0;
}
