// The synthesizer (Synthesizer.h) over FluidSynth: no audio driver, the player timed by the
// samples we pull, so rendering is deterministic. The only file that sees FluidSynth.
#include "dmusic/Synthesizer.h"

#include "platform/host.h"

#include <fluidsynth.h>
#include <mutex>
#include <string>

namespace platform::dmusic {

namespace {

// FluidSynth's errors and warnings go to the platform's log; its chatter nowhere.
void forwardLog(int level, const char* message, void*)
{
    platform::log(level == FLUID_PANIC || level == FLUID_ERR ? 1 : 2,
        (std::string("dmusic: fluidsynth: ") + (message ? message : "")).c_str());
}

void routeLogOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, forwardLog, nullptr);
        fluid_set_log_function(FLUID_ERR, forwardLog, nullptr);
        fluid_set_log_function(FLUID_WARN, forwardLog, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

}  // namespace

struct Synthesizer::State {
    ~State()
    {
        endSong();
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }

    void endSong()
    {
        if (player) {
            fluid_player_stop(player);
            delete_fluid_player(player);
            player = nullptr;
        }
        if (synth)
            fluid_synth_all_sounds_off(synth, -1);
        rendered = false;
    }

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<uint8_t> song;  // the player reads the song from here while it plays
    bool rendered = false;  // frames were rendered since the song started (the player has loaded it)
};

Synthesizer::Synthesizer(std::unique_ptr<State> state)
    : state(std::move(state))
{
}

Synthesizer::~Synthesizer() = default;

std::unique_ptr<Synthesizer> Synthesizer::create(const std::string& soundFont, int rate)
{
    routeLogOnce();
    auto state = std::make_unique<State>();
    state->settings = new_fluid_settings();
    if (!state->settings)
        return nullptr;
    fluid_settings_setnum(state->settings, "synth.sample-rate", rate);
    fluid_settings_setstr(state->settings, "player.timing-source", "sample");
    fluid_settings_setint(state->settings, "synth.lock-memory", 0);
    state->synth = new_fluid_synth(state->settings);
    if (!state->synth || fluid_synth_sfload(state->synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        platform::log(1, ("dmusic: the soundfont " + soundFont + " cannot be loaded").c_str());
        return nullptr;
    }
    return std::unique_ptr<Synthesizer>(new Synthesizer(std::move(state)));
}

bool Synthesizer::start(const std::vector<uint8_t>& song)
{
    state->endSong();
    state->song = song;
    state->player = new_fluid_player(state->synth);
    if (!state->player)
        return false;
    if (fluid_player_add_mem(state->player, state->song.data(), state->song.size()) != FLUID_OK
        || fluid_player_play(state->player) != FLUID_OK) {
        state->endSong();
        return false;
    }
    return true;
}

void Synthesizer::stop() { state->endSong(); }

void Synthesizer::render(int16_t* out, int frames)
{
    fluid_synth_write_s16(state->synth, frames, out, 0, 2, out, 1, 2);
    state->rendered = state->player != nullptr;
}

bool Synthesizer::songEnded() const
{
    if (!state->player || !state->rendered)
        return false;
    // The song has ended when its last tick is reached; the player itself reports that it is
    // done only seconds later, once the last notes have faded.
    return fluid_player_get_status(state->player) == FLUID_PLAYER_DONE
        || fluid_player_get_current_tick(state->player) >= fluid_player_get_total_ticks(state->player);
}

}  // namespace platform::dmusic
