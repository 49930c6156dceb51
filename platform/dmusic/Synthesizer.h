// One software synthesizer with a General MIDI soundfont and a song player, rendering 16-bit
// stereo on demand: the sound of a music port. The song advances with the frames rendered, so
// the same song renders to the same samples every time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::dmusic {

class Synthesizer {
public:
    // A synthesizer at `rate` Hz with the soundfont file `soundFont`; null when either is refused.
    static std::unique_ptr<Synthesizer> create(const std::string& soundFont, int rate);
    ~Synthesizer();

    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // Starts `song` (a checked Standard MIDI File) from its beginning, ending any song before it;
    // false when the player refuses it.
    bool start(const std::vector<uint8_t>& song);
    // Ends the song and silences every voice at once.
    void stop();
    // Renders `frames` interleaved stereo frames into `out`.
    void render(int16_t* out, int frames);
    // True once a song was started and its last tick has been reached.
    bool songEnded() const;

private:
    struct State;
    explicit Synthesizer(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace platform::dmusic
