// Video decoding beside FFmpeg: every frame of a 640 × 480 MJPEG AVI painted into a 16-bit
// drawable by the AVI reader, against FFmpeg itself decoding the same frames and converting them
// to RGB565 with swscale (both end with a 16-bit picture in memory). Both sides get the same
// threads: first one (the reader decodes on the caller's thread only, TORVIK_VIDEO_THREADS=1),
// then N, where the peer splits the frames among N threads with a demuxer and a decoder each, as
// the reader's lanes do. FFmpeg's MJPEG decoder has no threads of its own.
#include "torvik/Video.h"
#include "SideBySide.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int width = 640, height = 480, frames = 120, fps = 25, rounds = 9;
constexpr double goal = 1.0;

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
        // A folder of this run's own: two runs at once must not delete each other's clip.
        std::string pattern = (std::filesystem::temp_directory_path() / "torvik-bench-video-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        clip = (dir / "clip.avi").string();
        std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate="
            + std::to_string(fps) + " -frames:v " + std::to_string(frames) + " -c:v mjpeg -q:v 3 '" + clip
            + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        target = newBitmap(width, height, 1);
    }
    ~Setup()
    {
        if (target)
            target->release();
        std::filesystem::remove_all(dir);
    }
};

// Ours: open the reader on `threads` threads, paint every frame by its time, close.
void oursPass(Setup& s, int threads)
{
    setenv("TORVIK_VIDEO_THREADS", std::to_string(threads).c_str(), 1);
    VideoReader* reader = newVideoReader(s.clip.c_str(), 0, 0);
    if (!reader)
        std::abort();
    for (int i = 0; i < frames; ++i)
        if (reader->getFrame(s.target, static_cast<float>((i + 0.5) / fps)) != 0)
            std::abort();
    reader->release();
}

// One of the peer's threads: its own demuxer, decoder and scaler; it decodes every `step`-th
// frame from `first` on into a 16-bit picture of its own and answers how many it decoded.
int peerShare(const std::string& clip, int first, int step)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, clip.c_str(), nullptr, nullptr) < 0
        || avformat_find_stream_info(input, nullptr) < 0)
        std::abort();
    int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(input->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, input->streams[index]->codecpar);
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> picture(size_t(width) * height * 2);
    int decoded = 0;
    auto convert = [&] {
        // Made once: sws_getCachedContext would build it anew for every picture of MJPEG's
        // full-range formats.
        if (!scaler)
            scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                AV_PIX_FMT_RGB565LE, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* rows[4] = {picture.data()};
        int pitches[4] = {width * 2};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows, pitches);
        ++decoded;
    };
    // Every packet of an MJPEG stream is one whole frame: a thread passes over the others' packets.
    for (int n = 0; av_read_frame(input, packet) >= 0; av_packet_unref(packet)) {
        if (packet->stream_index != index || n++ % step != first)
            continue;
        if (avcodec_send_packet(decoder, packet) == 0)
            while (avcodec_receive_frame(decoder, frame) == 0)
                convert();
    }
    avcodec_send_packet(decoder, nullptr);
    while (avcodec_receive_frame(decoder, frame) == 0)
        convert();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return decoded;
}

// FFmpeg: every frame decoded and converted to RGB565, the frames shared among `threads` threads
// (the caller's is one of them).
void peerPass(Setup& s, int threads)
{
    std::vector<int> decoded(size_t(threads), 0);
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back([&, t] { decoded[size_t(t)] = peerShare(s.clip, t, threads); });
    decoded[0] = peerShare(s.clip, 0, threads);
    for (std::thread& helper : helpers)
        helper.join();
    int total = 0;
    for (int n : decoded)
        total += n;
    if (total != frames)
        std::abort();
}

}  // namespace

// The processors this process may run on (what taskset leaves it).
int usableProcessors()
{
    cpu_set_t usable;
    return sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
}

// Arguments: the thread counts to compare (default: 1, then the usable processors, 2 to 4).
int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        if (int n = std::atoi(argv[i]); n >= 1)
            counts.push_back(n);
    if (counts.empty())
        counts = {1, std::clamp(usableProcessors(), 2, 4)};
    Setup s;
    std::printf("ours / peer (rates), %d frames of %dx%d MJPEG into 16 bits, %d rounds\n", frames, width,
        height, rounds);
    for (int threads : counts) {
        std::vector<double> ours, peer;
        bench::Result result = bench::compare(
            rounds, 1, [&] { ours.push_back(bench::secondsOf([&] { oursPass(s, threads); })); },
            [&] { peer.push_back(bench::secondsOf([&] { peerPass(s, threads); })); });
        bench::report("AVI reader vs ffmpeg + swscale to RGB565, " + std::to_string(threads)
                + (threads == 1 ? " thread" : " threads"),
            result, goal);
        std::printf("    ms a frame: ours %.3f, ffmpeg %.3f\n", bench::medianOf(ours) * 1e3 / frames,
            bench::medianOf(peer) * 1e3 / frames);
    }
    return 0;
}
