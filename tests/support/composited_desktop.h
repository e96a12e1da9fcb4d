#pragma once

// A composited desktop for program tests: a compositing manager of the test's own, and the
// colors the screen shows (the root window, which is what the compositor put there).

#include "host/program_fixture.h"

#include <signal.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sorvane::testing {

using Rgb = std::array<int, 3>;

// The test environment paints the root this color (tests/env/run).
inline constexpr Rgb kRootColor{0x2a, 0x5d, 0x8f};

inline Rgb pixelAt(int x, int y) {
    const std::string text = run("import -window root -crop 1x1+" + std::to_string(x) + "+" +
                                 std::to_string(y) + " -depth 8 txt:- | tail -1");
    Rgb rgb{-1, -1, -1};
    const auto open = text.find('(');
    if (open != std::string::npos) {
        std::sscanf(text.c_str() + open, "(%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]);
    }
    return rgb;
}

// The alpha of one pixel of a window's own picture (0 to 255), -1 where it cannot be read: what
// a compositor blends with whatever lies below. Read from the window's dump (xwd), since the
// screenshot tools drop the alpha of a 32-bit window.
inline int alphaAt(const std::string& window, int x, int y) {
    std::string dump;
    if (FILE* pipe = ::popen(("xwd -silent -id " + window + " 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            dump.append(buffer, n);
        }
        ::pclose(pipe);
    }
    // The header's fields are big-endian 32-bit words: its size, and further on the depth,
    // width, height, pixel byte order, bits per pixel, bytes per line and color count.
    const auto word = [&dump](std::size_t index) -> std::uint32_t {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            value = value << 8 | static_cast<unsigned char>(dump[index * 4 + k]);
        }
        return value;
    };
    if (dump.size() < 100 || word(3) != 32 || word(11) != 32 || x < 0 || y < 0 ||
        static_cast<std::uint32_t>(x) >= word(4) || static_cast<std::uint32_t>(y) >= word(5)) {
        return -1;
    }
    const std::size_t at = word(0) + word(19) * 12 + static_cast<std::size_t>(y) * word(12) +
                           static_cast<std::size_t>(x) * 4;
    if (at + 4 > dump.size()) {
        return -1;
    }
    // Alpha is the top byte of the pixel: the last one in least-significant-first order.
    return static_cast<unsigned char>(dump[word(7) == 0 ? at + 3 : at]);
}

// The first pixel of a picture taken with screenPixels.
inline Rgb pixelOf(const std::vector<unsigned char>& pixels) {
    if (pixels.size() < 3) {
        return {-1, -1, -1};
    }
    return {pixels[0], pixels[1], pixels[2]};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

inline std::string text(const Rgb& rgb) {
    return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

// Source blended over destination at alpha / 255, as the compositor does with a window's
// opacity.
inline Rgb blend(const Rgb& source, const Rgb& destination, int alpha) {
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        out[i] = (source[i] * alpha + destination[i] * (255 - alpha)) / 255;
    }
    return out;
}

// A command run in the background by the test (a compositor, a tone), stopped by its PID.
class BackgroundCommand {
public:
    BackgroundCommand() = default;
    BackgroundCommand(const BackgroundCommand&) = delete;
    BackgroundCommand& operator=(const BackgroundCommand&) = delete;
    ~BackgroundCommand() { stop(); }

    void start(const std::string& command) {
        stop();
        // Only the PID comes back through the pipe; the command itself does not hold it open.
        pipe_ =
            ::popen(("exec 3>&1 >/dev/null 2>&1; " + command + " 3>&- & echo $! >&3").c_str(), "r");
        char pid[32] = {};
        if (pipe_ != nullptr && std::fgets(pid, sizeof pid, pipe_) != nullptr) {
            pid_ = std::atoi(pid);
        }
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            pid_ = -1;
        }
        if (pipe_ != nullptr) {
            ::pclose(pipe_);
            pipe_ = nullptr;
        }
    }

private:
    FILE* pipe_ = nullptr;
    int pid_ = -1;
};

} // namespace sorvane::testing
