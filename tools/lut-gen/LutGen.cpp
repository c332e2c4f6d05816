// lut-gen: writes the eight 65 x 65 x 65 input-colour LUTs that the module embeds
// (framework/processor/EmbeddedInputLuts.cpp), one container after another:
//
//   offset 0   uint32 LE  entries per axis (65)        offset 4   uint32 0
//   offset 8   uint32 LE  channels (4)                  offset 12  uint32 0
//   offset 16  65^3 RGBA float32 entries, index = r + 65 g + 65^2 b (red fastest), A = 1
//
// Working form. The film look works on Rec.709 display code values: a Rec.709 frame passes the
// input transform unchanged. An inverse LUT (odd number) brings a frame from the named encoding
// into the working form; a forward LUT (even number) takes it back. The stream kernel reads an
// inverse LUT at the encoded value itself, so entry i stands for i / 64; it reads a forward LUT
// at (v + 0.01) / 1.019, so entry i stands for the working value -0.01 + 1.019 i / 64 (a little
// headroom on both sides). Every output is clamped to [0, 1]; entries are read at texel centres
// with trilinear filtering.
//
//   0  working -> ACEScct (AP1)       1  ACEScct (AP1) -> working
//      ACEScct's published log curve, the AP1 <-> Rec.709 matrix (Bradford adaptation between
//      the ACES white, about D60, and D65) and a display rendering: a tone curve over scene
//      linear 0.18 x 2^-6.5 .. 0.18 x 2^6.5 (so the forward LUT's ends are the ACEScct codes of
//      those two values) whose code 0.5 sits at about 0.275 linear.
//   2  working -> DaVinci Wide Gamut / Rec.709 transfer   3  the way back
//      Gamut only: DaVinci Wide Gamut primaries <-> Rec.709 primaries (both D65), the Rec.709
//      transfer on both sides, so greys pass unchanged.
//   4  working -> DaVinci Wide Gamut / Intermediate       5  the way back
//      DaVinci Intermediate's published log curve (code 1.0 is 100 linear), the same matrix as
//      2 and 3, and a display rendering over 0 .. 150 linear whose code 0.5 sits at about 0.246.
//   6  working -> Cineon printing density                 7  Cineon -> working
//      Per channel, no matrix: code 95 of 1023 (film base) is working black and working 0.5
//      (0.18 linear) sits near code 470. LUT 7 is 95/1023 + (928/1023) x^1.05, LUT 6 its inverse.
//
// Display rendering of 0/1 and 4/5: with L clamped to L0 .. L1 and f(L) = L^n / (L^n + k^n),
//   y = (f(L) - f(L0)) / (f(L1) - f(L0)),   code = y^(1/g)
// with n 1.4, k 0.596, g 2.0 over 0.00199 .. 16.29 (ACEScct) and n 0.9, k 1.056, g 2.2 over
// 0 .. 150 (Intermediate); each is applied per channel after the matrix.
//
// Usage: lut-gen <output file> [--threads N]   (N = 0 or absent: every core)
// The file is written next to the output and renamed over it, so a cut-short run never leaves a
// partial file that looks finished.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int lut_size = 65;
constexpr int lut_count = 8;
constexpr std::size_t entries = std::size_t{lut_size} * lut_size * lut_size;
constexpr std::size_t header_bytes = 16;
constexpr std::size_t container_bytes = header_bytes + entries * 4 * sizeof(float);

// The forward LUTs' input range (the stream kernel's rescale).
constexpr double forward_low = -0.01;
constexpr double forward_span = 1.019;

using vec3 = std::array<double, 3>;
using mat3 = std::array<vec3, 3>;

vec3 mul(const mat3& m, const vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

mat3 mul(const mat3& a, const mat3& b) {
    mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

mat3 inverse(const mat3& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

struct chromaticity {
    double x, y;
};

vec3 xyz_of(chromaticity c) { return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

/// RGB -> XYZ of a colour space given by its primaries and white (white maps to Y = 1).
mat3 rgb_to_xyz(chromaticity r, chromaticity g, chromaticity b, chromaticity white) {
    const vec3 xr = xyz_of(r), xg = xyz_of(g), xb = xyz_of(b);
    const mat3 primaries{{{xr[0], xg[0], xb[0]}, {xr[1], xg[1], xb[1]}, {xr[2], xg[2], xb[2]}}};
    const vec3 s = mul(inverse(primaries), xyz_of(white));
    mat3 m = primaries;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] *= s[j];
    return m;
}

/// Bradford adaptation of XYZ from one white to another.
mat3 bradford(chromaticity from, chromaticity to) {
    const mat3 cone{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const vec3 a = mul(cone, xyz_of(from)), b = mul(cone, xyz_of(to));
    const mat3 scale{{{b[0] / a[0], 0, 0}, {0, b[1] / a[1], 0}, {0, 0, b[2] / a[2]}}};
    return mul(inverse(cone), mul(scale, cone));
}

constexpr chromaticity d65{0.3127, 0.3290};
constexpr chromaticity aces_white{0.32168, 0.33767};

const mat3& rec709_to_xyz() {
    static const mat3 m = rgb_to_xyz({0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, d65);
    return m;
}

/// ACES AP1 (ACEScg, ACEScct) -> linear Rec.709.
const mat3& ap1_to_rec709() {
    static const mat3 m = mul(inverse(rec709_to_xyz()),
                              mul(bradford(aces_white, d65),
                                  rgb_to_xyz({0.713, 0.293}, {0.165, 0.830}, {0.128, 0.044}, aces_white)));
    return m;
}

const mat3& rec709_to_ap1() {
    static const mat3 m = inverse(ap1_to_rec709());
    return m;
}

/// DaVinci Wide Gamut -> linear Rec.709.
const mat3& dwg_to_rec709() {
    static const mat3 m = mul(inverse(rec709_to_xyz()),
                              rgb_to_xyz({0.8000, 0.3130}, {0.1682, 0.9877}, {0.0790, -0.1155}, d65));
    return m;
}

const mat3& rec709_to_dwg() {
    static const mat3 m = inverse(dwg_to_rec709());
    return m;
}

// ACEScct.
double acescct_encode(double lin) {
    if (lin <= 0.0078125) return 10.5402377416545 * lin + 0.0729055341958355;
    return (std::log2(lin) + 9.72) / 17.52;
}

double acescct_decode(double code) {
    if (code <= 0.155251141552511) return (code - 0.0729055341958355) / 10.5402377416545;
    return std::exp2(code * 17.52 - 9.72);
}

// DaVinci Intermediate.
constexpr double di_a = 0.0075, di_b = 7.0, di_c = 0.07329248, di_m = 10.44426855;
constexpr double di_lin_cut = 0.00262409, di_log_cut = 0.02740668;

double intermediate_encode(double lin) {
    if (lin <= di_lin_cut) return lin * di_m;
    return (std::log2(lin + di_a) + di_b) * di_c;
}

double intermediate_decode(double code) {
    if (code <= di_log_cut) return code / di_m;
    return std::exp2(code / di_c - di_b) - di_a;
}

// Rec.709 transfer (negative values continue the linear segment).
double rec709_encode(double lin) { return lin < 0.018 ? 4.5 * lin : 1.099 * std::pow(lin, 0.45) - 0.099; }

double rec709_decode(double code) { return code < 0.081 ? code / 4.5 : std::pow((code + 0.099) / 1.099, 1.0 / 0.45); }

/// The display rendering between scene linear and working code values.
struct tone_curve {
    double n, k, gamma, low, high;

    double f(double lin) const {
        if (lin <= 0.0) return 0.0;
        const double p = std::pow(lin, n);
        return p / (p + std::pow(k, n));
    }
    double encode(double lin) const {
        const double l = std::clamp(lin, low, high);
        const double y = (f(l) - f(low)) / (f(high) - f(low));
        return std::pow(std::max(y, 0.0), 1.0 / gamma);
    }
    double decode(double code) const {
        const double y = std::pow(std::clamp(code, 0.0, 1.0), gamma);
        const double v = f(low) + y * (f(high) - f(low));
        return k * std::pow(v / (1.0 - v), 1.0 / n);
    }
};

const tone_curve acescct_rendering{1.4, 0.596, 2.0, 0.18 * std::exp2(-6.5), 0.18 * std::exp2(6.5)};
const tone_curve intermediate_rendering{0.9, 1.056, 2.2, 0.0, 150.0};

// Cineon printing density.
constexpr double cineon_black = 95.0 / 1023.0;
constexpr double cineon_span = 928.0 / 1023.0;
constexpr double cineon_power = 1.05;

template <typename Fn> vec3 each(const vec3& v, const Fn& fn) { return {fn(v[0]), fn(v[1]), fn(v[2])}; }

/// The colour of entry `input` of LUT `index`: `input` is the value the entry stands for.
vec3 transform(int index, const vec3& input) {
    switch (index) {
    case 0: {
        const vec3 lin = each(input, [](double c) { return acescct_rendering.decode(c); });
        return each(mul(rec709_to_ap1(), lin), acescct_encode);
    }
    case 1: {
        const vec3 lin = mul(ap1_to_rec709(), each(input, acescct_decode));
        return each(lin, [](double c) { return acescct_rendering.encode(c); });
    }
    case 2:
        return each(mul(rec709_to_dwg(), each(input, rec709_decode)), rec709_encode);
    case 3:
        return each(mul(dwg_to_rec709(), each(input, rec709_decode)), rec709_encode);
    case 4: {
        const vec3 lin = each(input, [](double c) { return intermediate_rendering.decode(c); });
        return each(mul(rec709_to_dwg(), lin), intermediate_encode);
    }
    case 5: {
        const vec3 lin = mul(dwg_to_rec709(), each(input, intermediate_decode));
        return each(lin, [](double c) { return intermediate_rendering.encode(c); });
    }
    case 6:
        return each(input, [](double c) {
            const double x = (c - cineon_black) / cineon_span;
            return x <= 0.0 ? 0.0 : std::pow(x, 1.0 / cineon_power);
        });
    default:
        return each(input, [](double c) { return cineon_black + cineon_span * std::pow(std::max(c, 0.0), cineon_power); });
    }
}

void put_u32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put_f32(unsigned char* at, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(at, bits);
}

/// Fills one blue slice of one LUT.
void fill_slice(std::vector<unsigned char>& out, int index, int b) {
    const bool forward = index % 2 == 0;
    const auto stands_for = [forward](int i) {
        const double t = static_cast<double>(i) / (lut_size - 1);
        return forward ? forward_low + forward_span * t : t;
    };
    unsigned char* base = out.data() + static_cast<std::size_t>(index) * container_bytes + header_bytes;
    for (int g = 0; g < lut_size; ++g)
        for (int r = 0; r < lut_size; ++r) {
            const vec3 c = transform(index, {stands_for(r), stands_for(g), stands_for(b)});
            const std::size_t at = (static_cast<std::size_t>(b) * lut_size + g) * lut_size + r;
            unsigned char* entry = base + at * 4 * sizeof(float);
            for (int k = 0; k < 3; ++k) {
                const double v = std::isnan(c[k]) ? 0.0 : std::clamp(c[k], 0.0, 1.0);
                put_f32(entry + k * sizeof(float), static_cast<float>(v));
            }
            put_f32(entry + 3 * sizeof(float), 1.0f);
        }
}

int usage() {
    std::fprintf(stderr, "usage: lut-gen <output file> [--threads N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    unsigned threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 0 || n > 1024) return usage();
            threads = static_cast<unsigned>(n);
        } else if (output.empty() && !arg.starts_with("--")) {
            output = arg;
        } else {
            return usage();
        }
    }
    if (output.empty()) return usage();
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

    // The matrices are built once, before the workers share them.
    (void)rec709_to_ap1();
    (void)rec709_to_dwg();

    std::vector<unsigned char> data(container_bytes * lut_count);
    for (int index = 0; index < lut_count; ++index) {
        unsigned char* header = data.data() + static_cast<std::size_t>(index) * container_bytes;
        put_u32(header, lut_size);
        put_u32(header + 4, 0);
        put_u32(header + 8, 4);
        put_u32(header + 12, 0);
    }

    // Work items are (LUT, blue slice) pairs, taken in turn by the workers.
    std::atomic<int> next{0};
    const auto worker = [&] {
        for (int item = next++; item < lut_count * lut_size; item = next++) fill_slice(data, item / lut_size, item % lut_size);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& thread : pool) thread.join();

    const std::string partial = output + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        std::perror(partial.c_str());
        return 1;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "lut-gen: could not write %s\n", partial.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::perror(output.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
