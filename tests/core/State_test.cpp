/*
 * Checks State's defaults, its copy and move operations, keep_state, the shared default instance,
 * and copying while another thread changes the damage list. changed_state builds a State in which
 * every group differs from the defaults. expect_same_values compares two States group by group, so
 * a group that an operation drops or resets to its default shows up as a failure. Copy
 * construction keeps stored hashes, while copy assignment recomputes the three profile hashes from
 * their ids. Moving takes only the four space descriptor strings and leaves the rest of the source
 * as it was.
 */
#include "core/State.h"

#include "core/states/DamageTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace korvell {
namespace {

/// Member-by-member equality of two States (State itself has no equality operator).
void expect_same_values(const State& a, const State& b) {
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.input, b.input);
    EXPECT_EQ(a.film, b.film);
    EXPECT_EQ(a.film_compression, b.film_compression);
    EXPECT_EQ(a.expand, b.expand);
    EXPECT_EQ(a.print_options, b.print_options);
    EXPECT_EQ(a.grain_options, b.grain_options);
    EXPECT_EQ(a.halation_options, b.halation_options);
    EXPECT_EQ(a.bloom_options, b.bloom_options);
    EXPECT_EQ(a.vignette_options, b.vignette_options);
    // film_damage is compared through its damage list, total_amount and period_jitter rather than
    // as a whole.
    EXPECT_EQ(a.film_damage.get_damage_types(), b.film_damage.get_damage_types());
    EXPECT_EQ(a.film_damage.total_amount, b.film_damage.total_amount);
    EXPECT_EQ(a.film_damage.period_jitter, b.film_damage.period_jitter);
    EXPECT_EQ(a.film_breath, b.film_breath);
    EXPECT_EQ(a.overscan, b.overscan);
    // overscan.enabled is checked on its own in addition to the overscan comparison.
    EXPECT_EQ(a.overscan.enabled, b.overscan.enabled);
    EXPECT_EQ(a.gate_weave, b.gate_weave);
    EXPECT_EQ(a.blur, b.blur);
    EXPECT_EQ(a.color_checker, b.color_checker);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.export_options, b.export_options);
    EXPECT_EQ(a.frame_size, b.frame_size);
    EXPECT_EQ(a.basic_frame_size, b.basic_frame_size);
}

/// A State whose every group differs from the defaults.
State changed_state() {
    State state;
    state.enabled = false;
    state.input.space.id = "arri_logc3";
    state.input.space.name = "ARRI LogC3";
    // The type is changed as well so the move test can show that type, unlike the strings, stays
    // in the source.
    state.input.space.type = KRVL_Camera;
    state.input.target_space.id = "target";
    state.input.camera.profile.id = "camera-profile";
    state.input.camera.profile.id_hash = 42; // deliberately not the hash of the id
    state.film.profile.id = "film-profile";
    state.film.profile.id_hash = string_hash("film-profile");
    state.print_options.print_media.profile.id = "print-profile";
    state.grain_options.amount.value = 33.0f;
    state.bloom_options.bloom.diffusion_amount.value = 12.0f;
    state.film_damage.enabled = true;
    states::PatchState lint;
    lint.id = "lint";
    // The id "lint" is new, so the list grows from the three built-in types to four, the count the
    // move-assignment test expects.
    state.film_damage.set_patch_state(lint);
    state.overscan.id = "film_gates_super_8mm_133";
    state.overscan.enabled = true;
    state.gate_weave.angle = 0.5f;
    state.blur.enabled = true;
    state.color_checker.chart = 2;
    state.export_options.enabled.grain = true;
    // frame_size defaults to 0, so 720 marks the change.
    state.frame_size = 720;
    return state;
}

TEST(State, Defaults) {
    const State state;
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.input.enabled);
    EXPECT_TRUE(state.input.precision_half);
    EXPECT_EQ(state.input.space.id, "rec_709_g22");
    EXPECT_EQ(state.input.space.name, "Rec.709");
    EXPECT_EQ(state.input.space.type, KRVL_ColorSpace);
    // target_space starts out equal to space, id, name and type included.
    EXPECT_EQ(state.input.target_space, state.input.space);
    EXPECT_EQ(state.input.camera.profile.id_hash, 18446744073709551615ull);
    // The first three numbers of a MappedRange are value, min and max. Temperature spans -100 to
    // 100 and maps onto -0.8 to 0.8.
    EXPECT_EQ(state.input.wb.temperature, (states::MappedRange{0, -100, 100, -0.8f, 0.8f}));
    EXPECT_EQ(state.input.developer.midtone_point, (states::MappedRange{0, -50, 50, -0.5f, 0.5f}));
    EXPECT_TRUE(state.film.compression_enabled);
    EXPECT_FALSE(state.print_options.print_media.compression_enabled);
    EXPECT_EQ(state.print_options.print_model, 200);
    EXPECT_EQ(state.print_options.toning.midtones, (states::MappedRange{0, -100, 100, -0.65f, 0.65f}));
    EXPECT_FALSE(state.film_breath.include);
    EXPECT_FALSE(state.gate_weave.include);
    // Here min is 100 and max is 0, so this range runs downward, from 0.1 to 16.
    EXPECT_EQ(state.grain_options.resolution_factor, (states::MappedRange{75, 100, 0, 0.1f, 16}));
    EXPECT_EQ(state.grain_options.cluster_size, 1.6f);
    EXPECT_EQ(state.halation_options.exposure.high, (states::MappedRange{80, 0, 100, 0.05f, 1}));
    EXPECT_EQ(state.vignette_options.gradient[1], (states::MappedRange{100, 0, 100, 0, 1}));
    EXPECT_EQ(state.vignette_options.exposure, (states::MappedRange{-0.25f, -2, 2, 0, 1}));
    EXPECT_EQ(state.gate_weave.rotate.impact, (states::MappedRange{5, 0, 100, 0, 0.01f}));
    EXPECT_EQ(state.film_breath.contrast.impact, (states::MappedRange{10, 0, 100, 0, 4}));
    EXPECT_FALSE(state.blur.include);
    EXPECT_TRUE(state.blur.gang);
    EXPECT_FALSE(state.color_checker.include);
    // The clipping colours are 8-bit levels 5 and 255 minus 5, divided by 255.
    EXPECT_EQ(state.output.clipping_colors.low, 5.0f / 255.0f);
    EXPECT_EQ(state.output.clipping_colors.high, 250.0f / 255.0f);
    EXPECT_EQ(state.export_options.options.resolution, 1);
    EXPECT_TRUE(state.export_options.enabled.developer);
    EXPECT_FALSE(state.export_options.enabled.overscan);
    EXPECT_EQ(state.film_damage.total_amount, (states::MappedRange{0, -50, 50, 0.5f, 1.5f}));
    EXPECT_EQ(state.overscan.id, "film_gates_academy_super_35mm_137");
    // lens_zoom's mapped end values run from 1 down to 0.5.
    EXPECT_EQ(state.overscan.lens_zoom, (states::MappedRange{100, 0, 100, 1, 0.5f}));
    EXPECT_EQ(state.frame_size, 0);
    EXPECT_EQ(state.basic_frame_size, 1080);
}

TEST(State, DefaultDamageTypesAreTheBuiltInPresetsInOrder) {
    const auto types = State{}.film_damage.get_damage_types();
    ASSERT_EQ(types.size(), 3u);
    const char* ids[] = {"dust", "hairs", "scratches"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(types[i].id, ids[i]);
        // Each default type must equal the preset at the same index, so both the order dust,
        // hairs, scratches and every field are fixed.
        EXPECT_EQ(types[i], states::damage_type_presets()[i]);
    }
    EXPECT_EQ(types[2].scale, (states::MappedRange{20, 0, 100, 0, 1}));
    EXPECT_EQ(types[2].flags, (std::array<bool, 4>{true, true, false, false}));
}

TEST(State, CopyConstructionKeepsEveryValueAndHash) {
    const State source = changed_state();
    const State copy(source);
    expect_same_values(copy, source);
    // 42 is not the hash of the id, so this shows copy construction keeps the stored hash instead
    // of recomputing it.
    EXPECT_EQ(copy.input.camera.profile.id_hash, 42u);
}

TEST(State, CopyAssignmentRecomputesProfileHashes) {
    const State source = changed_state();
    State target;
    target = source;
    // Copy assignment replaces the 42 with string_hash of "camera-profile", and likewise for the
    // film and print profiles.
    EXPECT_EQ(target.input.camera.profile.id_hash, string_hash("camera-profile"));
    EXPECT_EQ(target.film.profile.id_hash, string_hash("film-profile"));
    EXPECT_EQ(target.print_options.print_media.profile.id_hash, string_hash("print-profile"));
    EXPECT_EQ(target.film_damage.get_damage_types(), source.film_damage.get_damage_types());
    EXPECT_EQ(target.overscan.id, "film_gates_super_8mm_133");
    EXPECT_EQ(target.frame_size, 720);
}

TEST(State, MoveTakesOnlyTheSpaceStrings) {
    State source = changed_state();
    // The expected values are copied before the move, because the source's strings are emptied by
    // it.
    const State expected = source;
    const State moved(std::move(source));
    expect_same_values(moved, expected);
    EXPECT_EQ(moved.input.space.id, "arri_logc3");
    // The source keeps everything but the four descriptor strings.
    EXPECT_TRUE(source.input.space.id.empty());
    EXPECT_TRUE(source.input.space.name.empty());
    EXPECT_TRUE(source.input.target_space.id.empty());
    EXPECT_TRUE(source.input.target_space.name.empty());
    EXPECT_EQ(source.input.space.type, KRVL_Camera);
    EXPECT_EQ(source.input.camera.profile.id, "camera-profile");
    // The damage list, overscan id and grain options stay in the source, so everything other than
    // the descriptor strings is copied, not taken.
    EXPECT_EQ(source.film_damage.get_damage_types(), expected.film_damage.get_damage_types());
    EXPECT_EQ(source.overscan.id, expected.overscan.id);
    EXPECT_EQ(source.grain_options, expected.grain_options);
}

TEST(State, MoveAssignment) {
    State source = changed_state();
    State target;
    target = std::move(source);
    EXPECT_EQ(target.input.space.id, "arri_logc3");
    EXPECT_EQ(target.overscan.id, "film_gates_super_8mm_133");
    EXPECT_EQ(target.film_damage.damage_type_count(), 4u);
    EXPECT_TRUE(source.input.space.id.empty());
    // Both objects hold four types after move assignment, so the damage list is copied here too.
    EXPECT_EQ(source.film_damage.damage_type_count(), 4u);
    State& alias = target;
    // alias refers to target itself, so this is a self-move, and the strings must survive it.
    target = std::move(alias);
    EXPECT_EQ(target.input.space.id, "arri_logc3") << "self-move keeps the strings";
}

TEST(State, KeepStateHandsTheStateBack) {
    const State source = changed_state();
    const State kept = keep_state(source);
    // keep_state must return a State with every group equal to its argument's.
    expect_same_values(kept, source);
}

TEST(State, DefaultInstanceIsBuiltOnceAcrossThreads) {
    std::vector<const State*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of seen, captured by index, so no two threads write the
    // same element.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &default_state(); });
    for (auto& thread : threads) thread.join();
    // All eight addresses must match, so concurrent first calls still yield one shared instance.
    // That instance must also hold the defaults.
    for (const State* address : seen) EXPECT_EQ(address, seen[0]);
    expect_same_values(*seen[0], State{});
}

TEST(State, ConcurrentCopiesWhileTheDamageListChanges) {
    State shared;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            states::PatchState type;
            // The writer cycles through 16 ids while the main thread copies the State.
            type.id = "extra" + std::to_string(i % 16);
            shared.film_damage.set_patch_state(type);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const State copy(shared);
        const auto types = copy.film_damage.get_damage_types();
        // Every copy must still contain at least the three built-in types, with dust first,
        // however many types the writer has added.
        ASSERT_GE(types.size(), 3u);
        ASSERT_EQ(types[0].id, "dust");
    }
    // stop is atomic, so the writer sees the flag and leaves its loop. join then waits for it
    // before shared goes out of scope.
    stop = true;
    writer.join();
}

} // namespace
} // namespace korvell
