// Media files for the video and audio tests, made by ffmpeg in the test's scratch directory:
// raw frames of our own (so every pixel is known) packed into AVI files, peer files of other
// codecs, and ffmpeg's own decode of a frame or of a sound track to compare with.
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mediatest {

// The 8-bit colour (0x00RRGGBB) of pixel (x, y) of frame `frame` of the test pictures. Red and
// blue are multiples of 8 and green of 4, so the 5-6-5 layout holds every colour exactly; the
// frame index is in the red and green of every pixel, so a frame shows which one it is.
inline uint32_t testColor(int frame, int x, int y)
{
    uint32_t r = static_cast<uint32_t>((frame * 8) & 0xF8);
    uint32_t g = static_cast<uint32_t>(((frame >> 5) * 64 + (x & 15) * 4) & 0xFC);
    uint32_t b = static_cast<uint32_t>((y * 8) & 0xF8);
    return (r << 16) | (g << 8) | b;
}

// The same picture as a 5-5-5 pixel (for 16-bit sources).
inline uint16_t testPixel555(int frame, int x, int y)
{
    uint32_t c = testColor(frame, x, y);
    return static_cast<uint16_t>(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
}

inline std::string quote(const std::string& path) { return "'" + path + "'"; }

// Writes `frames` test pictures of width x height as raw bgr24 (or rgb555le with `sixteen`).
inline std::string writeRawFrames(const std::string& name, int width, int height, int frames, bool sixteen)
{
    std::vector<uint8_t> bytes;
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (sixteen) {
                    uint16_t p = testPixel555(f, x, y);
                    bytes.push_back(static_cast<uint8_t>(p));
                    bytes.push_back(static_cast<uint8_t>(p >> 8));
                } else {
                    uint32_t c = testColor(f, x, y);
                    bytes.push_back(static_cast<uint8_t>(c));
                    bytes.push_back(static_cast<uint8_t>(c >> 8));
                    bytes.push_back(static_cast<uint8_t>(c >> 16));
                }
            }
    testsupport::writeFile(name, bytes);
    return name;
}

// Runs ffmpeg quietly with `arguments`; its exit status.
inline int ffmpeg(const std::string& arguments)
{
    return testsupport::run("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " 2>&1");
}

// An AVI of `frames` test pictures at `fps`, stored with `codec` ("rawvideo" keeps the raw
// layout: bgr24, or rgb555le with `sixteen`), with `audio` extra ffmpeg input and codec
// arguments (for example a sound track); the file name, or "" when ffmpeg failed.
inline std::string makeAvi(const std::string& name, int width, int height, int frames, int fps,
    const std::string& codec = "rawvideo", bool sixteen = false, const std::string& audio = "")
{
    std::string raw = writeRawFrames(name + ".raw", width, height, frames, sixteen);
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string layout = sixteen ? "rgb555le" : "bgr24";
    std::string video = "-f rawvideo -pix_fmt " + layout + " -s " + size + " -r " + std::to_string(fps)
        + " -i " + quote(raw);
    std::string out = codec == "rawvideo" ? "-c:v rawvideo -pix_fmt " + layout : "-c:v " + codec + " -q:v 2";
    if (ffmpeg(video + " " + audio + " " + out + " " + quote(name)) != 0)
        return "";
    return name;
}

// ffmpeg's decode of frame `index` of `path` in `pixelFormat`, rows top-down, unpadded.
inline std::vector<uint8_t> peerFrame(const std::string& path, int index, const std::string& pixelFormat)
{
    std::string out;
    testsupport::run("ffmpeg -nostdin -hide_banner -loglevel error -i " + quote(path) + " -vf 'select=eq(n\\,"
            + std::to_string(index) + ")' -vsync passthrough -frames:v 1 -f rawvideo -pix_fmt " + pixelFormat
            + " -",
        &out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// ffmpeg's decode of the sound of `path` as 16-bit PCM (`channels` channels at its own rate).
inline std::vector<int16_t> peerSound(const std::string& path, int channels)
{
    std::string out;
    testsupport::run("ffmpeg -nostdin -hide_banner -loglevel error -i " + quote(path) + " -vn -f s16le -ac "
            + std::to_string(channels) + " -",
        &out);
    std::vector<int16_t> samples(out.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(
            static_cast<uint8_t>(out[2 * i]) | static_cast<uint8_t>(out[2 * i + 1]) << 8);
    return samples;
}

// One value of ffprobe's view of the first video stream (for example "nb_frames").
inline std::string probe(const std::string& path, const std::string& entry)
{
    std::string out;
    testsupport::run("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=" + entry
            + " -of default=nw=1:nk=1 " + quote(path),
        &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace mediatest
