#pragma once

// Shared pieces of the profile kernels' tests: the profile fixture files in a temporary user
// container, references to them as a State holds them, and a host model of the kernels' LUT read.

#include "core/states/ClutFile.h"
#include "gpu/luts/CLut.h"
#include "gpu/textures/TextureHolder.h"
#include "tests/gpu/GpuTest.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korvell::test {

/// The contents of a 3D LUT texture (n^3 RGBA texels, red fastest) and the profile kernels' read
/// of it.
struct host_lut {
    int size = 0;
    std::vector<float> texels;

    explicit host_lut(const std::shared_ptr<CLut>& lut)
        : size(lut ? static_cast<int>(lut->get_texture()->get_width()) : 0),
          texels(lut ? download(lut->get_texture()) : std::vector<float>{}) {}

    float at(int r, int g, int b, int channel) const {
        const auto index = ((static_cast<std::size_t>(b) * static_cast<std::size_t>(size) + static_cast<std::size_t>(g)) *
                                static_cast<std::size_t>(size) +
                            static_cast<std::size_t>(r)) *
                           4;
        return texels[index + static_cast<std::size_t>(channel)];
    }

    /// Trilinear read at the colour clamped to [0, 1], taken as normalised coordinates: entry i
    /// is centred at (i + 0.5) / n. Inside [0, 1] the sampler's mirroring only ever repeats the
    /// edge entries, which the clamped indices do too.
    std::array<float, 3> read(const std::array<float, 3>& rgb) const {
        int i0[3];
        float f[3];
        for (int k = 0; k < 3; ++k) {
            const float u = std::clamp(rgb[static_cast<std::size_t>(k)], 0.0f, 1.0f) * static_cast<float>(size) - 0.5f;
            const float base = std::floor(u);
            i0[k] = static_cast<int>(base);
            f[k] = u - base;
        }
        const auto index = [&](int i) { return std::clamp(i, 0, size - 1); };
        std::array<float, 3> out{};
        for (int c = 0; c < 3; ++c)
            for (int corner = 0; corner < 8; ++corner) {
                const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
                const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
                out[static_cast<std::size_t>(c)] += w * at(index(i0[0] + dr), index(i0[1] + dg), index(i0[2] + db), c);
            }
        return out;
    }
};

/// The fixture set of the profile-data tests (identity and inverted LUTs of level 2, 4 entries
/// per axis, and broken files) in a temporary user container.
struct profile_files {
    TempDir dir;
    std::string root = dir / "container";
    profile_fixture_set set = write_profile_fixture_set(root);

    states::CLutFile reference(const std::string& local_path, const std::string& cache) const {
        states::CLutFile file;
        file.id = local_path.substr(local_path.rfind('/') + 1);
        file.is_exist = true;
        file.local_path = local_path;
        file.storage_dir_path = root;
        file.cache_dir_path = root + cache;
        return file;
    }
    /// A camera profile: the valid ones by index (0 identity, 1 inverted), else any local path.
    states::CLutFile camera(std::size_t i) const { return camera(set.valid_cameras[i]); }
    states::CLutFile camera(const std::string& local_path) const { return reference(local_path, set.camera_cache); }
    /// A film profile: 0 has three LUTs (identity, inverted, identity), 1 only one.
    states::CLutFile film(std::size_t i) const { return film(set.valid_films[i]); }
    states::CLutFile film(const std::string& local_path) const { return reference(local_path, set.film_cache); }
};

/// A 64 x 4 ramp of RGBA pixels whose channels run over [lo, hi] at different rates, so every
/// LUT cell is crossed; alpha varies.
inline std::vector<float> profile_ramp(float lo, float hi) {
    std::vector<float> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) {
            const float t = static_cast<float>(x) / 63.0f;
            const float r = lo + (hi - lo) * t;
            const float g = lo + (hi - lo) * std::fmod(3.0f * t + 0.25f * static_cast<float>(y), 1.0f);
            const float b = lo + (hi - lo) * static_cast<float>(y) / 3.0f;
            pixels.insert(pixels.end(), {r, g, b, 0.25f + 0.75f * t});
        }
    return pixels;
}

/// A profile a kernel cannot have, and the start of the line its cache logs (none when null).
struct missing_profile_case {
    const char* name;
    states::CLutFile profile;
    const char* log_text;
};

/// Runs a profile ramp through `run`(profile, pixels) for each case: the output must be an exact
/// copy, and the log must hold the case's line, or no line with `cache_error` when it has none.
template <typename Run>
void expect_copies(const std::vector<missing_profile_case>& cases, const char* cache_error, Run run) {
    const auto pixels = profile_ramp(-0.2f, 1.2f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogWatch log;
        EXPECT_EQ(run(c.profile, pixels), pixels);
        const std::string text = log.new_text();
        if (c.log_text)
            EXPECT_NE(text.find(c.log_text), std::string::npos) << text;
        else
            EXPECT_EQ(text.find(cache_error), std::string::npos) << text;
    }
}

} // namespace korvell::test
