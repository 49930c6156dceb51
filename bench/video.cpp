// Video decoding beside FFmpeg: every frame of a 640 × 480 MJPEG AVI painted into a 16-bit
// drawable by the AVI reader, against FFmpeg itself decoding the same frames and converting them
// to RGB565 with swscale (both end with a 16-bit picture in memory). The two run in turns in one
// process; the ratio of rates (ours / FFmpeg) is printed per turn and summed up against its goal.
#include "torvik/Video.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 120, kFps = 25;
constexpr double kGoal = 1.0;

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A console and the clip, made by ffmpeg once per run.
struct Setup {
    std::filesystem::path dir;
    std::string clip;
    Drawable* target = nullptr;

    Setup()
    {
        platform::testing::useVirtualMachine();
        platform::testing::setDesktop(1280, 1024, 16);
        if (!newConsole(nullptr, SW_SHOW, 640, 480, 0, reinterpret_cast<void*>(&windowProc), 0))
            std::abort();
        dir = std::filesystem::temp_directory_path() / "torvik-bench-video";
        std::filesystem::create_directories(dir);
        clip = (dir / "clip.avi").string();
        std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate="
            + std::to_string(kFps) + " -frames:v " + std::to_string(kFrames) + " -c:v mjpeg -q:v 3 '" + clip
            + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        target = newBitmap(kWidth, kHeight, 1);
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

Setup& setup()
{
    static Setup s;
    return s;
}

double seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours: open the reader, paint every frame by its time, close.
double oursPass(Setup& s)
{
    auto start = std::chrono::steady_clock::now();
    VideoReader* reader = newVideoReader(s.clip.c_str(), 0, 0);
    if (!reader)
        std::abort();
    for (int i = 0; i < kFrames; ++i)
        if (reader->getFrame(s.target, static_cast<float>((i + 0.5) / kFps)) != 0)
            std::abort();
    reader->release();
    return seconds(start);
}

// FFmpeg: open, decode every frame, convert it to RGB565 with swscale, close.
double peerPass(Setup& s)
{
    auto start = std::chrono::steady_clock::now();
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, s.clip.c_str(), nullptr, nullptr) < 0
        || avformat_find_stream_info(input, nullptr) < 0)
        std::abort();
    int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(input->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, input->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 2);
    int decoded = 0;
    auto convert = [&] {
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
            kWidth, kHeight, AV_PIX_FMT_RGB565LE, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* rows[4] = {picture.data()};
        int pitches[4] = {kWidth * 2};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows, pitches);
        benchmark::DoNotOptimize(picture.data());
        ++decoded;
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) == 0)
            while (avcodec_receive_frame(decoder, frame) == 0)
                convert();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    while (avcodec_receive_frame(decoder, frame) == 0)
        convert();
    if (decoded != kFrames)
        std::abort();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return seconds(start);
}

std::vector<double>& turnRatios()
{
    static std::vector<double> ratios;
    return ratios;
}

void MjpegInto16Bit(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        double ours = oursPass(s);
        double peer = peerPass(s);
        turnRatios().push_back(peer / ours);
        state.SetIterationTime(ours);
        state.counters["ours_ms_per_frame"] = ours * 1e3 / kFrames;
        state.counters["ffmpeg_ms_per_frame"] = peer * 1e3 / kFrames;
        state.counters["ours/ffmpeg+swscale"] = peer / ours;
    }
}

void printSummary()
{
    std::vector<double> ratios = turnRatios();
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    double median = ratios[ratios.size() / 2];
    std::printf("\n%-52s %8s %8s %8s %8s\n", "ours / peer (rates), 640x480 MJPEG into 16 bits", "median",
        "min", "max", "goal");
    std::printf("%-52s %8.2f %8.2f %8.2f %7.1fx %s\n", "AVI reader vs ffmpeg decode + swscale to RGB565",
        median, ratios.front(), ratios.back(), kGoal, median >= kGoal ? "met" : "MISSED");
}

}  // namespace

BENCHMARK(MjpegInto16Bit)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
