// sound: clips, 3D sound and streams on the console's sound device. A clip holds its sound in
// memory and plays it in several copies that overlap; a 3D clip is placed around the listener;
// a stream is refilled by a thread of its own from a source while it plays, here a tone made
// on the fly and then a wave file, and stops when its source ends.
#include <torvik/torvik.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int rate = 22050;

// A 16-bit mono tone of `frequency` Hz lasting `milliseconds`.
static std::vector<int16_t> tone(double frequency, int milliseconds)
{
    std::vector<int16_t> samples(static_cast<size_t>(rate) * milliseconds / 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i]
            = static_cast<int16_t>(8000 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate));
    return samples;
}

// [source]
// A stream's source: any InputFilter. This one hands out a tone and then ends.
class ToneSource : public InputFilter {
public:
    explicit ToneSource(std::vector<int16_t> samples)
        : samples(std::move(samples))
    {
    }
    int read(char* buffer, int size) override
    {
        int left = static_cast<int>(samples.size() * sizeof(int16_t)) - position;
        int count = size < left ? size : left;
        std::copy_n(reinterpret_cast<const char*>(samples.data()) + position, count, buffer);
        position += count;
        return count;  // 0 at the end: the stream stops once what it holds has played
    }

private:
    std::vector<int16_t> samples;
    int position = 0;
};
// [source]

// Waits until `sound` stops playing, at most `milliseconds`; true when it did.
static bool waitForEnd(SoundBuffer* sound, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (!sound->isPlaying())
            return true;
        Sleep(20);
    }
    return !sound->isPlaying();
}

// A canonical wave file: the 44-byte header, then the samples.
static void writeWave(const char* path, const std::vector<int16_t>& samples)
{
    auto u32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    u32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 1);  // PCM
    u16(out, 1);  // mono
    u32(out, rate);
    u32(out, rate * 2);
    u16(out, 2);
    u16(out, 16);
    out.write("data", 4);
    u32(out, bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

int main()
{
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console || !console->getSoundDevice()) {
        DestroyConsole(getConsole());
        std::printf("sound: no console with sound\n");
        return 1;
    }

    // [clip]
    // A clip in 2 copies: the second play starts the second copy while the first goes on.
    std::vector<int16_t> beep = tone(440.0, 300);
    SoundBuffer* clip = newSoundClip(
        reinterpret_cast<char*>(beep.data()), static_cast<int>(beep.size() * 2), rate, 16, 1, 0, 2);
    if (clip && clip->getLastResult() == 0) {
        clip->setVolume(-600);  // hundredths of a decibel: -6 dB
        clip->play(0);
        Sleep(100);
        clip->play(0);
        if (clip->isPlaying())
            std::printf("sound: clip: 2 copies playing\n");
        waitForEnd(clip, 2000);
    }
    // [clip]

    // [3d]
    // A 3D clip (flag 2) placed to the right of and in front of the listener; positions take
    // effect when the listener commits them.
    SoundBuffer* placed = newSoundClip(
        reinterpret_cast<char*>(beep.data()), static_cast<int>(beep.size() * 2), rate, 16, 1, 2, 1);
    if (placed && placed->getLastResult() == 0) {
        placed->reset3D(10.0f, 1000.0f, 360, 360, 0);
        placed->setPosition(100.0f, 0.0f, 50.0f);
        if (IDirectSound3DListener* listener = console->getSoundDevice()->getListener())
            listener->CommitDeferredSettings();
        placed->play(0);
        std::printf("sound: 3D clip placed at (100, 0, 50)\n");
        waitForEnd(placed, 2000);
    }
    // [3d]

    // [stream]
    // A stream from the caller's source, which must outlive the stream.
    ToneSource source(tone(660.0, 500));
    SoundBuffer* stream = newSoundStream(&source, rate, 16, 1, 0);
    if (stream && stream->play(1) == 0 && waitForEnd(stream, 5000))
        std::printf("sound: stream: played until its source ended\n");
    // [stream]

    // [wave-stream]
    // A wave file streamed through a resource stream: loose files here, an archive's member the same way.
    writeWave("tone.wav", tone(330.0, 400));
    ResourceStream* files = newResourceStream();
    SoundBuffer* wave = files ? streamWaveFile(files, "tone.wav", 0) : nullptr;
    if (wave && wave->play(1) == 0 && waitForEnd(wave, 5000))
        std::printf("sound: wave file streamed: tone.wav\n");
    // [wave-stream]

    // [release]
    // Streams first: each gives its member stream back to its resource stream.
    for (SoundBuffer* sound : {wave, stream, placed, clip})
        if (sound)
            sound->release();
    if (files)
        files->release();
    // [release]
    DestroyConsole(console);
    return 0;
}
