/*
 * Tests the loading of preset lists and the per-mode preset repositories built from them. Small
 * helpers build JSON preset documents as strings. load_text feeds them to a list's load through a
 * string stream, and the tests check the fields read, the error codes and the messages: 400 for a
 * document that is refused, 602 for a preset or repository that is not found. Repository tests
 * write files into a temporary bundle at the paths profile_file_path gives, then look lists up
 * with find_profile_repository. The general list sits under key -1 and modes under 0 and 1. One
 * test reads the files under KORVELL_BUNDLE_DIR and compares each default preset with the matching
 * member of a default State.
 */
#include "core/presets/ProfileRepositories.h"

#include "core/DebugLog.h"
#include "core/State.h"
#include "core/states/DamageTypes.h"
#include "tests/core/presets/SpelledNumbers.h"
#include "tests/support/LogTail.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace korvell::states {
namespace {

namespace fs = std::filesystem;

using test::LogTail;

// Creates the parent folders first, because a path from profile_file_path inside a fresh TempDir
// points into folders that do not exist yet.
void write_file(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes it,
    // so the file is complete before any loader opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// Lets any list type with load(std::istream&) be tested on an in-memory document and returns that
// call's Error unchanged.
template <class List>
Error load_text(List& list, const std::string& text) {
    std::istringstream stream(text);
    return list.load(stream);
}

// Small preset documents -----------------------------------------------------------------------

std::string range(double value, double min = 0, double max = 100) {
    std::ostringstream text;
    // Default stream formatting prints whole numbers without a fraction, so range(2, 1, 48) gives
    // {"value": 2, "min": 1, "max": 48}.
    text << R"({"value": )" << value << R"(, "min": )" << min << R"(, "max": )" << max << "}";
    return text.str();
}

std::string curve(double value, bool versioned = false) {
    // Only the first curve of a document is built with versioned set; the loaders accept later
    // objects of the same kind without a version.
    return std::string("{") + (versioned ? R"("cereal_class_version": 0, )" : "") + R"("impact": )" + range(value) + "}";
}

// version_member and period are pasted in as raw text, so callers can drop the version by passing
// "" or spell the period as "3.0" or as an out-of-range integer.
std::string breath(double exposure, const std::string& version_member = R"("cereal_class_version": 2, )",
                   bool first = true, const std::string& period = "3") {
    // Only exposure can carry a version, and only when first is set; contrast and color are always
    // built unversioned.
    return "{" + version_member + R"("enabled": true, "period": )" + period + R"(, "length": 24, "exposure": )" +
           curve(exposure, first) + R"(, "contrast": )" + curve(10) + R"(, "color": )" + curve(10) +
           R"(, "impact": )" + range(100) + "}";
}

// The list object sits under its group key "film", with revision 4, so tests can tell a list read
// from the file apart from a default list.
std::string breath_list(const std::string& profiles, const std::string& default_id = "a") {
    return R"({"film": {"cereal_class_version": 1, "name": "film_breath", "group_name": "film", "revision": 4, "default_id": ")" +
           default_id + R"(", "profiles": [)" + profiles + "]}}";
}

// When first is set, both the item and its profile carry versions (1 and 2); later items carry
// none.
std::string breath_item(const std::string& id, double exposure, bool first) {
    return std::string("{") + (first ? R"("cereal_class_version": 1, )" : "") + R"("name": "N)" + id + R"(", "id": ")" + id +
           R"(", "profile": )" + breath(exposure, first ? R"("cereal_class_version": 2, )" : "", first) + "}";
}

// Two presets: "a" with exposure 20 and "b" with exposure 30. The default id is "a".
std::string two_breath_presets() { return breath_list(breath_item("a", 20, true) + ", " + breath_item("b", 30, false)); }

// Mirrors the grain format's version gates: resolution_factor and resolution_type are written only
// from version 2, and type only from version 3. extra is appended before the closing brace.
std::string grain_profile(int version, const std::string& scale = range(2, 1, 48), const std::string& extra = "") {
    std::string text = R"({"cereal_class_version": )" + std::to_string(version) + R"(, "scale": )" + scale +
                       R"(, "enabled": true, "canvas_size": {"width": 100, "height": 50}, "amount": )" + range(33) +
                       R"(, "shadows": )" + range(50) + R"(, "midtones": )" + range(75) + R"(, "highlights": )" +
                       range(50) + R"(, "color": )" + range(50) +
                       R"(, "cluster_size": 2, "rotation": 1.0, "is_colored": false, "is_clustered": true)";
    if (version >= 2) text += R"(, "resolution_factor": )" + range(40, 0, 500) + R"(, "resolution_type": 1)";
    if (version >= 3) text += R"(, "type": 1)";
    return text + extra + "}";
}

std::string grain_list(const std::string& profile) {
    return R"({"film": {"cereal_class_version": 1, "name": "grain", "group_name": "film", "revision": 1, "default_id": "g",
        "profiles": [{"cereal_class_version": 1, "name": "G", "id": "g", "profile": )" +
           profile + "}]}}";
}

// Builds one damage type entry with an amount range of 0..128; only the first entry in an array
// gets version 2.
std::string patch(const std::string& id, double amount, bool first) {
    return std::string("{") + (first ? R"("cereal_class_version": 2, )" : "") + R"("enabled": true, "id": ")" + id +
           R"(", "name": "X", "amount": )" + range(amount, 0, 128) + R"(, "opacity": )" + range(100) +
           R"(, "scale": )" + range(50) + R"(, "size_balance": )" + range(50) + R"(, "negative_balance": )" +
           range(0) + R"(, "chromaticity": )" + range(100) + "}";
}

// tail ends the profile object. The default writes period_jitter as true, "" leaves the member
// out, and any other text replaces it.
std::string damage_list(const std::string& types, const std::string& tail = R"(, "period_jitter": true)") {
    return R"({"dirt": {"cereal_class_version": 3, "name": "damage", "group_name": "dirt", "revision": 1, "default_id": "d",
        "profiles": [{"cereal_class_version": 3, "name": "D", "id": "d", "profile": {"cereal_class_version": 3,
        "enabled": true, "opacity": )" +
           range(100) + R"(, "chromaticity": )" + range(100) + R"(, "total_amount": )" + range(0, -50, 50) +
           R"(, "period": 1, "length": 120, "damage_types": [)" + types + R"(], "amount_jitter": false, "freeze": true)" +
           tail + "}}]}}";
}

// Shipped files --------------------------------------------------------------------------------

template <class List, class Check>
void check_shipped(Check&& same_as_default) {
    // A default-constructed list supplies the name and group name that locate the general file,
    // the one with an empty mode.
    const List defaults;
    const std::string path = profile_file_path(KORVELL_BUNDLE_DIR, defaults.name, "", defaults.group_name);
    SCOPED_TRACE(path);
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.is_open());
    List list;
    const Error error = list.load(file);
    ASSERT_FALSE(error) << error.message();
    // Each shipped file must hold at least three presets.
    EXPECT_GE(list.profiles.size(), 3u);
    EXPECT_EQ(list.name, defaults.name);
    EXPECT_EQ(list.group_name, defaults.group_name);
    std::set<std::string> ids;
    for (const auto& item : list.profiles) {
        EXPECT_FALSE(item.id.empty());
        EXPECT_FALSE(item.name.empty());
        // insert returns false as its second member when the id is already in the set, which flags
        // a duplicate id.
        EXPECT_TRUE(ids.insert(item.id).second) << "duplicate id " << item.id;
    }
    // The default id must name a preset; its profile is handed to the callback, which compares it
    // with the State default.
    const auto preset = list.get_by_id(list.default_id);
    ASSERT_TRUE(preset.has_value()) << "default_id names no preset";
    same_as_default(preset->profile);

    // Loading the repository table from the same bundle must give a general list (key -1) with the
    // same preset count as the direct read.
    const auto table = load_profile_repos<List>(KORVELL_BUNDLE_DIR);
    ASSERT_TRUE(table.contains(-1));
    EXPECT_EQ(table.at(-1)->profiles.size(), list.profiles.size());
}

// A single default State supplies the expected value for every kind of list.
TEST(ShippedPresets, EveryFileLoadsAndItsDefaultPresetIsTheStateDefault) {
    const State state;
    check_shipped<BloomProfileList>([&](const Bloom& p) { EXPECT_EQ(p, state.bloom_options); });
    check_shipped<FilmBreathProfileList>([&](const FilmBreath& p) {
        FilmBreath expected = state.film_breath;
        // include is copied from the file's preset, so the comparison ignores that member.
        expected.include = p.include;
        EXPECT_EQ(p, expected);
    });
    check_shipped<GateWeaveProfileList>([&](const GateWeave& p) {
        GateWeave expected = state.gate_weave;
        expected.include = p.include;
        EXPECT_EQ(p, expected);
    });
    check_shipped<GrainProfileList>([&](const Grain& p) { EXPECT_EQ(p, state.grain_options); });
    check_shipped<HalationProfileList>([&](const Halation& p) { EXPECT_EQ(p, state.halation_options); });
    // Film damage is compared member by member, with the damage types read through
    // get_damage_types, instead of with one equality.
    check_shipped<FilmDamageProfileList>([&](const FilmDamage& p) {
        const FilmDamage& d = state.film_damage;
        EXPECT_EQ(p.get_damage_types(), d.get_damage_types());
        EXPECT_EQ(p.enabled, d.enabled);
        EXPECT_EQ(p.period, d.period);
        EXPECT_EQ(p.length, d.length);
        EXPECT_EQ(p.period_jitter, d.period_jitter);
        EXPECT_EQ(p.amount_jitter, d.amount_jitter);
        EXPECT_EQ(p.freeze, d.freeze);
        EXPECT_EQ(p.opacity, d.opacity);
        EXPECT_EQ(p.chromaticity, d.chromaticity);
        EXPECT_EQ(p.total_amount, d.total_amount);
    });
}

// Repository tables ----------------------------------------------------------------------------

TEST(ProfileRepositories, FilePaths) {
    // The layout is <bundle>/Contents/Resources/profiles/<name>/index_<mode>_<group>.json; an
    // empty mode drops both itself and its underscore.
    EXPECT_EQ(profile_file_path("/b", "film_breath", "", "film"), "/b/Contents/Resources/profiles/film_breath/index_film.json");
    EXPECT_EQ(profile_file_path("/b", "film_breath", "cinematic", "film"),
              "/b/Contents/Resources/profiles/film_breath/index_cinematic_film.json");
    EXPECT_EQ(profile_file_path("/b", "damage", "photo", "dirt"), "/b/Contents/Resources/profiles/damage/index_photo_dirt.json");
}

TEST(ProfileRepositories, GeneralFileOnly) {
    test::TempDir bundle;
    const std::string general = profile_file_path(bundle.str(), "film_breath", "", "film");
    write_file(general, two_breath_presets());
    // The LogTail is created just before loading, so log.text() holds only the lines written by
    // this load.
    const LogTail log;
    const auto table = load_film_breath_profile_repos(bundle.str());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.contains(-1));
    const std::string lines = log.text();
    // Missing mode files are logged at INFO level, and the load still succeeds with the general
    // list alone.
    EXPECT_NE(lines.find("INFO: Tool profile " + profile_file_path(bundle.str(), "film_breath", "cinematic", "film") +
                         " has not been found"),
              std::string::npos);
    EXPECT_NE(lines.find("Tool profile " + profile_file_path(bundle.str(), "film_breath", "photo", "film") + " has not been found"),
              std::string::npos);
    // With no mode given, the lookup returns the list stored under key -1.
    const auto list = find_profile_repository(table);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ((*list)->revision, 4);
    EXPECT_EQ((*list)->default_id, "a");
    // An absent mode falls back to the general list; the list is shared, not copied.
    const auto photo = find_profile_repository(table, 1);
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->get(), list->get());
}

// When only a mode file exists there is no general list: a lookup without a mode fails with 602
// and names the group, and a lookup for another mode finds nothing to fall back on.
TEST(ProfileRepositories, OnlyAModeFileIsNotTheGeneralList) {
    struct row { const char* name; bool damage; const char* message; };
    const row rows[] = {{"film breath", false, "Korvell error: Could not find profile repository: film"},
                        {"film damage", true, "Korvell error: Could not find profile repository: dirt"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test::TempDir bundle;
        if (r.damage) {
            // The "photo" file is stored under key 1, as the contains check below shows.
            write_file(profile_file_path(bundle.str(), "damage", "photo", "dirt"), damage_list(patch("dust", 5, true)));
            const auto table = load_film_damage_profile_repos(bundle.str());
            ASSERT_EQ(table.size(), 1u);
            EXPECT_TRUE(table.contains(1));
            const auto general = find_profile_repository(table);
            ASSERT_FALSE(general.has_value());
            EXPECT_EQ(general.error().value(), 602);
            EXPECT_EQ(general.error().message(), r.message);
            EXPECT_TRUE(find_profile_repository(table, 1).has_value());
        } else {
            write_file(profile_file_path(bundle.str(), "film_breath", "photo", "film"), two_breath_presets());
            const auto table = load_film_breath_profile_repos(bundle.str());
            ASSERT_EQ(table.size(), 1u);
            const auto general = find_profile_repository(table);
            ASSERT_FALSE(general.has_value());
            EXPECT_EQ(general.error().value(), 602);
            EXPECT_EQ(general.error().message(), r.message);
            EXPECT_TRUE(find_profile_repository(table, 1).has_value());
            // Mode 0 has no file of its own and no general list to fall back to, so this lookup
            // fails.
            EXPECT_FALSE(find_profile_repository(table, 0).has_value());
        }
    }
}

// All three files give three table entries: -1 for the general file, plus 0 and 1.
TEST(ProfileRepositories, AllThreeModesLoad) {
    test::TempDir bundle;
    for (const char* mode : {"", "cinematic", "photo"})
        write_file(profile_file_path(bundle.str(), "grain", mode, "film"), grain_list(grain_profile(5)));
    const auto table = load_grain_profile_repos(bundle.str());
    EXPECT_EQ(table.size(), 3u);
    EXPECT_TRUE(table.contains(0));
}

// A file that is not JSON still leaves an entry under -1. It holds an empty list with the type's
// defaults (name, group, revision 1), so lookups for the mode still succeed.
TEST(ProfileRepositories, DamagedFileKeepsTheModeUsableAndIsLogged) {
    test::TempDir bundle;
    const std::string path = profile_file_path(bundle.str(), "halation", "", "film");
    write_file(path, "{ not json");
    const LogTail log;
    const auto table = load_halation_profile_repos(bundle.str());
    ASSERT_TRUE(table.contains(-1));
    const auto list = find_profile_repository(table);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ((*list)->revision, 1);
    EXPECT_EQ((*list)->name, "halation");
    EXPECT_EQ((*list)->group_name, "film");
    EXPECT_TRUE((*list)->default_id.empty());
    EXPECT_TRUE((*list)->profiles.empty());
    // Unlike a missing file, a damaged one is logged at ERROR level and names the path.
    EXPECT_NE(log.text().find("ERROR : load_profile_repos: preset file " + path + " is damaged"), std::string::npos);
}

// profile_repositories builds its table on the first call only; later calls return a reference to
// the same table.
TEST(ProfileRepositories, BundleDefaultTableIsBuiltOnce) {
    // The test program is not inside a bundle, so the fixed install folder is used.
    const auto& first = profile_repositories<BloomProfileList>();
    const auto& second = profile_repositories<BloomProfileList>();
    EXPECT_EQ(&first, &second);
    const auto found = get_profile_repository<BloomProfileList>();
    // get_profile_repository succeeds exactly when the shared table has a general list, whatever
    // the install folder holds.
    EXPECT_EQ(found.has_value(), first.contains(-1));
}

// Reading lists --------------------------------------------------------------------------------

TEST(ProfileList, ReadsPresetsAndIndexesIds) {
    // Loads the two presets "a" and "b" and checks fields of the second one.
    FilmBreathProfileList list;
    ASSERT_FALSE(load_text(list, two_breath_presets()));
    ASSERT_EQ(list.profiles.size(), 2u);
    EXPECT_EQ(list.profiles[1].name, "Nb");
    EXPECT_EQ(list.profiles[1].profile.exposure.impact.value, 30.0f);
    // out_min/out_max are not in the file: they keep the record's defaults.
    EXPECT_EQ(list.profiles[1].profile.exposure.impact.out_max, 0.2f);
    EXPECT_EQ(list.profiles[0].profile.length, 24);
    const auto b = list.get_by_id("b");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->profile.exposure.impact.value, 30.0f);
    const auto missing = list.get_by_id("zzz");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().value(), 602);
    // A missing id gives error 602 with empty text, unlike a missing repository, which names its
    // group.
    EXPECT_TRUE(missing.error().text.empty());
}

// Both items with id "a" stay in profiles, but the index points at the later one, so get_by_id
// returns exposure 40 instead of 20.
TEST(ProfileList, DuplicateIdsTheLaterWins) {
    FilmBreathProfileList list;
    ASSERT_FALSE(load_text(list, breath_list(breath_item("a", 20, true) + ", " + breath_item("a", 40, false))));
    ASSERT_EQ(list.profiles.size(), 2u);
    EXPECT_EQ(list.get_by_id("a")->profile.exposure.impact.value, 40.0f);
}

// The list's members, version included, are written in reverse order and after profiles, and they
// are still read by name.
TEST(ProfileList, MembersInAnyOrder) {
    FilmBreathProfileList list;
    const std::string reversed = R"({"film": {"profiles": [)" + breath_item("a", 20, true) +
                                 R"(], "default_id": "a", "revision": 9, "group_name": "film", "name": "film_breath",
                                 "cereal_class_version": 1}})";
    ASSERT_FALSE(load_text(list, reversed));
    EXPECT_EQ(list.revision, 9);
    EXPECT_EQ(list.profiles.size(), 1u);
}

// Each row gives the second item a different version entry: none at all, or a string. Neither
// stops the load, because only the first object of each kind is checked for a version.
TEST(ProfileList, VersionEntriesAreReadFromTheFirstObjectOnly) {
    struct row { const char* name; std::string second_version; };
    const row rows[] = {{"absent", ""}, {"a string", R"("cereal_class_version": "x", )"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string second = "{" + r.second_version + R"("name": "B", "id": "b", "profile": )" + breath(30, "", false) + "}";
        FilmBreathProfileList list;
        const Error error = load_text(list, breath_list(breath_item("a", 20, true) + ", " + second));
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(list.profiles.size(), 2u);
    }
    // This list object has no cereal_class_version at all. The load fails, and because the version
    // is checked first, name keeps its default instead of taking "other".
    FilmBreathProfileList unversioned;
    const Error error = load_text(unversioned, R"({"film": {"name": "other", "group_name": "film", "revision": 2,
        "default_id": "", "profiles": []}})");
    EXPECT_TRUE(error);
    EXPECT_EQ(unversioned.name, "film_breath") << "nothing is read before the version";
    EXPECT_NE(error.message().find("cereal_class_version"), std::string::npos) << error.message();
}

TEST(ProfileList, GrainVersionGatesAndKeptRanges) {
    struct row { const char* name; int version; float resolution; std::int32_t resolution_type; std::int32_t type; };
    // Version 1 has no resolution members, so the defaults stay (75, 0, 0). Version 2 reads
    // resolution 40 and type 1 but not type, which starts at version 3. Version 9 reads
    // everything, like version 5.
    const row rows[] = {{"version 1 keeps the defaults", 1, 75.0f, 0, 0},
                        {"version 2", 2, 40.0f, 1, 0},
                        {"version 5", 5, 40.0f, 1, 1},
                        {"version 9 reads like the current", 9, 40.0f, 1, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        GrainProfileList list;
        // scale is written with min 0 and max 500, so the check below shows that those bounds are
        // ignored.
        ASSERT_FALSE(load_text(list, grain_list(grain_profile(r.version, range(2, 0, 500)))));
        const Grain& grain = list.profiles.at(0).profile;
        EXPECT_EQ(grain.resolution_factor.value, r.resolution);
        EXPECT_EQ(grain.resolution_type, r.resolution_type);
        EXPECT_EQ(grain.type, r.type);
        // Only the value of scale and resolution_factor comes from the file.
        EXPECT_EQ(grain.scale, (MappedRange{2, 1, 48, 1, 2.5f}));
        // The file writes resolution_factor with min 0 and max 500, yet the defaults 100 and 0
        // stay.
        EXPECT_EQ(grain.resolution_factor.min, 100.0f);
        EXPECT_EQ(grain.resolution_factor.max, 0.0f);
        EXPECT_EQ(grain.amount, (Range{33, 0, 100}));
        // The file writes cluster_size as the integer 2, and it is read into a float.
        EXPECT_EQ(grain.cluster_size, 2.0f) << "an integer is accepted for a float";
        EXPECT_FALSE(grain.is_colored);
    }
}

// In a halation preset, power takes value, min and max from the file (60, 0, 500) and only its
// output range from the defaults.
TEST(ProfileList, OtherRangesKeepTheirFileBounds) {
    const Halation defaults;
    const std::string halation = R"({"film": {"cereal_class_version": 1, "name": "halation", "group_name": "film",
        "revision": 1, "default_id": "h", "profiles": [{"cereal_class_version": 1, "name": "H", "id": "h", "profile": {
        "cereal_class_version": 3, "enabled": true, "basic_size": 720, "mask_view": {"mode": true, "level": 0.5},
        "exposure": {"threshold": )" + range(70) + R"(, "low": )" + range(1) + R"(, "high": )" + range(90) +
                                 R"(}, "local_diffusion": )" + range(15) + R"(, "hue": )" + range(50) + R"(, "power": )" +
                                 range(60, 0, 500) + R"(, "blue_compensation": )" + range(0) + R"(, "global_diffusion": )" +
                                 range(15) + R"(, "opacity": )" + range(80) + R"(, "smoothness": )" + range(12) + "}}]}}";
    HalationProfileList list;
    const Error error = load_text(list, halation);
    ASSERT_FALSE(error) << error.message();
    const Halation& h = list.profiles.at(0).profile;
    EXPECT_EQ(h.power, (MappedRange{60, 0, 500, defaults.power.out_min, defaults.power.out_max}));
    EXPECT_EQ(h.smoothness.value, 12.0f);
    EXPECT_EQ(h.basic_size, 720.0f);
    EXPECT_TRUE(h.mask_view.mode);
}

TEST(ProfileList, FilmDamagePeriodJitterAndDamageTypes) {
    FilmDamageProfileList missing_jitter;
    // The tail "" leaves period_jitter out, so it reads as false. freeze and amount_jitter come
    // from the file.
    ASSERT_FALSE(load_text(missing_jitter, damage_list(patch("dust", 5, true), "")));
    EXPECT_FALSE(missing_jitter.profiles.at(0).profile.period_jitter) << "absent means the old, fixed period";
    EXPECT_TRUE(missing_jitter.profiles.at(0).profile.freeze);
    EXPECT_FALSE(missing_jitter.profiles.at(0).profile.amount_jitter);
    EXPECT_EQ(missing_jitter.profiles.at(0).profile.damage_type_count(), 1u);

    FilmDamageProfileList numeric_jitter;
    // period_jitter written as 1 instead of a boolean is refused, and the message names the
    // member.
    const Error error = load_text(numeric_jitter, damage_list(patch("dust", 5, true), R"(, "period_jitter": 1)"));
    EXPECT_TRUE(error);
    EXPECT_NE(error.message().find("period_jitter"), std::string::npos) << error.message();

    FilmDamageProfileList five;
    // "scratches" appears at positions 0 and 4, so matching flags there show that the flags follow
    // the id, not the position.
    ASSERT_FALSE(load_text(five, damage_list(patch("scratches", 5, true) + ", " + patch("dust", 6, false) + ", " +
                                             patch("hairs", 7, false) + ", " + patch("lint", 8, false) + ", " +
                                             patch("scratches", 9, false))));
    const auto types = five.profiles.at(0).profile.get_damage_types();
    ASSERT_EQ(types.size(), 5u);
    // Unsaved members follow the damage type's id, not the position it was read at.
    const std::array<bool, 4> no_warp{true, true, false, false};
    const std::array<bool, 4> all{true, true, true, true};
    EXPECT_EQ(types[0].flags, no_warp);
    EXPECT_EQ(types[1].flags, all);
    EXPECT_EQ(types[3].id, "lint");
    EXPECT_EQ(types[3].flags, all);
    EXPECT_EQ(types[3].extent, 3840u);
    EXPECT_EQ(types[4].flags, no_warp);
    // amount takes its value from the file (9); out_max is 128, the same as the file's max.
    EXPECT_EQ(types[4].amount.value, 9.0f);
    EXPECT_EQ(types[4].amount.out_max, 128.0f);
}

TEST(ProfileList, TypeRules) {
    struct row { const char* name; std::string text; bool ok; };
    // Every refused row must give error 400. Integers refuse a fraction written as 3.0 and values
    // beyond 32 bits, the version must not be negative, and the list must sit under the group key;
    // extra top-level members are ignored.
    const row rows[] = {
        {"well-formed preset", breath_list(breath_item("a", 20, true)), true},
        {"period written 3.0", breath_list("{\"cereal_class_version\": 1, \"name\": \"A\", \"id\": \"a\", \"profile\": " +
                                           breath(20, "\"cereal_class_version\": 2, ", true, "3.0") + "}"),
         false},
        {"period beyond 32 bits", breath_list("{\"cereal_class_version\": 1, \"name\": \"A\", \"id\": \"a\", \"profile\": " +
                                              breath(20, "\"cereal_class_version\": 2, ", true, "4294967296") + "}"),
         false},
        {"revision 3.0", R"({"film": {"cereal_class_version": 1, "name": "film_breath", "group_name": "film",
            "revision": 3.0, "default_id": "", "profiles": []}})", false},
        {"negative version", R"({"film": {"cereal_class_version": -1, "name": "film_breath", "group_name": "film",
            "revision": 3, "default_id": "", "profiles": []}})", false},
        {"list under profiles instead of the group key", R"({"profiles": {"cereal_class_version": 1, "name": "film_breath",
            "group_name": "film", "revision": 3, "default_id": "", "profiles": []}})", false},
        {"empty profiles", R"({"film": {"cereal_class_version": 1, "name": "film_breath", "group_name": "film",
            "revision": 3, "default_id": "", "profiles": []}, "other": 1})", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        FilmBreathProfileList list;
        const Error error = load_text(list, r.text);
        // error converts to true on failure, so !error is true exactly for a document that loads.
        EXPECT_EQ(!error, r.ok) << error.message();
        if (!r.ok) {
            EXPECT_EQ(error.value(), 400);
        }
    }
}

TEST(ProfileList, HostileDocumentsFailCleanly) {
    // 200000 nested arrays and, below, 100 nested objects both go past the nesting limit, and each
    // gives a "nests deeper" message instead of being read.
    const std::string deep = "{\"film\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    const std::string deep_object = [] {
        std::string text;
        for (int i = 0; i < 100; ++i) text += R"({"a": )";
        text += "1";
        for (int i = 0; i < 100; ++i) text += "}";
        return text;
    }();
    // Builds a full preset whose exposure.impact.value is the given text, so each row varies only
    // that one number.
    const auto with_exposure = [](const std::string& value) {
        return breath_list("{\"cereal_class_version\": 1, \"name\": \"A\", \"id\": \"a\", \"profile\": {"
                           "\"cereal_class_version\": 2, \"enabled\": true, \"period\": 3, \"length\": 24, "
                           "\"exposure\": {\"cereal_class_version\": 0, \"impact\": {\"value\": " +
                           value + ", \"min\": 0, \"max\": 100}}, \"contrast\": " + curve(1) + ", \"color\": " +
                           curve(1) + ", \"impact\": " + range(1) + "}}");
    };
    struct row { const char* name; std::string text; const char* says; };
    // 1e39 lies beyond the float range, so it is refused as not finite. 1e400 lies beyond the
    // double range, so the JSON parser rejects it first.
    const row rows[] = {
        {"empty", "", "not valid JSON"},
        {"truncated", two_breath_presets().substr(0, 200), "not valid JSON"},
        {"root is an array", "[1, 2]", "root is not a JSON object"},
        {"root is a string", "\"film\"", "root is not a JSON object"},
        {"deep arrays", deep, "nests deeper"},
        {"deep objects", deep_object, "nests deeper"},
        {"NaN", with_exposure("NaN"), "exposure.impact.value: must be a finite number"},
        {"Infinity", with_exposure("-Infinity"), "exposure.impact.value: must be a finite number"},
        {"beyond float", with_exposure("1e39"), "exposure.impact.value: must be a finite number"},
        {"beyond double", with_exposure("1e400"), "not valid JSON: Number too big to be stored in double"},
        // The parser reads Inf and then trips over the exponent.
        {"an exponent after Inf", "{\"film\": Infe2}", "not valid JSON"},
        {"an exponent after Inf in a preset", with_exposure("Infe2"), "not valid JSON"},
        {"string for a number", with_exposure("\"5\""), "exposure.impact.value: must be a finite number"},
        {"object for a number", with_exposure("{}"), "exposure.impact.value"},
        {"missing key", breath_list("{\"cereal_class_version\": 1, \"name\": \"A\", \"id\": \"a\"}"), "profile"},
        {"profile is an array", breath_list("{\"cereal_class_version\": 1, \"name\": \"A\", \"id\": \"a\", \"profile\": [1]}"),
         "profile"},
        {"profiles is an object", R"({"film": {"cereal_class_version": 1, "name": "film_breath", "group_name": "film",
            "revision": 3, "default_id": "", "profiles": {"a": 1}}})", "profiles: must be an array"},
        {"profiles is a number", R"({"film": {"cereal_class_version": 1, "name": "film_breath", "group_name": "film",
            "revision": 3, "default_id": "", "profiles": 7}})", "profiles"},
        {"bool as a string", R"({"film": {"cereal_class_version": 1, "name": 5, "group_name": "film",
            "revision": 3, "default_id": "", "profiles": []}})", "film.name: must be a string"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        FilmBreathProfileList list;
        const Error error = load_text(list, r.text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.value(), 400);
        EXPECT_NE(error.message().find(r.says), std::string::npos) << error.message();
        // An empty id_index shows that no lookup index is built after a failed load.
        EXPECT_TRUE(list.id_index.empty());
    }
}

// RapidJSON's full-precision reader turns numbers beyond a double that its own range check lets
// through into garbage, and crashes on some (it reads its table of powers of ten out of bounds).
TEST(ProfileList, NumbersBeyondADoubleAreRefusedBeforeAnyReaderConvertsThem) {
    const std::string preset = breath_list(breath_item("a", 20, true));
    // Inserts an "x" member at the front of the top-level object; substr(1) drops the preset's own
    // opening brace. Valid values for "x" are ignored, as the loop at the end shows.
    const auto with_member = [&](const std::string& number) { return "{\"x\": " + number + ", " + preset.substr(1); };
    const auto with_exposure = [&](const std::string& number) {
        std::string text = preset;
        const auto at = text.find(R"("value": 20,)");
        EXPECT_NE(at, std::string::npos);
        // The offset 9 skips the nine characters of "value": and its space, so the replaced two
        // characters are the 20.
        return text.replace(at + 9, 2, number);
    };
    // This is about 1e-345, well below the smallest positive double of about 4.9e-324.
    const std::string tiny = "0.1000000000000000000001e-344";
    // The offset is where the number starts. In {"x": the number starts at offset 5, and in the
    // array row the minus sign sits at offset 14.
    const char* const beyond = "Preset document is not valid JSON: a number lies beyond the range of a double (at offset ";
    struct row { const char* name; std::string text; std::string says; };
    // 2.4e-324 is below half the smallest double and so would round to zero; it is refused, while
    // 2.5e-324 in the accepted list below rounds up.
    const row rows[] = {
        {"the 34-byte file", "{\"x\":" + tiny + "}", std::string(beyond) + "5)"},
        {"a larger exponent", "{\"x\":0.1000000000000000000001e-400000}", beyond},
        {"more digits", "{\"x\":0." + std::string(200, '1') + "e-344}", beyond},
        {"negative, inside an array", "{\"x\":[1, 2.5, -" + tiny + "]}", std::string(beyond) + "14)"},
        {"as a preset value", with_exposure(tiny), beyond},
        {"rounds to zero just below the smallest double", with_member("2.4e-324"), beyond},
        {"301 digits and e300", with_member("1" + std::string(300, '0') + "e300"), beyond},
        {"just above the largest double", with_member("1.7976931348623159e308"), beyond},
        {"ten digits and e299", with_member("9329610640e299"), beyond},
        // RapidJSON's own errors stand where it finds them first.
        {"1e400", "{\"x\":1e400}", "not valid JSON: Number too big to be stored in double. (at offset 5)"},
        {"a syntax error before the number", "{\"x\":[1,,2], \"y\":" + tiny + "}", "not valid JSON: Invalid value. (at offset 8)"},
    };
    // Every row must fail with 400, a message containing the expected text, and no index.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        FilmBreathProfileList list;
        const Error error = load_text(list, r.text);
        EXPECT_EQ(error.value(), 400);
        EXPECT_NE(error.message().find(r.says), std::string::npos) << error.message();
        EXPECT_TRUE(list.id_index.empty());
    }

    // Everything a double holds reads as before, at the edges of its range too.
    for (const char* number : {"1e-320", "5e-324", "2.5e-324", "-4.9406564584124654e-324", "1e308",
                               "1.7976931348623157e308", "-1.7976931348623157e308", "0e-400", "-0.0e-99999",
                               "0.1000000000000000000001e-300", "123456789012345678901234567890e-20", "NaN"}) {
        // NaN is accepted here only as the unused member "x"; as a preset value it is refused as
        // not finite.
        SCOPED_TRACE(number);
        FilmBreathProfileList list;
        const Error error = load_text(list, with_member(number));
        EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(list.get_by_id("a")->profile.exposure.impact.value, 20.0f);
    }
    FilmBreathProfileList list;
    // 0.25…e2 must read as exactly 25 in spite of its long tail of digits.
    ASSERT_FALSE(load_text(list, with_exposure("0.2500000000000000000001e2")));
    EXPECT_EQ(list.get_by_id("a")->profile.exposure.impact.value, 25.0f);
}

// RapidJSON's full-precision reader misreads zeros before the first significant digit and large
// exponents with a small result, refuses zeros with an exponent above 308 and crashes on some.
TEST(ProfileList, ANumberReadsAsItsValueHoweverItIsSpelled) {
    const std::string preset = breath_list(breath_item("a", 20, true));
    // Offset of the 20 in the first "value": 20; the ASSERT guards the replacement below.
    const std::size_t at = preset.find(R"("value": 20,)") + 9;
    ASSERT_EQ(preset.compare(at, 2, "20"), 0);
    FilmBreathProfileList original;
    ASSERT_FALSE(load_text(original, preset));
    for (const auto& number : test::spelled_numbers()) {
        SCOPED_TRACE(number.name);
        const std::string text = std::string(preset).replace(at, 2, number.text);
        FilmBreathProfileList list;
        const Error error = load_text(list, text);
        // When decimal_value gives a value, the whole profile must equal the original with only
        // exposure.impact.value changed to that value cast to float.
        if (const auto value = test::decimal_value(number.text)) {
            ASSERT_FALSE(error) << error.message();
            FilmBreath expected = original.get_by_id("a")->profile;
            expected.exposure.impact.value = static_cast<float>(*value);
            EXPECT_EQ(list.get_by_id("a")->profile, expected);
            // signbit catches a negative zero, which compares equal to 0.0f.
            EXPECT_EQ(std::signbit(list.get_by_id("a")->profile.exposure.impact.value), std::signbit(*value));
        } else {
            EXPECT_EQ(error.value(), 400);
            EXPECT_TRUE(error.message().starts_with("Preset document is not valid JSON: ")) << error.message();
            // When a spelling is refused, the error must point at the offset where the number
            // starts.
            EXPECT_TRUE(error.message().ends_with("(at offset " + std::to_string(at) + ")")) << error.message();
            EXPECT_TRUE(list.id_index.empty());
        }
    }
}

TEST(ProfileList, RunawayFileIsNotReadIntoMemory) {
    FilmBreathProfileList list;
    // 17u << 20 is 17 × 1048576 bytes of string content; the load fails with a size message
    // instead of reading it into memory.
    const Error error = load_text(list, "{\"film\": \"" + std::string(17u << 20, 'x') + "\"}");
    ASSERT_TRUE(error);
    EXPECT_NE(error.message().find("larger than"), std::string::npos) << error.message();
}

TEST(ProfileList, NewItemsAndListsHoldTheDefaults) {
    // A default item has empty name and id and a default profile; a default list has revision 1,
    // its type's name and group, and no default id.
    const detail::ProfileItem<GateWeave> item;
    EXPECT_TRUE(item.name.empty());
    EXPECT_TRUE(item.id.empty());
    EXPECT_EQ(item.profile, GateWeave{});
    const FilmDamageProfileList list;
    EXPECT_EQ(list.revision, 1);
    EXPECT_EQ(list.name, "damage");
    EXPECT_EQ(list.group_name, "dirt");
    EXPECT_TRUE(list.default_id.empty());
}

TEST(ProfileList, FailureInsideProfilesKeepsWhatWasRead) {
    // The second item has no version, and its enabled is the number 1, so reading stops there with
    // a path-qualified message.
    const std::string broken_second = "{\"name\": \"B\", \"id\": \"b\", \"profile\": {\"enabled\": 1}}";
    const std::string text =
        breath_list(breath_item("a", 20, true) + ", " + broken_second + ", " + breath_item("c", 5, false));
    FilmBreathProfileList list;
    const Error error = load_text(list, text);
    ASSERT_TRUE(error);
    EXPECT_NE(error.message().find("film.profiles[1].profile.enabled: must be true or false"), std::string::npos)
        << error.message();
    // profiles is resized to the array length before any item is read, so all three slots exist
    // after the failure.
    ASSERT_EQ(list.profiles.size(), 3u) << "resized to the array before reading";
    EXPECT_EQ(list.profiles[0].id, "a");
    EXPECT_EQ(list.profiles[1].id, "b") << "read up to the failure";
    // The third item was never read and keeps its default values.
    EXPECT_TRUE(list.profiles[2].id.empty());
    EXPECT_EQ(list.profiles[2].profile, FilmBreath{});
    // After a failure the index is not built, so even the fully read "a" cannot be found.
    EXPECT_FALSE(list.get_by_id("a").has_value()) << "no index after a failure";
}

} // namespace
} // namespace korvell::states
