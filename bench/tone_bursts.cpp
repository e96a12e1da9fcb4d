// Tone bursts with known start times, for the tone-to-poke lag.
//
//   bench_tone_bursts COUNT ON_MS OFF_MS LEAD_MS
//
// Plays, on the default sink, LEAD_MS of silence and then COUNT bursts of a 1 kHz tone
// (ON_MS long, OFF_MS of exact silence after each) through one low-latency stream, so no
// stream set-up falls inside a measurement. For each burst it prints the CLOCK_MONOTONIC time
// at which the sink plays the burst's first sample: the time its first chunk was handed over
// plus the stream's latency at that moment (what is still queued ahead of that sample and
// what the sink holds), minus the chunk itself.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunkFrames = kRate / 200; // 5 ms

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_tone_bursts COUNT ON_MS OFF_MS LEAD_MS\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const int onChunks = std::atoi(argv[2]) / 5;
    const int offChunks = std::atoi(argv[3]) / 5;
    const int leadChunks = std::atoi(argv[4]) / 5;

    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(20000, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "bench_tone_bursts", PA_STREAM_PLAYBACK, nullptr,
                                      "tone bursts", &spec, nullptr, &attr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "bench_tone_bursts: %s\n", pa_strerror(error));
        return 1;
    }
    const std::vector<short> silence(2 * kChunkFrames, 0);
    std::vector<short> tone(2 * kChunkFrames);
    long phase = 0;
    const auto write = [&](const std::vector<short>& chunk) {
        if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(short), &error) < 0) {
            std::fprintf(stderr, "bench_tone_bursts: %s\n", pa_strerror(error));
            std::exit(1);
        }
    };
    const auto nextTone = [&] {
        for (int i = 0; i < kChunkFrames; ++i, ++phase) {
            const double sample = 0.5 * std::sin(2 * M_PI * 1000.0 * phase / kRate);
            tone[2 * i] = tone[2 * i + 1] = static_cast<short>(sample * 32767);
        }
    };

    for (int i = 0; i < leadChunks; ++i) {
        write(silence);
    }
    for (int burst = 0; burst < count; ++burst) {
        phase = 0;
        nextTone();
        write(tone);
        const long long handed = monotonicNs();
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        const long long chunkNs = 1000000000LL * kChunkFrames / kRate;
        std::printf("burst_ns=%lld latency_us=%llu\n",
                    handed + static_cast<long long>(latency) * 1000 - chunkNs,
                    static_cast<unsigned long long>(latency));
        std::fflush(stdout);
        for (int i = 1; i < onChunks; ++i) {
            nextTone();
            write(tone);
        }
        for (int i = 0; i < offChunks; ++i) {
            write(silence);
        }
    }
    pa_simple_drain(stream, &error);
    pa_simple_free(stream);
    return 0;
}
