// The virtual machine's display: configured drivers and resolutions, the mode it was switched
// to, and the last frame presented, kept for tests.
#include "backend/virtual/VirtualDisplay.h"

namespace platform::virtualdisplay {

namespace {

// Plays the part of a display by reading and writing one shared State record instead of driving a
// screen. Queries return copies taken under the lock, mode changes only overwrite the recorded
// mode, and present turns a frame view into a stored copy with 16-bit pixels and RGB bytes. The
// test side reaches the same record through state() and must hold lock() while it uses the
// reference.
class VirtualDisplay final : public DisplayBackend {
public:
    std::vector<DisplayDriver> drivers() override
    {
        std::lock_guard<std::mutex> guard(lock());
        return state().drivers;
    }

    std::vector<Resolution> resolutions() override
    {
        std::lock_guard<std::mutex> guard(lock());
        return state().resolutions;
    }

    DisplayMode currentMode() override
    {
        std::lock_guard<std::mutex> guard(lock());
        return state().mode;
    }

    void setMode(HWND, int width, int height, int bitsPerPixel) override
    {
        std::lock_guard<std::mutex> guard(lock());
        // The size is recorded as given, without a check against the resolutions list.
        state().mode = DisplayMode{width, height, bitsPerPixel, true};
    }

    void restoreMode(HWND) override
    {
        std::lock_guard<std::mutex> guard(lock());
        state().mode = DisplayMode{};
    }

    void present(HWND window, const FrameView& view) override
    {
        size_t count = static_cast<size_t>(view.width) * view.height;
        std::vector<uint32_t> xrgb(count);
        convertFrameToXRGB(view, xrgb.data(), view.width * 4);

        PresentedFrame frame;
        frame.width = view.width;
        frame.height = view.height;
        frame.bitsPerPixel = view.bytesPerPixel * 8;
        frame.window = window;
        frame.pixels.resize(count);
        frame.rgb.resize(count * 3);
        for (int y = 0; y < view.height; ++y) {
            // The pitch counts bytes and may exceed the visible row; the signed offset also allows
            // a negative one.
            const uint8_t* row = view.bits + static_cast<ptrdiff_t>(y) * view.pitch;
            for (int x = 0; x < view.width; ++x) {
                size_t i = static_cast<size_t>(y) * view.width + x;
                uint32_t c = xrgb[i];
                frame.rgb[3 * i] = static_cast<uint8_t>(c >> 16);
                frame.rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
                frame.rgb[3 * i + 2] = static_cast<uint8_t>(c);
                if (view.bytesPerPixel == 2) {
                    frame.pixels[i] = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
                } else {
                    // Other depths are packed to 5-6-5 from the converted colour: 0x00FF8040 gives
                    // 0xF800 | 0x0400 | 0x0008 = 0xFC08.
                    frame.pixels[i] = static_cast<uint16_t>(
                        ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
                }
            }
        }
        // Taken only now, so the conversion does not hold up other users of the state. The count
        // must be read before the move replaces the old frame.
        std::lock_guard<std::mutex> guard(lock());
        frame.count = state().frame.count + 1;
        state().frame = std::move(frame);
    }
};

}  // namespace

State& state()
{
    static State machine;
    return machine;
}

std::mutex& lock()
{
    static std::mutex guard;
    return guard;
}

void reset()
{
    std::lock_guard<std::mutex> guard(lock());
    state() = State{};
}

DisplayBackend& display()
{
    static VirtualDisplay display;
    return display;
}

}  // namespace platform::virtualdisplay
