// MIDI music against FluidSynth on its own: the same song with the same soundfont at 22050 Hz
// stereo, rendered offline. Ours goes through streamMidiFile's carrier, the synthesizer port and
// the mixer (the virtual machine's render pulls it), the peer calls fluid_synth_write_s16
// directly. Both write 16-bit samples the same way (FluidSynth's own conversion with its
// dithering); ours then mixes them at the device's rate and converts the mix again. In each
// round both play the song's first twenty seconds, taking turns a second at a time; each side's
// rate is seconds of music per CPU second, a round's overhead is what we cost beyond the peer in
// that round, and the figure is the median overhead over the rounds with its range.
#include "platform/com.h"
#include "platform/testing.h"
#include "torvik/Report.h"
#include "torvik/SoundBuffer.h"
#include "torvik/SoundDevice.h"

#include "SideBySide.h"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fluidsynth.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace audio = platform::testing::audio;

namespace {

constexpr int rate = 22050;
constexpr int blockFrames = 2205;  // 100 ms per render call
constexpr int blocksPerSlice = 10;  // a second of music
constexpr int slicesPerRound = 20;
constexpr int rounds = 9;
const char* soundFont = "/usr/share/sounds/sf2/default-GM.sf2";

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of one slice of `render` (which renders one block).
template <typename Render> double slice(Render&& render)
{
    double start = cpuSeconds();
    for (int i = 0; i < blocksPerSlice; ++i)
        render();
    return cpuSeconds() - start;
}

constexpr double musicPerRound = double(slicesPerRound) * blocksPerSlice * blockFrames / rate;

class Peer {
public:
    explicit Peer(const std::vector<char>& song)
        : song(song)
        , out(blockFrames * 2)
    {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", rate);
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        fluid_settings_setint(settings, "synth.lock-memory", 0);
        synth = new_fluid_synth(settings);
        fluid_synth_sfload(synth, soundFont, 1);
    }
    ~Peer()
    {
        stop();
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    void start()
    {
        stop();
        player = new_fluid_player(synth);
        fluid_player_add_mem(player, song.data(), song.size());
        fluid_player_play(player);
    }
    void render() { fluid_synth_write_s16(synth, blockFrames, out.data(), 0, 2, out.data(), 1, 2); }

private:
    void stop()
    {
        if (!player)
            return;
        fluid_player_stop(player);
        delete_fluid_player(player);
        fluid_synth_all_sounds_off(synth, -1);
        player = nullptr;
    }

    std::vector<char> song;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<int16_t> out;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string path = argc > 1 ? argv[1] : TORVIK_BENCH_DATA "/midi/jazz-soft/test-all-gm-percussion.mid";
    std::ifstream file(path, std::ios::binary);
    std::vector<char> song((std::istreambuf_iterator<char>(file)), {});
    if (song.empty() || !std::filesystem::exists(soundFont)) {
        std::printf("music: song or soundfont missing, skipped\n");
        return 0;
    }
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "torvik-bench-music";
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    std::ofstream(scratch / "song.mid", std::ios::binary)
        .write(song.data(), static_cast<std::streamsize>(song.size()));

    platform::testing::useVirtualMachine();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    setenv("TORVIK_SOUNDFONT", soundFont, 1);
    audio::setDevice(audio::Format{rate, 16, 2});
    auto device = std::make_unique<SoundDevice>(reinterpret_cast<HWND>(static_cast<uintptr_t>(1)));
    SoundBuffer* carrier = streamMidiFile("song.mid", 0);
    if (!carrier) {
        std::printf("music: no carrier (no performance?), skipped\n");
        return 1;
    }
    Peer peer(song);

    // Both sides start the song afresh each round and then take turns a slice at a time (the first
    // turn alternating), so that both meet the same load of the machine.
    auto oursBlock = [] {
        audio::renderFrames(blockFrames);
        audio::clearCapture();
    };
    auto peerBlock = [&] { peer.render(); };
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
        carrier->stop();
        carrier->play(0);
        audio::clearCapture();
        peer.start();
        double mine = 0, others = 0;
        for (int s = 0; s < slicesPerRound; ++s) {
            if ((r + s) % 2 == 0) {
                mine += slice(oursBlock);
                others += slice(peerBlock);
            } else {
                others += slice(peerBlock);
                mine += slice(oursBlock);
            }
        }
        ours.push_back(musicPerRound / mine);
        theirs.push_back(musicPerRound / others);
    }

    carrier->release();
    device.reset();
    CoUninitialize();

    // Our CPU time per second of music beyond the peer's, round by round.
    std::vector<double> overheads;
    for (int r = 0; r < rounds; ++r)
        overheads.push_back(theirs[r] / ours[r] - 1.0);
    double overhead = bench::medianOf(overheads);
    auto [lo, hi] = std::minmax_element(overheads.begin(), overheads.end());
    std::printf(
        "music: seconds of music per CPU second and our overhead, median of %d rounds (range)\n", rounds);
    std::printf("  %-40s ours %6.1f  peer %6.1f  overhead %+.1f%% (%+.1f%% to %+.1f%%)  goal <= +10%%: %s\n",
        "streamMidiFile vs fluid_synth_write_s16", bench::medianOf(ours), bench::medianOf(theirs),
        overhead * 100, *lo * 100, *hi * 100, overhead <= 0.10 ? "met" : "NOT MET");
    return 0;
}
