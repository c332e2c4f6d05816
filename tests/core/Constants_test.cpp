/*
 * Pins the values of shared constants and helpers: option lookups in the choice lists, the
 * per-class version numbers written into saved documents, the custom preset's id and caption,
 * known string_hash results, and that gate_random_engine hands back one shared engine.
 */
#include "core/ChoiceLists.h"
#include "core/ClassVersions.h"
#include "core/GateRandomEngine.h"
#include "core/StringHash.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

// The index passed to choice_value is the option's position in its list, and the matching names
// array is read at that same position.
TEST(ChoiceLists, ValuesAtChosenOption) {
    EXPECT_EQ(choice_value(perforation_mode_values, 2), 2);
    EXPECT_EQ(perforation_mode_names[2], "OFF");
    EXPECT_EQ(choice_value(film_orientation_values, 1), 1);
    EXPECT_EQ(film_orientation_names[1], "Horizontal");
    EXPECT_EQ(choice_value(lut_size_values, 1), 1);
    EXPECT_EQ(lut_size_names[1], "Normal (33x33x33)");
    EXPECT_EQ(choice_value(expand_color_mode_values, 0), 0);
    ASSERT_EQ(color_chart_names.size(), 3u);
    EXPECT_EQ(color_chart_names[0], "SG140, R0 (Tarvik Lab)");
}

// A position past the last option or below zero yields an empty result instead of a read outside
// the list; perforation_mode_values has an entry at 2 but none at 3.
TEST(ChoiceLists, OutOfRangeOptionHasNoValue) {
    EXPECT_FALSE(choice_value(perforation_mode_values, 3));
    EXPECT_FALSE(choice_value(perforation_mode_values, -1));
    EXPECT_FALSE(choice_value(lut_size_values, 1000));
}

// State's 7 here is the version that StateImport_test finds in every exported document header.
TEST(ClassVersions, KeyVersions) {
    EXPECT_EQ(class_versions::state, 7u);
    EXPECT_EQ(class_versions::input, 8u);
    EXPECT_EQ(class_versions::print, 5u);
    EXPECT_EQ(class_versions::grain, 5u);
    EXPECT_EQ(class_versions::film_damage, 3u);
    EXPECT_EQ(class_versions::film_damage_profile_item, 3u);
    EXPECT_EQ(class_versions::film_damage_profile_list, 3u);
    EXPECT_EQ(class_versions::profile_item, 1u);
}

TEST(CustomPreset, IdAndCaption) {
    EXPECT_EQ(custom_profile_id, "custom");
    EXPECT_EQ(custom_profile_caption, "Custom");
}

// For a one-byte string the expected hash is the empty-string value xored with the byte and then
// multiplied by 1099511628211, so each byte is folded in by xor followed by multiply.
TEST(StringHash, KnownValues) {
    static_assert(string_hash("") == 14695981039346656037ull);
    EXPECT_EQ(string_hash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(string_hash("foobar"), 0x85944171f73967e8ull);
    // Bytes above 0x7f hash as unsigned bytes.
    EXPECT_EQ(string_hash("\xff"), (14695981039346656037ull ^ 0xffull) * 1099511628211ull);
}

// The same reference comes back on each call, so every caller draws from one sequence; the loop
// checks only that draws stay within the inclusive bounds 3 to 5.
TEST(GateRandomEngine, IsOneSharedMt19937_64) {
    auto& engine = gate_random_engine();
    EXPECT_EQ(&engine, &gate_random_engine());
    std::uniform_int_distribution<int> pick(3, 5);
    for (int i = 0; i < 100; ++i) {
        const int value = pick(engine);
        EXPECT_GE(value, 3);
        EXPECT_LE(value, 5);
    }
}

} // namespace
} // namespace korvell
