#include "page/face_blend.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

// x times f / 255 rounded to the nearest, for 8-bit x and f.
inline std::uint32_t scaled(std::uint32_t x, std::uint32_t f) {
    const std::uint32_t t = x * f + 0x80;
    return (t + (t >> 8)) >> 8;
}

// A premultiplied pixel over another, channel by channel; a channel above its alpha (no
// valid premultiplied pixel has one) saturates as cairo's does.
inline std::uint32_t overPixel(std::uint32_t source, std::uint32_t dest) {
    const std::uint32_t inverse = 255 - (source >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum =
            ((source >> shift) & 0xff) + scaled((dest >> shift) & 0xff, inverse);
        out |= std::min<std::uint32_t>(sum, 255) << shift;
    }
    return out;
}

inline std::uint32_t weighted(std::uint32_t pixel, std::uint32_t weight) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= scaled((pixel >> shift) & 0xff, weight) << shift;
    }
    return out;
}

inline std::uint32_t blendPixel(std::uint32_t face, std::uint32_t lit, std::uint32_t weight,
                                std::uint32_t dest, bool onto) {
    const std::uint32_t below = onto ? overPixel(face, dest) : face;
    return overPixel(weight == 255 ? lit : weighted(lit, weight), below);
}

// scaled() on 16-bit lanes: (t + (t >> 8)) >> 8 is the high half of t * 257 for every t
// below 65536, which the lanes' products and rounding stay under.
inline __m128i scaledWords(__m128i x, __m128i f) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

// overPixel() for two pixels widened to 16-bit lanes; a sum past 255 is left for the packing
// to saturate. 255 - alpha is alpha's bits flipped, which needs no copy of a constant.
inline __m128i overWords(__m128i source, __m128i dest) {
    __m128i inverse = _mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3));
    inverse =
        _mm_xor_si128(_mm_shufflehi_epi16(inverse, _MM_SHUFFLE(3, 3, 3, 3)), _mm_set1_epi16(0xff));
    return _mm_add_epi16(source, scaledWords(dest, inverse));
}

// The face under the lit face, with Onto over the pixels already there, saturated as the
// face's own paint would have stored it.
template <bool Onto> inline __m128i belowWords(__m128i face, __m128i dest) {
    if constexpr (Onto) {
        return _mm_min_epi16(overWords(face, dest), _mm_set1_epi16(255));
    }
    return face;
}

template <bool Weighted, bool Onto>
void blendRun(const std::uint32_t* face, const std::uint32_t* lit, std::uint32_t weight,
              std::uint32_t* dest, int count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(static_cast<short>(weight));
    // Over an opaque lit pixel, weighted, the face keeps the same share everywhere.
    const __m128i faceShare = _mm_set1_epi16(static_cast<short>(255 - weight));
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(face + i));
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lit + i));
        auto* at = reinterpret_cast<__m128i*>(dest + i);
        // Lit faces are opaque nearly everywhere: there the blend is a plain mix of the two,
        // with no alpha to spread across each pixel's channels.
        const bool opaque =
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(above, alphas), alphas)) == 0xffff;
        if (!Weighted && opaque) {
            _mm_storeu_si128(at, above);
            continue;
        }
        const __m128i to = Onto ? _mm_loadu_si128(at) : zero;
        const __m128i belowLow =
            belowWords<Onto>(_mm_unpacklo_epi8(below, zero), _mm_unpacklo_epi8(to, zero));
        const __m128i belowHigh =
            belowWords<Onto>(_mm_unpackhi_epi8(below, zero), _mm_unpackhi_epi8(to, zero));
        __m128i aboveLow = _mm_unpacklo_epi8(above, zero);
        __m128i aboveHigh = _mm_unpackhi_epi8(above, zero);
        if constexpr (Weighted) {
            aboveLow = scaledWords(aboveLow, factor);
            aboveHigh = scaledWords(aboveHigh, factor);
        }
        __m128i low;
        __m128i high;
        if (opaque) {
            low = _mm_add_epi16(aboveLow, scaledWords(belowLow, faceShare));
            high = _mm_add_epi16(aboveHigh, scaledWords(belowHigh, faceShare));
        } else {
            low = overWords(aboveLow, belowLow);
            high = overWords(aboveHigh, belowHigh);
        }
        _mm_storeu_si128(at, _mm_packus_epi16(low, high));
    }
    for (; i < count; ++i) {
        dest[i] = blendPixel(face[i], lit[i], weight, Onto ? dest[i] : 0, Onto);
    }
}

} // namespace

std::uint32_t paintWeight(double alpha) {
    const double limited = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
    return static_cast<std::uint32_t>(limited * 65535.0 + 0.5) >> 8;
}

void blendFaces(const std::uint32_t* face, const std::uint32_t* lit, std::uint32_t weight,
                std::uint32_t* dest, int count, bool onto) {
    weight = std::min<std::uint32_t>(weight, 255);
    const bool full = weight == 255;
    if (onto) {
        (full ? blendRun<false, true> : blendRun<true, true>)(face, lit, weight, dest, count);
    } else {
        (full ? blendRun<false, false> : blendRun<true, false>)(face, lit, weight, dest, count);
    }
}

} // namespace sorvane
