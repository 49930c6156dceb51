// Synthesizer ports (Objects.h): a FluidSynth synthesizer per port, connected to one DirectSound
// buffer whose memory it fills ahead of the mixer while it is active.
#include "dmusic/Objects.h"

#include "host/Fault.h"

#include <algorithm>

namespace platform::dmusic {

std::span<const Port::Interface> Port::interfaces()
{
    static const Interface table[] = {answer<IDirectMusicPort>(IID_IDirectMusicPort)};
    return table;
}

Port::~Port()
{
    detachBuffer();
    if (directSound)
        directSound->Release();
}

void Port::detachBuffer()
{
    if (!buffer)
        return;
    dsound::setBufferFeed(buffer, nullptr);
    buffer->Release();
    buffer = nullptr;
}

HRESULT Port::SetDirectSound(IDirectSound* sound, IDirectSoundBuffer* target)
{
    if (HRESULT injected = fault::take("IDirectMusicPort::SetDirectSound"); FAILED(injected))
        return injected;
    if (!target)
        return E_INVALIDARG;
    WAVEFORMATEX format{};
    if (FAILED(target->GetFormat(&format, sizeof format, nullptr)) || format.wFormatTag != WAVE_FORMAT_PCM
        || (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) || format.nChannels < 1
        || format.nChannels > 2)
        return DMUS_E_PORT_NOT_RENDER;
    auto made = Synthesizer::create(soundFont, static_cast<int>(format.nSamplesPerSec));
    if (!made)
        return E_FAIL;
    // The buffer must be one the mixer feeds through us.
    if (!dsound::setBufferFeed(target, nullptr))
        return DMUS_E_PORT_NOT_RENDER;

    // The old buffer goes first, outside the lock: the mixer's thread feeds under its own lock
    // and then takes ours.
    detachBuffer();
    std::lock_guard<std::mutex> guard(lock);
    if (directSound)
        directSound->Release();
    directSound = sound;
    if (directSound)
        directSound->AddRef();
    buffer = target;
    buffer->AddRef();
    synthesizer = std::move(made);
    playing = nullptr;
    return S_OK;
}

HRESULT Port::Activate(BOOL on)
{
    if (!buffer)
        return DMUS_E_NOT_INIT;
    if (on) {
        Performance* owner;
        {
            std::lock_guard<std::mutex> guard(lock);
            primed = false;
            owner = performance;
        }
        active = true;
        dsound::setBufferFeed(buffer, this);
        if (owner)
            owner->portActivated(this);
    } else {
        active = false;
        dsound::setBufferFeed(buffer, nullptr);
    }
    return S_OK;
}

void Port::setPerformance(Performance* owner)
{
    std::lock_guard<std::mutex> guard(lock);
    performance = owner;
}

HRESULT Port::play(const Segment* segment)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!synthesizer)
        return DMUS_E_NOT_INIT;
    if (!synthesizer->start(segment->song))
        return DMUS_E_INVALIDFILE;
    playing = segment;
    endReported = false;
    return S_OK;
}

void Port::stop(const Segment* segment)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!synthesizer || (segment && segment != playing))
        return;
    synthesizer->stop();
    playing = nullptr;
}

void Port::feed(dsound::Voice& voice, uint32_t playFrame, uint32_t frames)
{
    // The notification is sent under our lock, so that a performance that lets go of this port
    // (setPerformance) never sees one arrive afterwards.
    std::lock_guard<std::mutex> guard(lock);
    if (!synthesizer || voice.frames == 0)
        return;
    if (!primed) {
        writeFrame = playFrame;
        primed = true;
    }
    uint32_t ahead = (writeFrame + voice.frames - playFrame) % voice.frames;
    uint32_t todo = frames > ahead ? frames - ahead : 0;
    dsound::Memory& memory = *voice.memory;
    while (todo > 0) {
        uint32_t count = std::min({todo, voice.frames - writeFrame, uint32_t(8192)});
        DWORD offset = writeFrame * voice.blockAlign;
        renderInto(memory, offset, count, voice);
        memory.refresh(offset, count * voice.blockAlign);
        writeFrame = (writeFrame + count) % voice.frames;
        todo -= count;
    }
    if (playing && !endReported && synthesizer->songEnded()) {
        endReported = true;
        if (performance)
            performance->notify(DMUS_NOTIFICATION_SEGEND);
    }
}

void Port::renderInto(dsound::Memory& memory, DWORD offset, uint32_t count, const dsound::Voice& voice)
{
    if (voice.bits == 16 && voice.channels == 2) {
        // The synthesizer's own layout, 16-bit stereo in the machine's (little-endian) order:
        // straight into the ring, whose 16-bit samples start at even offsets.
        synthesizer->render(memory.words.get() + offset / 2, static_cast<int>(count));
        return;
    }
    scratch.resize(size_t(count) * 2);
    synthesizer->render(scratch.data(), static_cast<int>(count));
    uint8_t* out = memory.bytes() + offset;
    for (uint32_t i = 0; i < count; ++i) {
        int samples[2] = {scratch[2 * i], scratch[2 * i + 1]};
        if (voice.channels == 1)
            samples[0] = (samples[0] + samples[1]) / 2;
        for (int c = 0; c < voice.channels; ++c) {
            if (voice.bits == 16) {
                auto value = static_cast<uint16_t>(static_cast<int16_t>(samples[c]));
                *out++ = static_cast<uint8_t>(value & 0xFF);
                *out++ = static_cast<uint8_t>(value >> 8);
            } else {
                *out++ = static_cast<uint8_t>((samples[c] >> 8) + 128);
            }
        }
    }
}

}  // namespace platform::dmusic
