/*
 * Tests for the state records, each built from its defaults and checked against literal
 * expectations. InterpolateRange covers the range mapping. Bloom checks the radii and threshold
 * derived from it. CLutFile shows that copy-construction and assignment handle id_hash
 * differently. SpaceDescriptor covers its defaults, what copy shares and what move empties.
 * FilmDamage and Overscan cover replacement, self-assignment, cross-thread assignment and which
 * fields equality compares. Table tests wrap each row in SCOPED_TRACE so that a failure names its
 * row.
 */
#include "core/states/Bloom.h"
#include "core/states/ClutFile.h"
#include "core/states/DamageTypes.h"
#include "core/states/FilmDamage.h"
#include "core/states/FilmGateDefaults.h"
#include "core/states/Overscan.h"
#include "core/states/Ranges.h"
#include "core/states/SpaceDescriptor.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvell::states {
namespace {

// As the expectations show, each row's five range values are value, in min, in max, out min and
// out max, and the result is out_min + t * (out_max - out_min) with t = (value - min) / (max -
// min), or 1 - t when inverted. For example, in "min above max" t = (75 - 100) / (0 - 100) = 0.25,
// which gives 0.1 + 15.9 * 0.25 = 4.075.
TEST(InterpolateRange, Table) {
    struct row { const char* name; MappedRange range; bool invert; float expected; };
    const row rows[] = {
        {"middle", {50, 0, 100, 0, 1}, false, 0.5f},
        {"inverted", {25, 0, 100, 0, 1}, true, 0.75f},
        {"output range", {0, -100, 100, -0.8f, 0.8f}, false, 0.0f},
        {"falling output", {100, 0, 100, 1, 0.5f}, false, 0.5f},
        {"min above max", {75, 100, 0, 0.1f, 16}, false, 0.1f + 15.9f * 0.25f},
        {"outside the range extrapolates", {150, 0, 100, 0, 1}, false, 1.5f},
        {"zero width gives out_min", {5, 5, 5, 0.25f, 1}, false, 0.25f},
        {"zero width inverted gives out_min", {5, 5, 5, 0.25f, 1}, true, 0.25f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A tolerance is needed because products such as 15.9f * 0.25f are not exact in float.
        EXPECT_NEAR(interpolate_range(r.range, r.invert), r.expected, 1e-5f);
    }
}

// Judging by the factors checked, the diffusion radius is the mapped diffusion amount times 12,
// and the glow radius is the same amount times 36.
TEST(BloomDerivedValues, DefaultsAndBounds) {
    Bloom bloom;
    EXPECT_FLOAT_EQ(bloom.bloom.thresholds.upper_threshold(), 0.6f);
    EXPECT_FLOAT_EQ(bloom.bloom.diffusion_radius(), 0.7f * 12.0f);
    EXPECT_FLOAT_EQ(bloom.glow_radius(), 0.7f * 36.0f);
    bloom.bloom.thresholds.upper_value = 0.0f;
    // The two upper_value settings tried give the ends of the threshold's output, 1.0 and 0.5.
    EXPECT_FLOAT_EQ(bloom.bloom.thresholds.upper_threshold(), 1.0f);
    bloom.bloom.thresholds.upper_value = 100.0f;
    EXPECT_FLOAT_EQ(bloom.bloom.thresholds.upper_threshold(), 0.5f);
    // An empty interval must not divide by zero.
    bloom.bloom.thresholds.min = bloom.bloom.thresholds.max = 100.0f;
    EXPECT_FLOAT_EQ(bloom.bloom.thresholds.upper_threshold(), 1.0f);
    // Because min equals max at 50, the zero-width rule yields out_min 0.5 whatever the value of
    // 70. That gives a radius of 0.5 * 12 = 6 and a glow of 0.5 * 36 = 18.
    bloom.bloom.diffusion_amount = {70, 50, 50, 0.5f, 1};
    EXPECT_FLOAT_EQ(bloom.bloom.diffusion_radius(), 6.0f);
    EXPECT_FLOAT_EQ(bloom.glow_radius(), 18.0f);
}

// Copy-construction keeps id_hash as it stands, while assignment recomputes it from id.
TEST(ClutFile, CopyKeepsHashAssignmentRecomputesIt) {
    CLutFile empty;
    EXPECT_EQ(empty.id_hash, CLutFile::no_profile_hash);
    const CLutFile copied(empty);
    EXPECT_EQ(copied.id_hash, 18446744073709551615ull);
    CLutFile assigned;
    assigned = empty;
    // Assignment hashes even an empty id, so the result differs from the default's
    // no_profile_hash.
    EXPECT_EQ(assigned.id_hash, 14695981039346656037ull) << "hash of the empty id";

    CLutFile named;
    named.id = "kodak_2383";
    // The deliberately wrong hash tells the two paths apart: assignment replaces it with
    // string_hash of the id, and the copy constructor keeps the 7.
    named.id_hash = 7; // stale
    named.local_path = "film/kodak.xmp";
    CLutFile target;
    target = named;
    EXPECT_EQ(target.id_hash, string_hash("kodak_2383"));
    EXPECT_EQ(target.local_path, "film/kodak.xmp");
    EXPECT_EQ(CLutFile(named).id_hash, 7u);
}

// A default descriptor has an identity transform and a one-entry RGBA placeholder LUT whose buffer
// the forward and inverse sides share.
TEST(SpaceDescriptor, DefaultsCopyAndMove) {
    SpaceDescriptor space;
    EXPECT_EQ(space.type, KRVL_ColorSpace);
    EXPECT_EQ(space.expandable, 0u);
    EXPECT_EQ(space.transform_func.is_identity, 1u);
    EXPECT_EQ(space.transform_func.cs_forward_matrix(0, 0), 1.0f);
    EXPECT_EQ(space.transform_func.cs_forward_matrix(0, 1), 0.0f);
    EXPECT_EQ(space.transform_lut.forward.size, 1u);
    EXPECT_EQ(space.transform_lut.forward.channels, 4u);
    EXPECT_EQ(space.transform_lut.forward.data, space.transform_lut.inverse.data) << "one shared placeholder";
    EXPECT_EQ(space.transform_lut.forward.data[3], 0.0f);
    EXPECT_EQ(space.transform_lut.forward.length, 4u) << "the placeholder's one RGBA entry";

    // A new 8-float buffer, with length set to match, and a changed inverse-matrix cell move the
    // source off its defaults. The copy check then covers values that are not defaults.
    auto lut = std::shared_ptr<const float[]>(new float[8]{});
    space.transform_lut.forward.data = lut;
    space.transform_lut.forward.length = 8;
    space.transform_func.cs_inverse_matrix(1, 2) = 3.0f;
    const SpaceDescriptor copy(space);
    EXPECT_EQ(copy, space);
    EXPECT_EQ(copy.transform_lut.forward.data.get(), lut.get()) << "LUT data is shared, not copied";

    // Moving empties only the source's strings; the shared LUT pointer and the matrices stay in
    // the source.
    SpaceDescriptor moved(std::move(space));
    EXPECT_EQ(moved.id, "rec_709_g22");
    EXPECT_TRUE(space.id.empty());
    EXPECT_TRUE(space.name.empty());
    EXPECT_EQ(space.transform_lut.forward.data.get(), lut.get()) << "the rest is copied, not moved";
    EXPECT_EQ(space.transform_func.cs_inverse_matrix(1, 2), 3.0f);
    // The two now differ only because the source's id and name were emptied.
    EXPECT_FALSE(moved == space);
}

// A default FilmDamage holds three types in the order dust, hairs, scratches. Setting a state
// whose id is already present replaces that entry in place and keeps the order.
TEST(FilmDamage, SetPatchStateReplacesOrAppends) {
    FilmDamage damage;
    PatchState hairs = *find_damage_type_preset("hairs");
    hairs.amount.value = 99.0f;
    damage.set_patch_state(hairs);
    auto types = damage.get_damage_types();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[1].amount.value, 99.0f);
    EXPECT_EQ(types[0].id, "dust");
    EXPECT_EQ(types[2].id, "scratches");

    // A default PatchState's id matches no existing type, so the first set appends it. The second
    // set finds that entry by its empty id and replaces it.
    PatchState unnamed;
    damage.set_patch_state(unnamed);
    EXPECT_EQ(damage.damage_type_count(), 4u) << "a new id appends";
    unnamed.amount.value = 7.0f;
    damage.set_patch_state(unnamed);
    types = damage.get_damage_types();
    ASSERT_EQ(types.size(), 4u) << "the empty id replaces the first entry with an empty id";
    EXPECT_EQ(types[3].amount.value, 7.0f);
}

// Assigning through a reference to itself must leave the types and period intact, and copies must
// carry both.
TEST(FilmDamage, SelfAssignmentAndCopies) {
    FilmDamage damage;
    damage.period = 9;
    FilmDamage& alias = damage;
    damage = alias;
    EXPECT_EQ(damage.damage_type_count(), 3u);
    EXPECT_EQ(damage.period, 9);

    FilmDamage other;
    other = damage;
    EXPECT_EQ(other.period, 9);
    EXPECT_EQ(other.get_damage_types(), damage.get_damage_types());
    const FilmDamage constructed(damage);
    EXPECT_EQ(constructed.period, 9);
    EXPECT_EQ(constructed.damage_type_count(), 3u);
}

// Two threads assign in opposite directions 20000 times each. The test finishes only if these
// assignments never block each other for good.
TEST(FilmDamage, CrossAssignmentOnTwoThreadsDoesNotDeadlock) {
    FilmDamage a;
    FilmDamage b;
    b.period = 5;
    std::thread first([&] { for (int i = 0; i < 20000; ++i) a = b; });
    std::thread second([&] { for (int i = 0; i < 20000; ++i) b = a; });
    first.join();
    second.join();
    // Whichever assignment ran last made the two equal.
    EXPECT_EQ(a.period, b.period);
    // A count of 3 on both sides shows that no assignment left a record with a partial or empty
    // type list.
    EXPECT_EQ(a.damage_type_count(), 3u);
    EXPECT_EQ(b.damage_type_count(), 3u);
}

// A default Overscan uses default_gate_id, whose cached hash must equal string_hash of that gate's
// name.
TEST(Overscan, DefaultsAndCopies) {
    Overscan overscan;
    EXPECT_EQ(overscan.id, default_gate_id);
    EXPECT_EQ(default_gate_id_hash(), string_hash("film_gates_academy_super_35mm_137"));
    EXPECT_EQ(overscan.gate_shape_id, "film_gate_neat_normal");
    overscan.id = "film_gates_super_16mm_166";
    overscan.enabled = true;
    overscan.flip = true;
    Overscan copy(overscan);
    EXPECT_EQ(copy.id, "film_gates_super_16mm_166");
    EXPECT_TRUE(copy.enabled);
    Overscan assigned;
    assigned = overscan;
    EXPECT_TRUE(assigned == overscan);
    EXPECT_TRUE(assigned.enabled);
    Overscan& alias = assigned;
    // Self-assignment through a reference must keep the changed id.
    assigned = alias;
    EXPECT_EQ(assigned.id, "film_gates_super_16mm_166");
}

// Per the rows, equality ignores enabled, include and scale.min. It compares scale.value within a
// tolerance below 1e-5, where 5e-6 is equal and 1e-5 is not, and exposure within a tolerance
// between 0.0009 and 0.002. Every other field listed counts on any change.
TEST(Overscan, Equality) {
    struct row { const char* name; void (*change)(Overscan&); bool equal; };
    const row rows[] = {
        {"enabled only", [](Overscan& o) { o.enabled = true; }, true},
        {"include only", [](Overscan& o) { o.include = false; }, true},
        {"min of scale only", [](Overscan& o) { o.scale.min = -5.0f; }, true},
        {"scale differs by exactly 1e-5", [](Overscan& o) { o.scale.value = 0.00001f; }, false},
        {"scale differs by 5e-6", [](Overscan& o) { o.scale.value = 0.000005f; }, true},
        {"exposure differs by 0.0009", [](Overscan& o) { o.exposure = 0.0009f; }, true},
        {"exposure differs by 0.002", [](Overscan& o) { o.exposure = 0.002f; }, false},
        {"gate id", [](Overscan& o) { o.id = "other"; }, false},
        {"gate shape", [](Overscan& o) { o.gate_shape_id = "other"; }, false},
        {"offset_y", [](Overscan& o) { o.offset_y.value = 1.0f; }, false},
        {"perforation mode", [](Overscan& o) { o.perforation_mode = 2; }, false},
        {"orientation", [](Overscan& o) { o.film_orientation = 1; }, false},
        {"static gate", [](Overscan& o) { o.static_gate = false; }, false},
        {"flip", [](Overscan& o) { o.flip = true; }, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh base and a fresh changed record for each row make sure every row differs from
        // the defaults by its one change only.
        const Overscan base;
        Overscan changed;
        r.change(changed);
        EXPECT_EQ(base == changed, r.equal);
    }
}

} // namespace
} // namespace korvell::states
