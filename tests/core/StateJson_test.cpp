/*
 * Checks the JSON that cereal writes for a State. It compares the whole document byte for byte
 * against a golden file. It then checks where class-version entries appear, the order of keys and
 * which keys are absent, and how numbers, hashes, floats, non-finite values and escaped strings
 * are spelled. It also covers an empty damage list read back from a preset and clut hashes that
 * follow their strings. Every test serializes through to_json and then inspects the text with
 * plain substring searches. object_after cuts one nested object out of the text so a search can be
 * confined to it, and count tallies matches.
 */
#include "core/StateJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace korvell {
namespace {

/// Writes `value` as the one named member of an archive's root object.
template <class T>
std::string to_json(const T& value, const char* name = "state") {
    std::ostringstream stream;
    {
        // The archive lives in its own block so that its destructor runs before str() is read,
        // because cereal's JSON output archive closes the root object only on destruction.
        cereal::JSONOutputArchive archive(stream);
        archive(cereal::make_nvp(name, value));
    }
    return stream.str();
}

std::string read_file(const std::string& path) {
    // Binary mode keeps line endings byte for byte for the golden comparison. A file that cannot
    // be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

/// Number of occurrences of `needle` in `text`.
std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    // The search resumes after the whole match, so occurrences never overlap: "aa" in "aaa" counts
    // once.
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

/// The text of the object that follows `"key": ` at its first occurrence (braces balanced).
std::string object_after(const std::string& text, const std::string& key) {
    // The key must be followed by exactly ": {", the spacing the pretty printer writes. A missing
    // key, or a key whose value is not an object, yields an empty string.
    const auto at = text.find("\"" + key + "\": {");
    if (at == std::string::npos) return {};
    const auto open = text.find('{', at);
    int depth = 0;
    // depth counts from the opening brace, and the object ends where it falls back to zero. For
    // "{a{b}c}" it runs 1, 2, 1, 0, so the whole text is returned.
    for (auto i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return text.substr(open, i - open + 1);
    }
    return {};
}

TEST(StateJson, DefaultDocumentMatchesGoldenFile) {
    const std::string written = to_json(State{});
    // KORVELL_WRITE_GOLDEN=<file> writes the current document for review after a deliberate change.
    if (const char* out = std::getenv("KORVELL_WRITE_GOLDEN")) std::ofstream(out, std::ios::binary) << written;
    const std::string golden = read_file(KORVELL_TEST_DATA_DIR "/default_state.json");
    // ASSERT ends the test here, so an absent golden file is reported as such rather than as a
    // mismatch of the entire document.
    ASSERT_FALSE(golden.empty()) << "missing golden file";
    EXPECT_EQ(written, golden);
}

TEST(StateJson, VersionEntriesOnlyOnTheFirstObjectOfAType) {
    const std::string json = to_json(State{});
    // Every versioned type once: its first object carries the entry, later ones none.
    const std::string state_head = "{\n    \"state\": {\n        \"cereal_class_version\": 7,\n        \"enabled\": true,";
    // rfind from position 0 acts as a starts-with test. The root's "state" member must open with
    // version 7, then "enabled", at four spaces per nesting level.
    EXPECT_EQ(json.rfind(state_head, 0), 0u);
    // cereal writes a class version only the first time a type is saved in an archive. The film
    // object comes first and carries 3, and print_media after it is expected to carry none.
    EXPECT_NE(object_after(json, "film").find("\"cereal_class_version\": 3"), std::string::npos);
    EXPECT_EQ(object_after(json, "print_media").find("cereal_class_version"), std::string::npos);
    // Of the three objects searched here, only blacks, the first written, carries version 1.
    EXPECT_NE(object_after(json, "blacks").find("\"cereal_class_version\": 1"), std::string::npos);
    EXPECT_EQ(object_after(json, "whites").find("cereal_class_version"), std::string::npos);
    EXPECT_EQ(object_after(json, "white_point").find("cereal_class_version"), std::string::npos);
    const std::string breath = object_after(json, "film_breath");
    // The searches are nested inside film_breath, so an "exposure" or "contrast" key elsewhere in
    // the document cannot match.
    EXPECT_NE(object_after(breath, "exposure").find("\"cereal_class_version\": 0"), std::string::npos);
    EXPECT_EQ(object_after(breath, "contrast").find("cereal_class_version"), std::string::npos);
    EXPECT_EQ(object_after(object_after(json, "gate_weave"), "translate_curve_x").find("cereal_class_version"),
              std::string::npos);
    // Damage types: the first carries 2, the other two nothing.
    const std::string damage = object_after(json, "film_damage");
    // Within film_damage exactly one entry reads 2.
    EXPECT_EQ(count(damage, "\"cereal_class_version\": 2"), 1u);
    EXPECT_EQ(count(damage, "cereal_class_version"), 2u); // the record's own 3 and the first type's 2
    // Mapped ranges, clut files and masks are written without versions.
    EXPECT_EQ(object_after(json, "profile").find("cereal_class_version"), std::string::npos);
    EXPECT_EQ(object_after(json, "temperature").find("cereal_class_version"), std::string::npos);
}

TEST(StateJson, KeyOrderOfTheStateAndItsRecords) {
    const std::string json = to_json(State{});
    const char* state_keys[] = {"\"input\"", "\"film\"", "\"expand\"", "\"print_options\"", "\"grain_options\"",
                                "\"bloom_options\"", "\"halation_options\"", "\"vignette_options\"",
                                "\"film_breath\"", "\"gate_weave\"", "\"output\"", "\"export_options\"",
                                "\"film_compression\"", "\"film_damage\"", "\"overscan\""};
    std::size_t last = 0;
    for (const char* key : state_keys) {
        SCOPED_TRACE(key);
        // Prefixing a newline and eight spaces matches only keys at the state's own depth. A
        // nested member with the same name is indented further and is not taken.
        const auto at = json.find(std::string("\n        ") + key + ": ");
        // ASSERT stops at a missing key, so npos is never stored in last.
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, last);
        last = at;
    }
    // State holds blur, color_checker, target_space and frame_size, yet the writer leaves these
    // out. None of these words may appear anywhere in the document.
    EXPECT_EQ(json.find("blur"), std::string::npos);
    EXPECT_EQ(json.find("color_checker"), std::string::npos);
    EXPECT_EQ(json.find("include"), std::string::npos) << "only old developer versions write include";
    EXPECT_EQ(json.find("target_space"), std::string::npos);
    EXPECT_EQ(json.find("aux_range"), std::string::npos);
    EXPECT_EQ(json.find("out_min"), std::string::npos);
    EXPECT_EQ(json.find("frame_size"), std::string::npos);
    // The grain object starts with its version, then "scale".
    EXPECT_EQ(object_after(json, "grain_options").rfind("{\n            \"cereal_class_version\": 5,\n            \"scale\": {", 0),
              0u);
}

TEST(StateJson, NumbersHashesAndFixedArrays) {
    const std::string json = to_json(State{});
    // id_hash defaults to the largest unsigned 64-bit value, and it must be written as a full
    // integer, not rounded through a double.
    EXPECT_NE(json.find("\"id_hash\": 18446744073709551615"), std::string::npos);
    EXPECT_EQ(count(json, "\"path_hash\": 14695981039346656037"), 3u); // camera, film, print media
    // The cache and storage directory hashes share one default value across the three records,
    // like path_hash.
    EXPECT_EQ(count(json, "\"cache_dir_hash\": 14695981039346656037"), 3u);
    EXPECT_EQ(count(json, "\"storage_dir_hash\": 14695981039346656037"), 3u);
    // basic_size carries a decimal point, so it is written as a floating-point number.
    EXPECT_NE(json.find("\"basic_size\": 1080.0"), std::string::npos);
    // "value0" and "value1" are cereal's names for unnamed entries, here the elements of
    // fixed-size arrays, each written as an object.
    EXPECT_NE(json.find("\"value0\": {"), std::string::npos);
    EXPECT_NE(json.find("\"coord\": {\n                    \"value0\": 0.0,\n                    \"value1\": 0.0\n"),
              std::string::npos);
    // Dotted keys stay single keys of the enclosing object.
    EXPECT_NE(json.find("\"space.transform_func.is_identity\": true"), std::string::npos);
    EXPECT_NE(json.find("\"value.mode\": 0"), std::string::npos);
    EXPECT_NE(json.find("\"enabled.overscan\": false"), std::string::npos);
}

TEST(StateJson, FloatsAndNonFiniteValues) {
    // Each row puts one float into a MappedRange's first field and looks for its spelling after
    // "value". A float is written as the double it widens to, so 0.8f shows its binary error.
    // Integral values keep ".0", and NaN and the infinities appear as the bare words NaN, Infinity
    // and -Infinity.
    struct row { const char* name; float value; const char* text; };
    const row rows[] = {
        {"0.8 widened to double", 0.8f, "0.800000011920929"},
        {"integral keeps .0", 100.0f, "100.0"},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {"infinity", std::numeric_limits<float>::infinity(), "Infinity"},
        {"negative infinity", -std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        states::MappedRange range{r.value, 0.0f, 1.0f, 0.0f, 1.0f};
        // The trailing comma is required because the range's other four fields follow "value".
        EXPECT_NE(to_json(range, "range").find(std::string("\"value\": ") + r.text + ","), std::string::npos);
    }
}

TEST(StateJson, SpaceFlagsAndStrings) {
    State state;
    // An integer flag of 7 is written as true and 0 as false, so these fields are saved as
    // booleans.
    state.input.space.expandable = 7;
    state.input.space.transform_lut.is_identity = 0;
    state.input.space.name = "quote \" backslash \\ tab \t";
    const std::string json = to_json(state);
    EXPECT_NE(json.find("\"space.expandable\": true"), std::string::npos);
    EXPECT_NE(json.find("\"space.transform_lut.is_identity\": false"), std::string::npos);
    EXPECT_NE(json.find(R"("space.name": "quote \" backslash \\ tab \t")"), std::string::npos);
}

TEST(StateJson, EmptyDamageListWritesEmptyArrayAndNoPatchVersion) {
    // No operation removes damage types; an empty list comes from a preset with an empty array.
    states::FilmDamage stripped;
    // The preset names every member of the record under the root name "d", with the record's own
    // version 3 and an empty damage_types array.
    std::istringstream preset(R"({"d": {"cereal_class_version": 3, "enabled": false,
        "opacity": {"value": 1, "min": 0, "max": 100}, "chromaticity": {"value": 1, "min": 0, "max": 100},
        "total_amount": {"value": 0, "min": -50, "max": 50}, "period": 1, "length": 2,
        "damage_types": [], "amount_jitter": true, "freeze": false, "period_jitter": true}})");
    {
        cereal::JSONInputArchive archive(preset);
        archive(cereal::make_nvp("d", stripped));
    }
    // ASSERT ends the test if reading kept any types, since the writer checks below would then be
    // meaningless.
    ASSERT_EQ(stripped.damage_type_count(), 0u);
    State state;
    state.film_damage = stripped;
    const std::string damage = object_after(to_json(state), "film_damage");
    EXPECT_NE(damage.find("\"damage_types\": []"), std::string::npos);
    // With no damage type written, no type version appears at all, which leaves a single entry.
    EXPECT_EQ(count(damage, "cereal_class_version"), 1u) << "only the film-damage record's own version";
}

TEST(StateJson, ClutFileHashesFollowThePaths) {
    State state;
    states::CLutFile file;
    file.id = "kodak";
    file.local_path = "a/b.xmp";
    // Neither id_hash nor path_hash is assigned here, yet the written values must equal
    // string_hash of the id and of the path. The hashes therefore come from the strings, not from
    // what the record held.
    state.film.profile = file;
    const std::string json = to_json(state);
    EXPECT_NE(json.find("\"id_hash\": " + std::to_string(string_hash("kodak"))), std::string::npos);
    EXPECT_NE(json.find("\"path_hash\": " + std::to_string(string_hash("a/b.xmp"))), std::string::npos);
}

} // namespace
} // namespace korvell
