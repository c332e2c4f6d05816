/*
 * Checks the process-wide input settings: their values before any store, that stored values read
 * back, the flattened false colours palette and the profile key accessors. Tests that store values
 * hold a SettingsGuard, so later tests still see the defaults.
 */
#include "framework/processor/Settings.h"

#include "core/math/ConstantTables.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/framework/processor/SettingsGuard.h"

#include <gtest/gtest.h>

namespace korvell::processor {
namespace {

TEST(Settings, ValuesBeforeAnyStore) {
    // These defaults are read without a guard, so they hold only while every other test restores
    // what it changed.
    EXPECT_EQ(get_stream_input_mode(), 0);
    EXPECT_TRUE(get_camera_input_enabled());
    EXPECT_FALSE(get_extended_inputs_enabled());
    EXPECT_EQ(get_false_colors_overlay_type(), 0);
}

TEST(Settings, StoresAreReadBack) {
    const test::SettingsGuard guard;
    // What the plug-in's load action stores, in its order.
    set_stream_input_mode(4);
    set_camera_input_enabled(false);
    set_false_colors_overlay_type(1000);
    set_extended_inputs_enabled(false);
    EXPECT_EQ(get_stream_input_mode(), 4);
    EXPECT_FALSE(get_camera_input_enabled());
    EXPECT_EQ(get_false_colors_overlay_type(), 1000);
    EXPECT_FALSE(get_extended_inputs_enabled());

    set_extended_inputs_enabled(true);
    set_false_colors_overlay_type(999);
    EXPECT_TRUE(get_extended_inputs_enabled());
    EXPECT_EQ(get_false_colors_overlay_type(), 999);
}

TEST(Settings, TheFlattenedPaletteListsEveryColourInOrder) {
    // Sixteen palette colours flatten to 48 floats, with colour i's channels at 3i, 3i + 1 and 3i
    // + 2.
    const auto flat = flatten_false_colors_palette();
    const auto& palette = math::false_colors_palette();
    ASSERT_EQ(palette.size(), 16u);
    ASSERT_EQ(flat.size(), 48u);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flat[3 * i], palette[i](0));
        EXPECT_EQ(flat[3 * i + 1], palette[i](1));
        EXPECT_EQ(flat[3 * i + 2], palette[i](2));
    }
}

TEST(Settings, TheKeyAndItsCopyAreTheProfileKey) {
    ASSERT_EQ(profile_file_key().size(), 32u);
    EXPECT_EQ(profile_file_key_copy(), profile_file_key());
    EXPECT_EQ(profile_file_key(), platform::profile_key());
    // Comparing addresses tells a returned copy apart from a reference to the same vector, even
    // though the contents match.
    EXPECT_NE(&profile_file_key_copy(), &profile_file_key()) << "a copy, not the same vector";
    EXPECT_EQ(default_film_profile_id(), "kodak-vision3-250d");
}

} // namespace
} // namespace korvell::processor
