// The input and profile kernels on Full HD and UHD frames; the camera and film profile lookups
// also against a multi-threaded CPU trilinear lookup (cv::parallel_for_) of the same LUTs. The
// pass kernel and memcpy of the same frames run in the same program (Bandwidth_bench.cpp).
// Profiles are 64-entry cubes, as real profile files hold; the input transform's LUT has 65
// entries, as the built-in ones.
#include "bench/framework/look/LookBench.h"
#include "core/State.h"
#include "framework/look/CLutNormalize.h"
#include "framework/look/CameraProfile.h"
#include "framework/look/FilmProfile.h"
#include "framework/look/SourceBoost.h"
#include "framework/look/StreamTransform.h"
#include "gpu/luts/CLut.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/luts/stream_lut_cache.h"
#include "platform/profiles/ProfileCache.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/gpu/HostStream.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

namespace korvell::bench {
namespace {

// Shared by film_state(), which passes them to the kernel as settings, and by film_lookup, which
// uses them directly. The GPU kernel and its CPU reference therefore run with the same values, and
// a change here reaches both.
constexpr float film_iso = -0.6f, film_compression_impact = 0.8f;

/// The frame size a benchmark runs at: its two arguments.
struct frame_size {
    std::size_t width, height;
    // Width comes from the benchmark's first argument and height from its second, as frame_sizes
    // sets them.
    explicit frame_size(const benchmark::State& state)
        : width(static_cast<std::size_t>(state.range(0))), height(static_cast<std::size_t>(state.range(1))) {}
};

/// A 3D LUT's texels (n^3 RGBA, red fastest) and a trilinear read of them.
struct cpu_lut {
    // Entries per axis, taken from the texture's width. Indexing in read() expects texels to hold
    // size^3 RGBA values.
    int size = 0;
    std::vector<float> texels;

    explicit cpu_lut(const std::shared_ptr<TextureHolder>& texture) {
        // A null texture or a nonzero return from get_contents_vector counts as a failed read and
        // throws. Callers therefore build a cpu_lut only after checking that the profile and its
        // LUT loaded.
        if (!texture || texture->get_contents_vector(texels)) throw std::runtime_error("LUT read failed");
        size = static_cast<int>(texture->get_width());
    }

    /// `centred`: entry i is centred at (i + 0.5) / n (the profile kernels); else entry i stands
    /// for i / (n - 1) (the stream transform). The colour is clamped to [0, 1] either way.
    std::array<float, 3> read(const float* rgb, bool centred) const {
        const int n = size;
        int i0[3];
        float f[3];
        // Each clamped channel becomes a continuous entry coordinate u, split into a lower entry
        // i0 and a fraction f. With n = 64 and centred, c = 0 gives u = -0.5, i0 = -1, f = 0.5,
        // and c = 1 gives u = 63.5, i0 = 63, f = 0.5. With n = 65 and not centred, c = 1 gives u =
        // 64, i0 = 64, f = 0.
        for (int k = 0; k < 3; ++k) {
            const float c = std::clamp(rgb[k], 0.0f, 1.0f);
            const float u = centred ? c * static_cast<float>(n) - 0.5f : c * static_cast<float>(n - 1);
            const float base = std::floor(u);
            i0[k] = static_cast<int>(base);
            f[k] = u - base;
        }
        // Clamping each index to [0, n - 1] makes the edge cases above read border entries. At i0
        // = -1 both neighbours are entry 0, so the result is entry 0 whatever f is. Red varies
        // fastest: for n = 64, (r, g, b) = (1, 2, 3) starts at float ((3 * 64 + 2) * 64 + 1) * 4 =
        // 49668.
        const auto at = [&](int r, int g, int b) {
            r = std::clamp(r, 0, n - 1);
            g = std::clamp(g, 0, n - 1);
            b = std::clamp(b, 0, n - 1);
            return &texels[((static_cast<std::size_t>(b) * static_cast<std::size_t>(n) + static_cast<std::size_t>(g)) *
                                static_cast<std::size_t>(n) +
                            static_cast<std::size_t>(r)) *
                           4];
        };
        std::array<float, 3> out{};
        // Bit 0 of corner picks the red neighbour, bit 1 green and bit 2 blue. The eight weights
        // are products of f or 1 - f per axis and add up to 1, so a colour exactly on an entry
        // returns that entry.
        for (int corner = 0; corner < 8; ++corner) {
            const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
            const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
            const float* t = at(i0[0] + dr, i0[1] + dg, i0[2] + db);
            // Only the first three components of each texel are blended; the texel's alpha is
            // never read.
            for (int c = 0; c < 3; ++c) out[static_cast<std::size_t>(c)] += w * t[c];
        }
        return out;
    }
};

using pixel_function = std::function<void(const float* in, float* out)>;

// Runs f over every pixel of the cached look frame for this size. Each pixel writes only its own
// four floats, so parallel row chunks never overlap, but out must already hold width * height * 4
// floats.
void cpu_apply(const pixel_function& f, const frame_size& size, std::vector<float>& out) {
    const auto& frame = look_frame(size.width, size.height);
    // OpenCV splits the row range into chunks and may run them on several threads at once; f is
    // called concurrently and must not modify shared state.
    cv::parallel_for_(cv::Range(0, static_cast<int>(size.height)), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            for (std::size_t x = 0; x < size.width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * size.width + x) * 4;
                f(&frame[at], &out[at]);
            }
    });
}

/// The largest difference between the device's result and `reference` over every 997th pixel.
float worst_difference(const std::shared_ptr<TextureHolder>& destination, const frame_size& size,
                       const pixel_function& reference) {
    std::vector<float> gpu;
    // A failed read returns infinity, which fails the tolerance check in time_kernel and skips the
    // benchmark.
    if (destination->get_contents_vector(gpu)) return INFINITY;
    const auto& frame = look_frame(size.width, size.height);
    float worst = 0.0f;
    // The step of 4 * 997 floats is 997 pixels, starting at pixel 0; all four channels, alpha
    // included, are compared.
    for (std::size_t i = 0; i < gpu.size(); i += 4 * 997) {
        float expected[4];
        reference(&frame[i], expected);
        for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(gpu[i + k] - expected[k]));
    }
    return worst;
}

/// Profile files of 64-entry LUTs (512 x 512 pictures) in a temporary folder, kept for the run.
struct profile_set {
    // Owns the folder. Since profile_set lives in a function-local static, the files stay on disk
    // until the program ends.
    test::TempDir dir;
    states::CLutFile camera, film;

    // Writes a camera .clut holding one inverted LUT picture and a film .mlut holding three
    // pictures, both signed with the platform's profile key. It then points the two CLutFile
    // records at those files. A 64-entry cube has 64^3 = 262144 texels, which exactly fills a 512
    // x 512 picture.
    profile_set() {
        std::filesystem::create_directory(dir / "cache");
        const auto& key = platform::profile_key();
        test::write_clut_file(dir / "camera.clut", {{"nsid", "bench_camera"}}, test::inverted_lut_png(8), key);
        test::write_mlut_file(dir / "film.mlut", {{"nsid", "bench_film"}},
                              {test::inverted_lut_png(8), test::identity_lut_png(8), test::inverted_lut_png(8)}, key);
        // Both records share the storage folder and the cache subfolder made above, so any cached
        // data for these profiles also lands inside the temporary folder.
        for (auto [file, name] : {std::pair{&camera, "/camera.clut"}, std::pair{&film, "/film.mlut"}}) {
            file->storage_dir_path = dir.str();
            file->local_path = name;
            file->cache_dir_path = dir / "cache";
        }
    }
};

profile_set& profiles() {
    // Built on the first call, so the files are written once and shared by every benchmark that
    // reads a profile.
    static profile_set set;
    return set;
}

State camera_state() {
    State state;
    state.input.space.type = KRVL_Camera;
    // Copies the record from the shared profile set, so the kernel and camera_profile() name the
    // same file.
    state.input.camera.profile = profiles().camera;
    return state;
}

State film_state() {
    State state;
    state.film.profile = profiles().film;
    state.film.iso_index = film_iso;
    state.film.compression_enabled = true;
    // The setting is a percentage, so 0.8 becomes 80, while film_lookup uses 0.8 itself.
    state.film.compression_impact.value = 100.0f * film_compression_impact;
    state.film.compensate_paper = true;
    return state;
}

/// Checks the kernel's result against `reference`, then times runs until the queue has finished.
void time_kernel(benchmark::State& state, Kernel& kernel, const frame_size& size, const pixel_function& reference,
                 float tolerance) {
    // This first run fills the destination for the check below and is not part of the timing.
    kernel.process();
    const float worst = worst_difference(kernel.get_destination(), size, reference);
    // A difference above tolerance skips the benchmark before any timed run. This includes the
    // infinity returned by a failed read.
    if (!(worst <= tolerance)) {
        state.SkipWithError("the kernel and its reference disagree");
        return;
    }
    // Only process() is in the timed loop; the reference and readback ran once above.
    for (auto _ : state) kernel.process();
    // Reported so that each result shows how close the kernel came, even within tolerance.
    state.counters["max_difference"] = worst;
    set_frame_bytes(state, size.width, size.height);
}

/// Times the CPU version of a kernel over the whole frame.
void time_cpu(benchmark::State& state, const frame_size& size, const pixel_function& f) {
    // Allocated once, outside the timed loop, so only the per-pixel work is measured.
    std::vector<float> out(look_frame(size.width, size.height).size());
    for (auto _ : state) {
        cpu_apply(f, size, out);
        // Keeps the compiler from dropping the writes to out, which nothing else reads.
        benchmark::DoNotOptimize(out.data());
    }
    set_frame_bytes(state, size.width, size.height);
}

/// Log and gamma curves inverted, then a 65-entry LUT: the input transform of a camera log space.
SpaceDescriptor input_space() {
    SpaceDescriptor space;
    space.id = "bench_camera_log";
    // Both stages are switched on, so the kernel inverts the curves and then reads the LUT, in the
    // order the reference in BM_stream_transform follows.
    space.transform_func.is_identity = 0;
    space.transform_func.cs_params.gamma = test::rec709_gamma();
    space.transform_func.cs_params.log = test::logc_log();
    space.transform_lut.is_identity = 0;
    // A curved look, so the trilinear weights matter: (r^2, sqrt(g), (r + b) / 2).
    space.transform_lut.inverse = test::lut_part(65, [](float r, float g, float b) {
        return std::array<float, 3>{r * r, std::sqrt(g), 0.5f * (r + b)};
    });
    return space;
}

void BM_stream_transform(benchmark::State& state) {
    const frame_size size(state);
    const auto frame = make_look_textures(bench_queue(), size.width, size.height);
    const SpaceDescriptor space = input_space();
    // Built from the same space descriptor that the LUT below is fetched with.
    StreamTransform kernel(bench_queue(), frame.source, frame.destination, space, 1, 1.0f, true, "");
    // Fetches the input LUT from the stream LUT cache with the same space and the same third
    // argument as the kernel, so its texels can be read on the host. A null result skips the
    // benchmark before cpu_lut could throw.
    const auto lut = stream_lut_cache_instance().get_lut(bench_queue(), space, 1);
    if (!lut) {
        state.SkipWithError("the input LUT does not load");
        return;
    }
    const cpu_lut table(lut->get_texture());
    const auto& curves = space.transform_func.cs_params;
    time_kernel(
        state, kernel, size,
        [&](const float* in, float* out) {
            float c[3];
            // Per channel, the gamma is inverted first and then the log. The result is looked up
            // with entry i standing for i / (n - 1), the stream transform's addressing, and alpha
            // is copied from the input.
            for (int k = 0; k < 3; ++k) c[k] = test::log_inverse(test::gamma_inverse(in[k], curves.gamma), curves.log);
            const auto v = table.read(c, false);
            std::copy(v.begin(), v.end(), out);
            out[3] = in[3];
        },
        1e-4f);
}

void BM_source_boost(benchmark::State& state) {
    const frame_size size(state);
    const auto frame = make_look_textures(bench_queue(), size.width, size.height);
    State settings;
    auto& developer = settings.input.developer;
    developer.enabled = true;
    developer.contrast.value = 40.0f;
    developer.midtone_point.value = -10.0f;
    developer.color_contrast.value = 60.0f;
    developer.color_boost.value = 30.0f;
    settings.input.camera.exposure.compensation = 0.25f;
    SourceBoost kernel(bench_queue(), settings, frame.source, frame.destination, true, "");
    // No CPU version: the result must be a colour in [0, 1] with the input's alpha.
    kernel.process();
    std::vector<float> out;
    if (frame.destination->get_contents_vector(out)) {
        state.SkipWithError("read failed");
        return;
    }
    // Every value of the frame is checked, not a sample. Each must lie in [0, 1], and every fourth
    // value, the alpha, must equal the input frame's alpha.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!(out[i] >= 0.0f && out[i] <= 1.0f) || (i % 4 == 3 && out[i] != look_frame(size.width, size.height)[i])) {
            state.SkipWithError("a colour outside [0, 1] or a changed alpha");
            return;
        }
    // Timed only after the range check above has passed.
    for (auto _ : state) kernel.process();
    set_frame_bytes(state, size.width, size.height);
}

void BM_film_normalize(benchmark::State& state) {
    const frame_size size(state);
    const auto frame = make_look_textures(bench_queue(), size.width, size.height);
    FilmNormalizeKernel kernel(bench_queue(), frame.source, frame.destination, false, true, "");
    time_kernel(
        state, kernel, size,
        [](const float* in, float* out) {
            for (int k = 0; k < 3; ++k) {
                const float x = in[k];
                // A piecewise curve with a linear part below 0.081 and a power part above, then a
                // second piecewise curve with a linear part below 0.0031308. For x = 0.05: 0.05 /
                // 4.5 ≈ 0.0111, then 1.055 * 0.0111^(1 / 2.4) - 0.055 ≈ 0.107.
                const float linear = x < 0.081f ? x / 4.5f : std::pow((x + 0.099f) / 1.099f, 1.0f / 0.45f);
                out[k] = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
            }
            out[3] = in[3];
        },
        1e-5f);
}

/// The camera profile kernel's lookup on the CPU.
pixel_function camera_lookup(const cpu_lut& lut) {
    // Captures lut by reference, so the cpu_lut must outlive the returned function; both callers
    // keep it as a local for the whole timing call. Reads use centred entries, as the profile
    // kernels address their LUTs.
    return [&lut](const float* in, float* out) {
        const auto v = lut.read(in, true);
        std::copy(v.begin(), v.end(), out);
        out[3] = in[3];
    };
}

std::shared_ptr<CameraProfile> camera_profile() {
    // Loads the profile file that camera_state() names, through the camera profile cache with the
    // platform key, so the reference reads that profile's LUT texture.
    const auto state = camera_state();
    const auto& file = state.input.camera.profile;
    return platform::camera_profile_cache_get(platform::camera_profile_cache_instance(), bench_queue(),
                                              file.get_file_path(), file.get_cache_dir_path(), platform::profile_key(),
                                              state.input.space, 2);
}

void BM_camera_profile(benchmark::State& state) {
    const frame_size size(state);
    const auto frame = make_look_textures(bench_queue(), size.width, size.height);
    CameraProfileKernel kernel(bench_queue(), camera_state(), frame.source, frame.destination, true, "");
    const auto profile = camera_profile();
    // A missing profile and a profile without a LUT both skip the benchmark, before cpu_lut could
    // throw.
    if (!profile || !profile->get_clut()) {
        state.SkipWithError("the camera profile does not load");
        return;
    }
    const cpu_lut lut(profile->get_clut()->get_texture());
    time_kernel(state, kernel, size, camera_lookup(lut), 1e-4f);
}

void BM_cpu_camera_profile(benchmark::State& state) {
    // No device textures are made here; the profile is loaded only to copy its LUT texels into
    // host memory.
    const auto profile = camera_profile();
    if (!profile || !profile->get_clut()) {
        state.SkipWithError("the camera profile does not load");
        return;
    }
    const cpu_lut lut(profile->get_clut()->get_texture());
    time_cpu(state, frame_size(state), camera_lookup(lut));
}

/// The film profile kernel's steps on the CPU, for the settings of film_state().
struct film_lookup {
    std::vector<cpu_lut> luts; // under, normal, over

    void operator()(const float* in, float* out) const {
        // Blend weight between the normal LUT and one side LUT, 1 - exp(-2 * iso^2). For iso =
        // -0.6 this is 1 - exp(-0.72) ≈ 0.513, and iso = 0 gives 0, the normal LUT alone.
        const float w = 1.0f - std::exp(-2.0f * film_iso * film_iso);
        // An iso of zero or below reads the under LUT; a positive iso reads the over LUT.
        const auto& side = film_iso <= 0.0f ? luts[0] : luts[2];
        float x[3];
        // Moves each channel toward 0.9 * in + 0.1 by the compression impact. With 0.8 this
        // becomes 0.92 * in + 0.08, so 0.5 turns into 0.54.
        for (int k = 0; k < 3; ++k) x[k] = in[k] + (0.9f * in[k] + 0.1f - in[k]) * film_compression_impact;
        const auto n = luts[1].read(x, true), s = side.read(x, true);
        for (int k = 0; k < 3; ++k) {
            float r = n[static_cast<std::size_t>(k)] + (s[static_cast<std::size_t>(k)] - n[static_cast<std::size_t>(k)]) * w;
            // A cubic on the blended value before clamping. At r = 1 it gives 1.004 - 1.52 + 1.506
            // - 0.0004737 ≈ 0.9895; at r = 0 it gives a small negative value that the clamp below
            // turns to 0.
            r = ((1.004f * r - 1.52f) * r + 1.506f) * r - 0.0004737f;
            const float c = std::clamp(r, 0.0f, 1.0f); // opacity 1
            // A second cubic, mixed in by the impact. At c = 1 it gives ≈ 0.99845, so out ≈ 1 +
            // (0.99845 - 1) * 0.8 ≈ 0.99876.
            const float compressed = ((-0.4416f * c + 0.9426f) * c + 0.4978f) * c - 0.0003523f;
            out[k] = c + (compressed - c) * film_compression_impact;
        }
        out[3] = in[3];
    }
};

// Loads the profile that film_state() names and returns nothing if the profile or any of its three
// LUTs is missing, so callers skip instead of meeting a throwing cpu_lut. LUT i goes into luts[i],
// the order film_lookup indexes.
std::optional<film_lookup> film_luts() {
    const auto state = film_state();
    const auto& file = state.film.profile;
    const auto profile =
        platform::film_profile_cache_get(platform::film_profile_cache_instance(), bench_queue(), file.get_file_path(),
                                         file.get_cache_dir_path(), platform::profile_key(), state.input.space, 2);
    if (!profile) return std::nullopt;
    film_lookup lookup;
    for (int i = 0; i < 3; ++i) {
        if (!profile->get_clut(i)) return std::nullopt;
        lookup.luts.emplace_back(profile->get_clut(i)->get_texture());
    }
    return lookup;
}

void BM_film_profile(benchmark::State& state) {
    const frame_size size(state);
    const auto frame = make_look_textures(bench_queue(), size.width, size.height);
    FilmProfileKernel kernel(bench_queue(), film_state(), frame.source, frame.destination, true, "");
    const auto lookup = film_luts();
    if (!lookup) {
        state.SkipWithError("the film profile does not load");
        return;
    }
    // Passing *lookup builds a std::function that holds its own copy of film_lookup, three LUTs
    // included.
    time_kernel(state, kernel, size, *lookup, 1e-4f);
}

void BM_cpu_film_profile(benchmark::State& state) {
    const auto lookup = film_luts();
    if (!lookup) {
        state.SkipWithError("the film profile does not load");
        return;
    }
    // The same LUTs as BM_film_profile's reference, timed over the whole frame instead of sampled.
    time_cpu(state, frame_size(state), *lookup);
}

// Each benchmark runs once per frame size that frame_sizes supplies as its two arguments.
BENCHMARK(BM_stream_transform)->Apply(frame_sizes);
BENCHMARK(BM_source_boost)->Apply(frame_sizes);
BENCHMARK(BM_film_normalize)->Apply(frame_sizes);
BENCHMARK(BM_camera_profile)->Apply(frame_sizes);
BENCHMARK(BM_cpu_camera_profile)->Apply(frame_sizes);
BENCHMARK(BM_film_profile)->Apply(frame_sizes);
BENCHMARK(BM_cpu_film_profile)->Apply(frame_sizes);

} // namespace
} // namespace korvell::bench
