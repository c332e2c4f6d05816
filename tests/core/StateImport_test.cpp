/*
 * Tests import_state, which reads a JSON document from a stream into an existing State. Most
 * checks go through export_state: a State is exported, sometimes edited as text, imported into a
 * target, and the target is exported again so whole States can be compared as text. The cases
 * cover round trips, the golden default document, members the document does not carry, older
 * version numbers, malformed documents, and numbers that are out of range or spelled in unusual
 * ways; on every parse error the target must come out exactly as it went in.
 */
#include "core/StateImport.h"

#include "core/StateExport.h"

#include "tests/core/presets/SpelledNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace korvell {
namespace {

std::string exported(const State& state) {
    std::ostringstream stream;
    // A failed export is recorded by EXPECT but the text is still returned, so the calling test
    // continues with it.
    EXPECT_FALSE(export_state(state, stream, nullptr));
    return stream.str();
}

/// The State as assignment leaves it: profile references carry the hash of their own id.
State assigned(const State& state) {
    // Expected results pass through copy assignment because the importer's result is compared with
    // the assigned form, not with the State as written.
    State copy;
    copy = state;
    return copy;
}

Error import_text(const std::string& text, State& state) {
    std::istringstream stream(text);
    // Lets each case feed a plain string where import_state needs a stream.
    return import_state(stream, state);
}

/// A State with a changed value in every record the document carries.
State changed_state() {
    // Changing at least one member in each record means a reader that skips a record changes the
    // re-exported text and fails the comparison.
    State s;
    s.enabled = false;
    s.input.enabled = true;
    s.input.space.id = "rec_2020_g22";
    s.input.space.name = "Rec.2020";
    s.input.space.expandable = 1;
    s.input.camera.exposure.compensation = 1.5f;
    s.input.camera.profile.id = "cam";
    s.input.ca_reduction.amount.value = 33.0f;
    s.input.wb.tint.value = -12.0f;
    s.input.precision_half = false;
    s.input.space_active = false;
    s.input.developer.color_boost.value = 7.0f;
    s.film.iso_index = 400.0f;
    s.film.compensate_paper = true;
    s.film.profile.local_path = "/x/y.mlut";
    s.expand.whites.value = 110.0f;
    s.expand.value.mode = 1;
    s.expand.clipping.high = 0.01f;
    s.print_options.exposure = 0.75f;
    s.print_options.cineon_print_space = true;
    s.print_options.print_media.profile.id = "linear";
    s.print_options.color_head.magenta.value = 12.0f;
    s.print_options.color_head.blending.mode = 2;
    s.print_options.toning.enabled = true;
    s.grain_options.amount.value = 44.0f;
    s.grain_options.type = 1;
    s.halation_options.hue.value = 21.0f;
    s.bloom_options.falloff.value = 61.0f;
    s.vignette_options.gradient[1].value = 35.0f;
    s.vignette_options.position.coord = {0.25f, -0.5f};
    s.film_breath.period = 9;
    s.gate_weave.translate_x = 0.125f;
    s.output.opacity.value = 80.0f;
    s.output.false_colors.scale_enabled = false;
    s.output.clipping_colors.enabled = true;
    s.export_options.enabled.overscan = true;
    s.export_options.options.resolution = 0;
    s.film_compression.range.value = 70.0f;
    s.film_damage.freeze = true;
    s.film_damage.period = 4;
    s.overscan.enabled = true;
    s.overscan.offset_y.value = -30.0f;
    s.overscan.film_orientation = 1;
    return s;
}

TEST(StateImport, ReadsBackEverythingExportWrote) {
    const State written = changed_state();
    const std::string document = exported(written);
    State read;
    ASSERT_FALSE(import_text(document, read));
    // The comparison of the whole text is backed by direct equality on a few records, so a record
    // the export leaves out still gets checked.
    EXPECT_EQ(exported(read), exported(assigned(written)));
    const State expected = assigned(written);
    EXPECT_EQ(read.print_options.color_head, expected.print_options.color_head);
    EXPECT_EQ(read.vignette_options, expected.vignette_options);
    EXPECT_EQ(read.input.camera, expected.input.camera);
    EXPECT_EQ(read.overscan, expected.overscan);
}

TEST(StateImport, TheDefaultDocumentGivesTheDefaults) {
    std::ifstream file(KORVELL_TEST_DATA_DIR "/default_state.json");
    const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Starting from changed_state shows the default document overwrites every member it carries.
    State read = changed_state();
    ASSERT_FALSE(import_text(document, read));
    EXPECT_EQ(exported(read), exported(assigned(State{})));
}

TEST(StateImport, UnsavedMembersKeepTheTargetsValues) {
    State target;
    target.grain_options.include = false; // the grain reader starts from a default record
    target.gate_weave.include = true;
    target.output.clipping_colors.low = 0.1f;
    target.frame_size = 720;
    target.input.space.transform_lut.is_identity = 0;
    target.input.space.transform_lut.forward.size = 65;
    State source;
    source.grain_options.amount.value = 90.0f;
    // The source differs from the defaults only in grain amount; the members the document does not
    // carry, such as frame_size and the transform LUT size, must keep the target's values.
    ASSERT_FALSE(import_text(exported(source), target));
    EXPECT_FALSE(target.grain_options.include);
    EXPECT_TRUE(target.gate_weave.include);
    EXPECT_EQ(target.grain_options.amount.value, 90.0f);
    EXPECT_EQ(target.output.clipping_colors.low, 0.1f);
    EXPECT_EQ(target.frame_size, 720);
    EXPECT_EQ(target.input.space.transform_lut.forward.size, 65u);
}

TEST(StateImport, OlderVersionsAreReadAsFarAsTheyGo) {
    State written;
    written.film_damage.enabled = true;
    written.overscan.enabled = true;
    written.film_compression.enabled = true;
    std::string document = exported(written);
    // The search text includes the golden file's eight-space indentation, so a change to the
    // export's layout makes the ASSERT stop the test.
    const std::string current = "\"state\": {\n        \"cereal_class_version\": 7,";
    ASSERT_NE(document.find(current), std::string::npos);
    document.replace(document.find(current), current.size(), "\"state\": {\n        \"cereal_class_version\": 5,");
    State read;
    // With the state version lowered from 7 to 5, only members that exist at that version are
    // read; the rest stay at their defaults.
    ASSERT_FALSE(import_text(document, read));
    EXPECT_TRUE(read.film_compression.enabled); // version 2
    EXPECT_FALSE(read.film_damage.enabled);     // version 6
    EXPECT_FALSE(read.overscan.enabled);        // version 7
}

TEST(StateImport, ABadDocumentSaysWhereAndChangesNothing) {
    const std::string good = exported(State{});
    // When the search text is not found, EXPECT_NE records the failure and the document goes back
    // unchanged, so that row then fails on its own expectations.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    struct row {
        const char* name;
        std::string document;
        std::string where;
    };
    // Each row gives a broken document and a substring its error message must contain to show
    // where the problem lies.
    const row rows[] = {
        {"not JSON", "{\"state\": ", "not valid JSON"},
        {"a list at the root", "[1, 2]", "root is not a JSON object"},
        {"no state member", "{\"other\": {}}", "state"},
        {"a string for a number", replaced("\"print_density\": 4.0", "\"print_density\": \"4\""), "print_density"},
        {"a missing member", replaced("\"saturation\": {", "\"saturation_gone\": {"), "print_options.saturation"},
        {"a number beyond the float range", replaced("\"exposure\": 0.0", "\"exposure\": 1e39"), "exposure"},
        {"an exponent after Inf", "{\"state\":{\"enabled\":Infe2}}", "not valid JSON"},
        // RapidJSON's full-precision reader crashes on some numbers far below a double's range.
        {"a version far below a double's range", "{\"state\":{\"cereal_class_version\":0.1000000000000000000001e-344}}",
         "a number lies beyond the range of a double (at offset 33)"},
        {"a setting far below a double's range", replaced("\"exposure\": 0.0", "\"exposure\": -0.1000000000000000000001e-344"),
         "a number lies beyond the range of a double"},
        {"a setting just above a double's range", replaced("\"exposure\": 0.0", "\"exposure\": 9329610640e299"),
         "a number lies beyond the range of a double"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        State state = changed_state();
        const std::string before = exported(state);
        const Error error = import_text(r.document, state);
        // 604 is the value ErrorCode::parse_error carries in Error_test.
        EXPECT_EQ(error.value(), 604);
        EXPECT_NE(error.message().find(r.where), std::string::npos) << error.message();
        // The target exported afterwards must match its text from before, so no member was changed
        // by the failed import.
        EXPECT_EQ(exported(state), before);
    }
}

// Numbers beyond a double are refused before they are converted; every number a double holds
// imports as before, at the edges of its range and with more digits than a double keeps.
TEST(StateImport, NumbersADoubleHoldsImportAsBefore) {
    const std::string good = exported(State{});
    const std::string member = "\"exposure\": 0.0";
    ASSERT_NE(good.find(member), std::string::npos);
    struct row {
        const char* number;
        float exposure;
    };
    // 1e-320 fits a double but is far below a float's smallest value and becomes 0; the smallest
    // negative double becomes -0; the long spellings round to 0.75, since 7.5e25 times 1e-26 is
    // 0.75.
    const row rows[] = {{"1e-320", 0.0f}, {"-4.9406564584124654e-324", -0.0f}, {"1e-30", 1e-30f},
                        {"0.7500000000000000000001e0", 0.75f}, {"75000000000000000000000000e-26", 0.75f}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.number);
        std::string text = good;
        text.replace(text.find(member), member.size(), std::string("\"exposure\": ") + r.number);
        State state;
        const Error error = import_text(text, state);
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(state.print_options.exposure, r.exposure);
    }
}

// RapidJSON's full-precision reader misreads zeros before the first significant digit and large
// exponents with a small result, refuses zeros with an exponent above 308 and crashes on some.
TEST(StateImport, ANumberReadsAsItsValueHoweverItIsSpelled) {
    const std::string good = exported(State{});
    const std::string member = "\"exposure\": 0.0";
    // at points at the "0.0" inside the member, three characters before its end, so the value can
    // be swapped without touching the rest.
    const std::size_t at = good.find(member) + member.size() - 3;
    ASSERT_EQ(good.compare(at, 3, "0.0"), 0);
    for (const auto& number : test::spelled_numbers()) {
        SCOPED_TRACE(number.name);
        const std::string text = std::string(good).replace(at, 3, number.text);
        State state = changed_state();
        const std::string before = exported(state);
        const Error error = import_text(text, state);
        // decimal_value gives a value only for spellings a double holds; those must import as that
        // value, and the others must fail as invalid JSON.
        if (const auto value = test::decimal_value(number.text)) {
            ASSERT_FALSE(error) << error.message();
            State expected;
            expected.print_options.exposure = static_cast<float>(*value);
            EXPECT_EQ(exported(state), exported(assigned(expected)));
            // A zero's sign is checked directly, so -0 spelled in any form has to stay negative
            // after import.
            EXPECT_EQ(std::signbit(state.print_options.exposure), std::signbit(*value));
        } else {
            EXPECT_EQ(error.value(), 604);
            EXPECT_TRUE(error.message().starts_with("Preset document is not valid JSON: ")) << error.message();
            // The offset named in the message must be where the number starts, the same position
            // at.
            EXPECT_TRUE(error.message().ends_with("(at offset " + std::to_string(at) + ")")) << error.message();
            EXPECT_EQ(exported(state), before);
        }
    }
}

} // namespace
} // namespace korvell
