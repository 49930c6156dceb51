// The demo's 3D object on the virtual machine: the demo draws a few frames with the torus lit and
// textured with its archive's picture, and its last frame shows the torus where the camera puts it.
#include "TestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

TEST(DemoTorus, DrawsTheLitTexturedTorusOverTheScene)
{
    std::string output;
    int status = testsupport::run(
        std::string("TORVIK_PLATFORM=virtual ") + TORVIK_DEMO + " --frames 3 --screenshot last.bmp 2>&1",
        &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(
        output.find("a lit, spinning torus of 1600 triangles, textured with the picture"), std::string::npos)
        << output;
    // The torus lies edge-on at first, across the left half a little above the middle (x 160, y 214
    // of the 640 x 480 frame): ImageMagick reads the pixels there and finds more than the
    // scene's plain background.
    std::string colours;
    ASSERT_EQ(
        testsupport::run("convert last.bmp -crop 60x6+130+211 -unique-colors txt:- | wc -l", &colours), 0);
    EXPECT_GT(std::stoi(colours), 8) << colours;
}
