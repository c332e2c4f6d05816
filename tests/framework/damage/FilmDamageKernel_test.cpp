/*
 * Tests FilmDamageKernel on the GPU by building a State with test::damage_state, running process()
 * on a random 256 x 144 frame and comparing the downloaded pixels. When two runs are expected to
 * match, each is preceded by impl::seed_patch_engines with the same pair, so both draw the same
 * patches. render writes into a texture prefilled with 7.0, so pixels the kernel skips cannot pass
 * for output. The cases cover the settings that must copy the source exactly, in-place drawing,
 * the global settings, masks, frozen and jittered frames, concurrent queues and missing textures.
 * The last test also writes HD and UHD before-and-after pictures.
 */
#include "framework/damage/FilmDamageKernel.h"

#include "core/StringHash.h"
#include "framework/damage/PatchRandom.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/framework/damage/DamageTestSupport.h"
#include "tests/framework/support/KernelImages.h"
#include "tests/framework/support/TestCard.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/HostSampling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace korvell {
namespace {

using test::GpuTest;
using test::HostImage;

// Stops at the first NaN or infinity; an empty vector counts as finite.
bool all_finite(const std::vector<float>& pixels) {
    for (const float v : pixels)
        if (!std::isfinite(v)) return false;
    return true;
}

class FilmDamageKernelTest : public GpuTest {
protected:
    // One size for SetUp and render, in the 16:9 shape of HD.
    static constexpr int width = 256, height = 144;

    void SetUp() override {
        GpuTest::SetUp();
        // Seeded the same in every test, so frame_.pixels is the exact expected output of any pass
        // that draws nothing.
        frame_ = test::random_host_image(width, height, 21, 0.05f, 0.6f);
    }

    // Uploads frame_, runs one kernel into a texture prefilled with 7.0, so unwritten pixels show
    // up in the comparison, and returns the downloaded result.
    std::vector<float> render(const State& state, const void* on_queue = nullptr,
                              const std::shared_ptr<TextureHolder>& mask = nullptr) const {
        // Threads pass their own command queue here; nullptr falls back to the fixture's.
        const void* q = on_queue ? on_queue : queue();
        const auto source = test::upload(q, frame_);
        const auto destination = test::filled_texture(q, width, height, 7.0f);
        FilmDamageKernel kernel(q, state, source, destination, false, "");
        kernel.damage_mask = mask;
        kernel.process();
        // Checked after every run, so each test that calls render also checks that the kernel
        // leaves damage_mask exactly as the caller set it, null included.
        EXPECT_EQ(kernel.damage_mask, mask) << "a mask made for the run is dropped again";
        return test::download(destination);
    }

    HostImage frame_;
};

TEST_F(FilmDamageKernelTest, CopiesTheSourceWhenThereIsNothingToDraw) {
    struct copy_case {
        const char* name;
        State state;
    };
    // The callback edits each patch type; an empty one keeps every type at its defaults.
    State off = test::damage_state([](states::PatchState&) {});
    off.film_damage.enabled = false;
    State unknown = test::damage_state([](states::PatchState& type) { type.enabled = false; });
    // Adds a dust-like type under the id "fingerprints"; with every other type off, this one alone
    // must still leave the frame untouched.
    states::PatchState stranger = test::dust_like("fingerprints");
    unknown.film_damage.set_patch_state(stranger);
    const copy_case cases[] = {
        {"film damage off", off},
        {"every type off", test::damage_state([](states::PatchState& type) { type.enabled = false; })},
        {"only a type the repository does not know", unknown},
        {"amount 0", test::damage_state([](states::PatchState& type) { type.amount.value = 0.0f; })},
        {"scale 0: patches of no size", test::damage_state([](states::PatchState& type) { type.scale.value = 0.0f; })},
        {"opacity 0", test::damage_state([](states::PatchState& type) { type.opacity.value = 0.0f; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact equality: with nothing to draw, every pixel must be copied bit for bit, and none
        // may keep the 7.0 fill.
        EXPECT_EQ(render(c.state), frame_.pixels);
    }
}

// Same seeds, same state: drawing with source and destination as one texture must give exactly the
// pixels of drawing into a separate texture.
TEST_F(FilmDamageKernelTest, DrawsEveryEnabledTypeInPlaceAsWellAsApart) {
    const State state = test::damage_state([](states::PatchState& type) { type.amount.value = 12.0f; });
    // Reseeding with the same pair before each pass makes both passes draw the same patches.
    impl::seed_patch_engines(3, 4);
    const auto apart = render(state);
    EXPECT_NE(apart, frame_.pixels);
    EXPECT_TRUE(all_finite(apart));
    impl::seed_patch_engines(3, 4);
    const auto texture = test::upload(queue(), frame_);
    // The temporary kernel is processed and destroyed within this one statement.
    FilmDamageKernel(queue(), state, texture, texture, false, "").process();
    EXPECT_EQ(test::download(texture), apart);
}

TEST_F(FilmDamageKernelTest, TheGlobalSettingsScaleEachType) {
    // Total amount at its minimum halves the count; opacity 0 draws nothing.
    State state = test::damage_state([](states::PatchState& type) { type.amount.value = 8.0f; });
    // With the global opacity at 0, no type may draw, whatever its own amount.
    state.film_damage.opacity.value = 0.0f;
    EXPECT_EQ(render(state), frame_.pixels);
    state.film_damage.opacity.value = 100.0f;
    // Amount 8 at total -50 must draw exactly what amount 4 draws at the default total: the
    // minimum halves each count, 8 -> 4.
    state.film_damage.total_amount.value = -50.0f;
    impl::seed_patch_engines(5, 6);
    const auto half = render(state);
    State four = test::damage_state([](states::PatchState& type) { type.amount.value = 4.0f; });
    impl::seed_patch_engines(5, 6);
    EXPECT_EQ(render(four), half);
}

TEST_F(FilmDamageKernelTest, TheMaskConfinesThePatches) {
    const State state = test::damage_state([](states::PatchState& type) { type.amount.value = 16.0f; });
    const auto black = test::filled_texture(queue(), width, height, 0.0f);
    // No reseeding is needed here, because a black mask must leave every pixel as in the source,
    // whatever patches are drawn.
    EXPECT_EQ(render(state, nullptr, black), frame_.pixels) << "a black mask hides every patch";
    impl::seed_patch_engines(9, 10);
    const auto unmasked = render(state);
    impl::seed_patch_engines(9, 10);
    const auto white = test::filled_texture(queue(), width, height, 1.0f);
    // A white mask must weigh every patch pixel by 1, matching the unmasked run exactly.
    EXPECT_EQ(render(state, nullptr, white), unmasked);
    impl::seed_patch_engines(9, 10);
    // A 1 x 1 mask is ignored even though it is black, so the output must equal the unmasked run.
    EXPECT_EQ(render(state, nullptr, test::filled_texture(queue(), 1, 1, 0.0f)), unmasked) << "1 x 1: no mask";
}

TEST_F(FilmDamageKernelTest, FrozenFramesRepeat) {
    State state = test::damage_state([](states::PatchState& type) {
        type.amount.value = 10.0f;
        type.scale.value = 45.0f; // keys of their own
    });
    // Freeze is combined with amount_jitter, so the repeats must stay equal even though the
    // jittered amounts would otherwise vary.
    state.film_damage.freeze = true;
    state.film_damage.amount_jitter = true;
    const auto first = render(state);
    EXPECT_NE(first, frame_.pixels);
    // Three more renders without reseeding, each compared with the first.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(render(state), first) << frame;
}

TEST_F(FilmDamageKernelTest, JitteredFramesStayFinite) {
    // Runs 500 frames through one kernel, each with a random amount_factor in [0.01, 1) for every
    // type and a random total in [-50, 50), with 30 as each type's negative balance.
    State state = test::damage_state([](states::PatchState& type) { type.negative_balance.value = 30.0f; });
    state.film_damage.amount_jitter = true;
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> factor(0.01f, 1.0f), total(-50.0f, 50.0f);
    const auto source = test::upload(queue(), test::random_host_image(96, 54, 22, 0.0f, 1.0f));
    const auto destination = TextureHolder::Make(queue(), test::desc_2d(96, 54));
    FilmDamageKernel kernel(queue(), state, source, destination, false, "");
    int changed = 0;
    for (int frame = 0; frame < 500; ++frame) {
        // The loop variable is a copy; set_patch_state writes each changed type back into the
        // state.
        for (states::PatchState type : state.film_damage.get_damage_types()) {
            type.amount_factor = factor(engine);
            state.film_damage.set_patch_state(type);
        }
        state.film_damage.total_amount.value = total(engine);
        // One kernel is reused, so set_state must take effect on the next process call.
        kernel.set_state(state);
        kernel.process();
        // Only frames 0, 10, ..., 490 are downloaded: 50 checks.
        if (frame % 10 == 0) {
            const auto out = test::download(destination);
            ASSERT_TRUE(all_finite(out)) << frame;
            // Counts sampled frames that differ from the source, so at least one must show damage.
            changed += out != test::download(source) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 0) << "damage was drawn";
}

TEST_F(FilmDamageKernelTest, FourThreadsRenderAtOnce) {
    // Frozen frames give the first frame's patches on every thread; unfrozen ones draw from the
    // shared engines at the same time.
    State frozen = test::damage_state([](states::PatchState& type) {
        type.amount.value = 14.0f;
        type.scale.value = 46.0f;
    });
    frozen.film_damage.freeze = true;
    State jittered = test::damage_state([](states::PatchState& type) { type.amount.value = 14.0f; });
    jittered.film_damage.amount_jitter = true;
    // Rendered on the fixture's queue, before the threads start.
    const auto reference = render(frozen);
    auto& devices = gpu_device_cache_instance();
    const void* device = get_device_id(devices.get_default_device_list().front());
    std::atomic<int> mismatches{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each thread works on its own command queue from the default device and releases it
            // after its loop, also after an exception has been caught.
            void* own = devices.get_command_queue(device);
            // Exceptions are counted here, because one escaping a std::thread would call
            // std::terminate.
            try {
                for (int frame = 0; frame < 6; ++frame) {
                    // Each thread renders 6 frames of each state, 24 of each in all; frozen output
                    // must equal the reference exactly, while jittered output only has to stay
                    // finite.
                    if (render(frozen, own) != reference) ++mismatches;
                    if (!all_finite(render(jittered, own))) ++mismatches;
                }
            } catch (const std::exception&) {
                ++failures;
            }
            devices.release_command_queue(own);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(FilmDamageKernelTest, NeedsASourceAndADestination) {
    const auto texture = test::upload(queue(), frame_);
    const State state = test::damage_state([](states::PatchState&) {});
    // The throw may come from the constructor or from process; either satisfies the expectation.
    EXPECT_THROW(FilmDamageKernel(queue(), state, texture, nullptr, false, "").process(), std::runtime_error);
    EXPECT_THROW(FilmDamageKernel(queue(), state, nullptr, texture, false, "").process(), std::runtime_error);
}

TEST_F(FilmDamageKernelTest, WritesBeforeAndAfterPictures) {
    // Patches are drawn at their own size on a UHD frame and in proportion on smaller ones.
    const auto damage = [&](const std::vector<float>& card, int w, int h, const State& state) {
        const auto source = test::upload(queue(), static_cast<std::size_t>(w), static_cast<std::size_t>(h), card);
        const auto destination =
            TextureHolder::Make(queue(), test::desc_2d(static_cast<std::size_t>(w), static_cast<std::size_t>(h)));
        FilmDamageKernel kernel(queue(), state, source, destination, false, "");
        kernel.process();
        return test::download(destination);
    };
    const std::string folder = std::string(KORVELL_PICTURES_DIR) + "/damage";

    // An HD frame with the default settings.
    constexpr int hd_w = 1920, hd_h = 1080;
    const std::vector<float> hd = test::test_card(hd_w, hd_h);
    State defaults = test::damage_state([](states::PatchState&) {});
    defaults.film_damage.amount_jitter = true;
    // Fixed seeds make the pictures the same on every run.
    impl::seed_patch_engines(31, 32);
    test::write_before_after(KORVELL_PICTURES_DIR, "damage", hd_w, hd_h, hd, damage(hd, hd_w, hd_h, defaults));

    // UHD frames, where every picture is drawn at its own pixels: strips of one crop before and
    // after, enlarged twice (each pixel a 2 x 2 block). Patches are small and sparse, so the crop
    // is the tile of the frame where the most pixels changed (with `darker`, got darker).
    constexpr int uhd_w = 3840, uhd_h = 2160, crop_w = 480, crop_h = 270, zoom = 2;
    const std::vector<float> uhd = test::test_card(uhd_w, uhd_h);
    // Scans the 8 x 8 grid of 480 x 270 tiles (3840 / 480 = 8, 2160 / 270 = 8) and keeps the one
    // with the most changed pixels, the first of equal ones because the test is strict. It then
    // builds a 1920 x 540 strip: before on the left, after on the right, each 960 x 540.
    const auto write_strip = [&](const std::string& name, const std::vector<float>& after, bool darker) {
        int best_x = 0, best_y = 0, best = -1;
        for (int ty = 0; ty + crop_h <= uhd_h; ty += crop_h)
            for (int tx = 0; tx + crop_w <= uhd_w; tx += crop_w) {
                int changed = 0;
                for (int y = ty; y < ty + crop_h; ++y)
                    for (int x = tx; x < tx + crop_w; ++x) {
                        // Four floats per pixel, rows in order.
                        const std::size_t i = (static_cast<std::size_t>(y) * uhd_w + static_cast<std::size_t>(x)) * 4;
                        const float before_sum = uhd[i] + uhd[i + 1] + uhd[i + 2];
                        const float after_sum = after[i] + after[i + 1] + after[i + 2];
                        // In darker mode only pixels whose RGB sum fell are counted.
                        changed += (darker ? after_sum < before_sum : after_sum != before_sum) ? 1 : 0;
                    }
                if (changed > best) {
                    best = changed;
                    best_x = tx;
                    best_y = ty;
                }
            }
        constexpr int side = crop_w * zoom, strip_w = 2 * side, strip_h = crop_h * zoom;
        std::vector<float> strip(static_cast<std::size_t>(strip_w) * strip_h * 4);
        for (int y = 0; y < strip_h; ++y)
            for (int x = 0; x < side; ++x) {
                const std::size_t from =
                    (static_cast<std::size_t>(best_y + y / zoom) * uhd_w + static_cast<std::size_t>(best_x + x / zoom)) * 4;
                const std::size_t left = (static_cast<std::size_t>(y) * strip_w + static_cast<std::size_t>(x)) * 4;
                for (std::size_t k = 0; k < 4; ++k) {
                    strip[left + k] = uhd[from + k];
                    // The after picture lies side * 4 floats further along the same row.
                    strip[left + side * 4 + k] = after[from + k];
                }
            }
        EXPECT_TRUE(test::write_picture(folder, name, strip_w, strip_h, strip)) << name;
    };
    struct strip_case {
        const char* name;
        float negative_balance;
        bool dust, hairs, scratches;
    };
    const strip_case strips[] = {
        {"uhd-dust-and-hairs", 0.0f, true, true, false},
        {"uhd-half-of-them-dark", 50.0f, true, true, false},
        {"uhd-scratches", 0.0f, false, false, true},
    };
    for (const auto& c : strips) {
        SCOPED_TRACE(c.name);
        // The largest amount, with every size class alike.
        const State state = test::damage_state([&](states::PatchState& type) {
            // Only the types the case names are enabled; every other type is switched off.
            type.enabled = (type.id == "dust" && c.dust) || (type.id == "hairs" && c.hairs) ||
                           (type.id == "scratches" && c.scratches);
            type.amount.value = type.amount.max;
            type.size_balance.value = 100.0f;
            type.negative_balance.value = c.negative_balance;
        });
        impl::seed_patch_engines(33, 34);
        const auto after = damage(uhd, uhd_w, uhd_h, state);
        EXPECT_NE(after, uhd);
        // The strip with a negative balance crops where the most pixels got darker.
        write_strip(c.name, after, c.negative_balance > 0.0f);
    }
}

} // namespace
} // namespace korvell
