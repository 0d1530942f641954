#include "transition/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Four channels (B, G, R, X of an RGB32 pixel) as one vector: each tap of the filter is one
// multiply-add for the whole pixel (SSE on x86-64).
using TPixel4 = float __attribute__((vector_size(16)));

constexpr double kLobes = 3; // Lanczos-3: the kernel reaches three source pixels each side

double Sinc(double x) {
    if (x == 0) return 1;
    const double px = M_PI * x;
    return std::sin(px) / px;
}

double Lanczos(double x) {
    return std::abs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0;
}

// The filter along one axis: destination pixel i takes source pixels First[i] .. First[i] +
// Taps - 1 with the weights Weights[i * Taps ...] (summing to 1; zero past the picture's edge).
struct TAxisFilter {
    int Taps = 0;
    std::vector<int> First;
    std::vector<float> Weights;
};

TAxisFilter AxisFilter(int destination, int source) {
    const double scale = double(source) / destination;
    // Reducing, the kernel is widened by the factor: its cut-off falls to the new picture's
    // finest detail. Enlarging, it interpolates between source pixels at their own spacing.
    const double widen = std::max(1.0, scale);
    const double reach = kLobes * widen;
    TAxisFilter f;
    // Source pixels whose centres lie within reach of a centre: at most 2 * reach + 1.
    f.Taps = std::min(source, int(std::floor(2 * reach)) + 1);
    f.First.resize(size_t(destination));
    f.Weights.assign(size_t(destination) * size_t(f.Taps), 0.0f);
    std::vector<double> w(size_t(f.Taps));
    for (int i = 0; i < destination; ++i) {
        const double centre = (i + 0.5) * scale; // in source pixels, edges at whole numbers
        // The first source pixel whose centre lies within reach, kept inside the picture so
        // that Taps pixels from it exist.
        int first = int(std::ceil(centre - reach - 0.5));
        first = std::clamp(first, 0, source - f.Taps);
        double sum = 0;
        for (int k = 0; k < f.Taps; ++k) {
            w[size_t(k)] = Lanczos((first + k + 0.5 - centre) / widen);
            sum += w[size_t(k)];
        }
        f.First[size_t(i)] = first;
        // The weights sum to 1, also where the picture's edge cut the kernel short.
        for (int k = 0; k < f.Taps; ++k)
            f.Weights[size_t(i) * size_t(f.Taps) + size_t(k)] = float(w[size_t(k)] / sum);
    }
    return f;
}

// A pixel's four bytes as floats and back (rounded, clamped to 0..255, the fourth byte 0xFF):
// with SSE2 a few instructions each, which matters for the source pixels of a large photo.
#ifdef __SSE2__
TPixel4 PixelVector(uint32_t p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(p));
    return TPixel4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
}

uint32_t PixelOf(TPixel4 v) {
    const __m128i words = _mm_cvtps_epi32(__m128(v)); // rounds to nearest
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(words, words), words); // clamps
    return uint32_t(_mm_cvtsi128_si32(packed)) | 0xFF000000u;
}
#else
TPixel4 PixelVector(uint32_t p) {
    return TPixel4{float(p & 0xFF), float((p >> 8) & 0xFF), float((p >> 16) & 0xFF), 0.0f};
}

uint8_t Channel(float v) {
    return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

uint32_t PixelOf(TPixel4 v) {
    return 0xFF000000u | uint32_t(Channel(v[2])) << 16 | uint32_t(Channel(v[1])) << 8 |
           uint32_t(Channel(v[0]));
}
#endif

// The weights of a filter along x, each repeated for the four channels and the taps padded
// with zero weights to a multiple of four: the row loop then runs four independent sums (one
// sum alone would wait for each addition before the next).
struct TRowFilter {
    int Taps = 0; // a multiple of 4
    std::vector<int> First;
    std::vector<TPixel4> Weights;
};

TRowFilter RowFilter(const TAxisFilter& f) {
    TRowFilter r;
    r.Taps = (f.Taps + 3) / 4 * 4;
    r.First = f.First;
    r.Weights.assign(f.First.size() * size_t(r.Taps), TPixel4{0, 0, 0, 0});
    for (size_t i = 0; i < f.First.size(); ++i)
        for (int k = 0; k < f.Taps; ++k) {
            const float w = f.Weights[i * size_t(f.Taps) + size_t(k)];
            r.Weights[i * size_t(r.Taps) + size_t(k)] = TPixel4{w, w, w, w};
        }
    return r;
}

// One source row filtered along x into `out` (a row of the destination's width). `wide` holds
// the row's pixels as floats, and past its end zeros for the padding taps.
void FilterRow(const uint32_t* row, int width, const TRowFilter& f, std::vector<TPixel4>& wide,
               TPixel4* out) {
    for (int x = 0; x < width; ++x) wide[size_t(x)] = PixelVector(row[x]);
    const size_t destination = f.First.size();
    for (size_t i = 0; i < destination; ++i) {
        const TPixel4* from = wide.data() + f.First[i];
        const TPixel4* weight = f.Weights.data() + i * size_t(f.Taps);
        TPixel4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
        for (int k = 0; k < f.Taps; k += 4) {
            s0 += from[k] * weight[k];
            s1 += from[k + 1] * weight[k + 1];
            s2 += from[k + 2] * weight[k + 2];
            s3 += from[k + 3] * weight[k + 3];
        }
        out[i] = (s0 + s1) + (s2 + s3);
    }
}

} // namespace

QImage ResampledImage(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty()) return QImage();
    if (picture.size() == size) return picture;
    const QImage source = picture.format() == QImage::Format_RGB32 ||
                                  picture.format() == QImage::Format_ARGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_RGB32);
    QImage result(size, QImage::Format_RGB32);
    if (source.isNull() || result.isNull()) return QImage();
    const int sw = source.width(), sh = source.height(), dw = size.width(), dh = size.height();
    const TRowFilter across = RowFilter(AxisFilter(dw, sw));
    const TAxisFilter down = AxisFilter(dh, sh);
    // The rows filtered along x that the current destination row needs, each source row
    // filtered once: slot y % Taps holds source row y (Rows[slot] says which), and the
    // window of a destination row never spans more than Taps source rows.
    const size_t taps = size_t(down.Taps);
    std::vector<TPixel4> filtered(taps * size_t(dw));
    std::vector<int> rows(taps, -1);
    std::vector<TPixel4> wide(size_t(sw + across.Taps), TPixel4{0, 0, 0, 0});
    std::vector<TPixel4> sum(static_cast<size_t>(dw));
    for (int y = 0; y < dh; ++y) {
        std::fill(sum.begin(), sum.end(), TPixel4{0, 0, 0, 0});
        const float* weight = down.Weights.data() + size_t(y) * taps;
        for (size_t k = 0; k < taps; ++k) {
            const int sy = down.First[size_t(y)] + int(k);
            TPixel4* slot = filtered.data() + size_t(sy) % taps * size_t(dw);
            if (rows[size_t(sy) % taps] != sy) {
                FilterRow(reinterpret_cast<const uint32_t*>(source.constScanLine(sy)), sw,
                          across, wide, slot);
                rows[size_t(sy) % taps] = sy;
            }
            for (int x = 0; x < dw; ++x) sum[size_t(x)] += slot[x] * weight[k];
        }
        auto* out = reinterpret_cast<uint32_t*>(result.scanLine(y));
        for (int x = 0; x < dw; ++x) out[x] = PixelOf(sum[size_t(x)]);
    }
    return result;
}
