/*
 * Tests read_clut_file, which reads a camera profile holding one LUT, and read_mlut_file, which
 * reads a film profile holding up to three chained LUTs, against files that the fixtures write
 * into a temporary folder. Each reader takes a path, an optional key, an optional cache folder and
 * an ignore-cache flag. With a key and an existing cache folder, a read writes a ".meta" JSON file
 * and one LUT file per payload, all named after the hash of the path string, and a later read is
 * served from them. The tests check that damaged or stale cache entries are rebuilt from the
 * source, that bad input gives coded errors and log lines, and that a read without a key returns
 * only attributes.
 */
#include "platform/profiles/ProfileFileReader.h"

#include "core/StringHash.h"
#include "platform/profiles/ProfileKey.h"
#include "tests/platform/support/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace korvell::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Every film profile here is written with these attributes. The "3" and "0.25" are the text values
// that get_expand_blending_mode and get_expand_impact must turn into numbers. The damage loop
// rewrites the source with the same attributes, so only its LUT list can change.
const test::attribute_list film_attributes = {
    {"nsid", "kodak-2383"}, {"nscaption", "Kodak 2383"}, {"nsexpandBlendingMode", "3"}, {"nsexpandImpact", "0.25"}};

// SetUp gives each test a fresh TempDir with an empty "cache" folder, so tests that expect the
// cache to stay empty start from that state.
struct ProfileFiles : ::testing::Test {
    TempDir dir;
    std::string cache = dir / "cache";
    // identity and inverted are two LUT images with different bytes, so a byte comparison shows
    // which payload landed in which slot.
    std::vector<std::uint8_t> identity = test::identity_lut_png();
    std::vector<std::uint8_t> inverted = test::inverted_lut_png();

    void SetUp() override { fs::create_directory(cache); }

    // Writes a camera profile whose one identity LUT is enciphered with profile_key() and returns
    // its path. The name parameter lets one test create several profiles in the same folder.
    std::string clut(const std::string& name = "camera.clut") {
        const auto path = dir / name;
        test::write_clut_file(path, {{"nsid", "arri-logc3"}, {"nscaption", "ARRI LogC3"}}, identity, profile_key());
        return path;
    }
    // The payload order identity, inverted, identity makes a swapped or copied LUT file show up in
    // the middle slot.
    std::string mlut(const std::string& name = "film.mlut") {
        const auto path = dir / name;
        test::write_mlut_file(path, film_attributes, {identity, inverted, identity}, profile_key());
        return path;
    }
};

TEST_F(ProfileFiles, CameraProfileReadsAttributesAndLut) {
    const auto path = clut();
    // An empty cache folder with ignore_cache false makes the reader parse the source, and the
    // final check shows it wrote nothing.
    const auto file = read_clut_file(path, profile_key(), "", false);
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_EQ(file->path, path);
    EXPECT_EQ(file->lut, identity);
    // Attributes are keyed by clut_attribute_prefix followed by the property name, not by the bare
    // name.
    const auto id = file->attributes.find(std::string(clut_attribute_prefix) + "nsid");
    ASSERT_NE(id, file->attributes.end());
    EXPECT_EQ(id->second.to_string(), "arri-logc3");
    // Once the payload is decoded with a key, it is not kept as an attribute. A read without a key
    // keeps it, as WithoutKeyOnlyAttributesAreRead shows.
    EXPECT_EQ(file->attributes.count(lut_payload_key(1)), 0u);
    // No cache folder given: nothing written anywhere.
    EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(ProfileFiles, FilmProfileReadsThreeChainedLuts) {
    const auto file = read_mlut_file(mlut(), profile_key());
    ASSERT_TRUE(file) << file.error().text;
    ASSERT_EQ(file->luts.size(), 3u);
    EXPECT_EQ(file->luts[0], identity);
    EXPECT_EQ(file->luts[1], inverted);
    EXPECT_EQ(file->luts[2], identity);
    EXPECT_EQ(file->get_id(), "kodak-2383");
    EXPECT_EQ(file->get_caption(), "Kodak 2383");
    // The getters turn the stored texts "3" and "0.25" into an int and a float.
    EXPECT_EQ(file->get_expand_blending_mode(), 3);
    EXPECT_EQ(file->get_expand_impact(), 0.25f);
}

TEST_F(ProfileFiles, CameraCacheIsWrittenThenUsed) {
    const auto path = clut();
    ASSERT_TRUE(read_clut_file(path, profile_key(), cache, false));
    // The cache base is the folder, "/clut_" and the decimal string_hash of the path string
    // exactly as passed.
    const auto base = cache + "/clut_" + std::to_string(string_hash(path));
    ASSERT_TRUE(fs::exists(base + ".meta"));
    ASSERT_TRUE(fs::exists(base + ".clut"));
    // The cached LUT must be a whole number of 8-byte blocks. The damage case that truncates by a
    // block removes exactly 8 bytes.
    EXPECT_EQ(fs::file_size(base + ".clut") % 8, 0u);

    auto meta = nlohmann::json::parse(test::read_file(base + ".meta"));
    EXPECT_EQ(test::read_file(base + ".meta"), meta.dump()); // compact, keys sorted
    // Only film entries carry lut_count. A camera entry always holds one LUT.
    EXPECT_FALSE(meta.contains("lut_count"));
    // Mark the cached caption: a second read that shows the mark came from the cache.
    for (auto& entry : meta["meta"])
        if (entry["key"] == std::string(clut_attribute_prefix) + "nscaption") entry["value"] = "from cache";
    test::write_file(base + ".meta", meta.dump());

    // The trailing slash must resolve to the entry written above, or the caption would come back
    // as "ARRI LogC3" instead of the planted mark.
    const auto cached = read_clut_file(path, profile_key(), cache + "/", false);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->lut, identity);
    const auto& caption = cached->attributes.at(std::string(clut_attribute_prefix) + "nscaption");
    EXPECT_EQ(caption.to_string(), "from cache");
    // A value loaded from the cache must come back as a text XmpValue, with the same type id as
    // one built by XmpValue::Text.
    EXPECT_EQ(caption.type_id(), XmpValue::Text("x").type_id());

    // ignore_cache parses the file again.
    const auto parsed = read_clut_file(path, profile_key(), cache, true);
    // With ignore_cache true, the source caption returns even though the cache still holds the
    // mark.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->attributes.at(std::string(clut_attribute_prefix) + "nscaption").to_string(), "ARRI LogC3");
}

TEST_F(ProfileFiles, FilmCacheHasOneFilePerLut) {
    const auto path = mlut();
    ASSERT_TRUE(read_mlut_file(path, profile_key(), cache, false));
    const auto base = cache + "/mlut_" + std::to_string(string_hash(path));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(base + ".clut" + std::to_string(i))) << i;
    EXPECT_FALSE(fs::exists(base + ".clut3"));
    const auto meta = nlohmann::json::parse(test::read_file(base + ".meta"));
    EXPECT_EQ(meta["lut_count"], 3);
    // previous starts empty, so this loop requires a non-empty first key and strictly ascending
    // keys after it.
    EXPECT_EQ(meta["meta"].size(), 12u); // the attributes with their array and qualifier nodes
    std::string previous;
    for (const auto& entry : meta["meta"]) {
        EXPECT_LT(previous, entry["key"].get<std::string>());
        previous = entry["key"];
    }
    // No leftover temporary files.
    std::size_t files = 0;
    // Four files means one ".meta" and three LUT files. A temporary file left behind by writing
    // would raise the count.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(cache)) ++files;
    EXPECT_EQ(files, 4u);

    const auto cached = read_mlut_file(path, profile_key(), cache, false);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->luts, (std::vector<std::vector<std::uint8_t>>{identity, inverted, identity}));
    EXPECT_EQ(cached->get_expand_blending_mode(), 3);
    EXPECT_EQ(cached->get_expand_impact(), 0.25f);
}

// Each case builds a valid cache, damages it or the source, and reads again. That read must return
// the source's LUTs and leave the source byte for byte. It must also leave a cache whose lut_count
// matches, and that cache must serve a third read.
TEST_F(ProfileFiles, BrokenOrStaleCacheIsRebuilt) {
    const auto path = mlut();
    const auto base = cache + "/mlut_" + std::to_string(string_hash(path));
    struct damage_case { const char* name; std::function<void()> damage; };
    // The "another profile" case copies clut0 over clut1, so the size stays the same and only the
    // contents differ. "source rewritten" turns the source into a one-LUT profile, which makes the
    // stored source details stale.
    const damage_case cases[] = {
        {"meta not JSON", [&] { test::write_file(base + ".meta", "{not json"); }},
        {"meta truncated", [&] { auto t = test::read_file(base + ".meta"); test::write_file(base + ".meta", t.substr(0, t.size() / 2)); }},
        {"meta without meta", [&] { auto m = nlohmann::json::parse(test::read_file(base + ".meta")); m.erase("meta"); test::write_file(base + ".meta", m.dump()); }},
        {"meta key not text", [&] { auto m = nlohmann::json::parse(test::read_file(base + ".meta")); m["meta"][0]["key"] = 5; test::write_file(base + ".meta", m.dump()); }},
        {"lut_count zero", [&] { auto m = nlohmann::json::parse(test::read_file(base + ".meta")); m["lut_count"] = 0; test::write_file(base + ".meta", m.dump()); }},
        {"lut_count four", [&] { auto m = nlohmann::json::parse(test::read_file(base + ".meta")); m["lut_count"] = 4; test::write_file(base + ".meta", m.dump()); }},
        {"lut_count negative", [&] { auto m = nlohmann::json::parse(test::read_file(base + ".meta")); m["lut_count"] = -1; test::write_file(base + ".meta", m.dump()); }},
        {"lut file missing", [&] { fs::remove(base + ".clut1"); }},
        {"lut file empty", [&] { test::write_file(base + ".clut2", ""); }},
        {"lut file truncated by a block", [&] { auto t = test::read_file(base + ".clut0"); test::write_file(base + ".clut0", t.substr(0, t.size() - 8)); }},
        {"lut file with a flipped byte", [&] { auto t = test::read_file(base + ".clut1"); t[t.size() / 2] ^= 0x40; test::write_file(base + ".clut1", t); }},
        {"lut file of another profile", [&] { fs::copy_file(base + ".clut0", base + ".clut1", fs::copy_options::overwrite_existing); }},
        {"source rewritten", [&] { test::write_mlut_file(path, film_attributes, {inverted}, profile_key()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is rewritten every time because the "source rewritten" case leaves a one-LUT
        // profile behind.
        test::write_mlut_file(path, film_attributes, {identity, inverted, identity}, profile_key());
        const auto first = read_mlut_file(path, profile_key(), cache, false);
        ASSERT_TRUE(first);
        c.damage();
        const std::string source = test::read_file(path);
        const auto again = read_mlut_file(path, profile_key(), cache, false);
        ASSERT_TRUE(again) << again.error().text;
        // Only the case that changes the source expects its single inverted LUT. Every other case
        // expects the original three LUTs.
        const auto expected = std::string(c.name) == "source rewritten"
                                  ? std::vector<std::vector<std::uint8_t>>{inverted}
                                  : std::vector<std::vector<std::uint8_t>>{identity, inverted, identity};
        EXPECT_EQ(again->luts, expected);
        EXPECT_EQ(test::read_file(path), source); // the profile file is never touched
        // The rebuilt cache is whole again and serves the next read.
        const auto meta = nlohmann::json::parse(test::read_file(base + ".meta"));
        EXPECT_EQ(meta["lut_count"], expected.size());
        const auto cached = read_mlut_file(path, profile_key(), cache, false);
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->luts, expected);
    }
}

// Numbers in a ".meta" file that its integer fields cannot hold exactly are damage: the cache is
// ignored, never converted, and the profile is read from its source, which rewrites the cache.
TEST_F(ProfileFiles, CacheNumbersThatAreNotExactIntegersAreIgnored) {
    using json = nlohmann::json;
    // at returns a reference into the meta JSON, so one accessor both plants the placeholder and
    // later checks the rewritten field.
    struct number_field {
        const char* name;
        bool film;
        json& (*at)(json& meta);
    };
    // Camera entries are damaged at lut_hashes[0], their only LUT. Film entries are also damaged
    // at lut_count and at lut_hashes[2], the last of three.
    const number_field fields[] = {
        {"camera source size", false, [](json& m) -> json& { return m["source"]["size"]; }},
        {"camera source mtime_ns", false, [](json& m) -> json& { return m["source"]["mtime_ns"]; }},
        {"camera lut_hashes[0]", false, [](json& m) -> json& { return m["lut_hashes"][0]; }},
        {"film source size", true, [](json& m) -> json& { return m["source"]["size"]; }},
        {"film source mtime_ns", true, [](json& m) -> json& { return m["source"]["mtime_ns"]; }},
        {"film lut_count", true, [](json& m) -> json& { return m["lut_count"]; }},
        {"film lut_hashes[2]", true, [](json& m) -> json& { return m["lut_hashes"][2]; }},
    };
    // nullptr: the cache as written, which shows that the marked caption comes from the cache.
    const char* const numbers[] = {nullptr, "1e99", "-1", "1.5", "18446744073709551616"};
    const std::string camera = clut(), film = mlut();
    // Returns the LUTs as a list, with the camera's single LUT wrapped, or an empty list when the
    // read fails. caption is set only on success.
    const auto read = [&](bool is_film, std::string& caption) {
        const std::string prefix(is_film ? mlut_attribute_prefix : clut_attribute_prefix);
        if (is_film) {
            const auto file = read_mlut_file(film, profile_key(), cache, false);
            if (!file) return std::vector<std::vector<std::uint8_t>>{};
            caption = file->attributes.at(prefix + "nscaption").to_string();
            return file->luts;
        }
        const auto file = read_clut_file(camera, profile_key(), cache, false);
        if (!file) return std::vector<std::vector<std::uint8_t>>{};
        caption = file->attributes.at(prefix + "nscaption").to_string();
        return std::vector<std::vector<std::uint8_t>>{file->lut};
    };
    // The damage values are "1e99", too large; "-1", negative; "1.5", fractional; and
    // 18446744073709551616, which is 2^64, one above the largest unsigned 64-bit value.
    for (const auto& field : fields)
        for (const char* number : numbers) {
            SCOPED_TRACE(std::string(field.name) + " = " + (number ? number : "as written"));
            // profile_cache_base gives the same base that other tests build by hand from the
            // prefix and string_hash.
            const std::string base = profile_cache_base(cache, field.film ? film : camera, field.film);
            std::string caption;
            // This read either builds the cache or reuses the one rewritten by the previous
            // iteration. Either way the cache is valid before the damage.
            const auto source_luts = read(field.film, caption); // makes sure the cache is there
            ASSERT_FALSE(source_luts.empty());
            const std::string source_caption = field.film ? "Kodak 2383" : "ARRI LogC3";

            auto meta = json::parse(test::read_file(base + ".meta"));
            for (auto& entry : meta["meta"])
                if (entry["key"].get<std::string>().ends_with("nscaption")) entry["value"] = "from cache";
            // A string placeholder is planted through the accessor and then swapped in the dumped
            // text for the raw number. That keeps the number's exact spelling, which the JSON
            // writer would otherwise reformat.
            if (number) field.at(meta) = "@number@";
            std::string text = meta.dump();
            // The quoted placeholder "\"@number@\"" is 10 characters: 8 letters and signs plus two
            // quotes.
            if (number) text.replace(text.find("\"@number@\""), 10, number);
            test::write_file(base + ".meta", text);

            EXPECT_EQ(read(field.film, caption), source_luts);
            // A damaged number must send the read to the source, which restores the source
            // caption. The unchanged cache must still give the mark.
            EXPECT_EQ(caption, number ? source_caption : "from cache");
            if (number) {
                auto rewritten = json::parse(test::read_file(base + ".meta"));
                // The rebuilt cache stores the field as an unsigned integer again.
                EXPECT_TRUE(field.at(rewritten).is_number_unsigned()) << rewritten.dump();
            }
        }
}

// A source file stamped outside the nanosecond range of 64 bits is read every time, not cached.
TEST_F(ProfileFiles, SourceTimeBeyondNanosecondsIsReadWithoutCache) {
    const auto path = clut();
    // UTIME_OMIT leaves the access time alone. The modification time of 10^10 seconds is 10^19
    // nanoseconds, above the signed 64-bit maximum of about 9.22e18.
    const timespec times[2] = {{0, UTIME_OMIT}, {10'000'000'000, 0}}; // the year 2286
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The test fails here, instead of passing for the wrong reason, if the file system cannot
    // store that time.
    ASSERT_EQ(info.st_mtim.tv_sec, 10'000'000'000) << "the file system keeps no such time";
    // Both reads must parse the source. The empty cache afterwards shows the second read found
    // nothing to reuse.
    for (int i = 0; i < 2; ++i) {
        const auto file = read_clut_file(path, profile_key(), cache, false);
        ASSERT_TRUE(file) << file.error().text;
        EXPECT_EQ(file->lut, identity);
    }
    EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(ProfileFiles, BadInputGivesErrorsAndLogs) {
    const auto identity_payload = test::encipher_payloads({identity}, profile_key()).front();
    auto other_key = profile_key();
    // Flipping the top bit of the first key byte gives a different key of the same length.
    other_key[0] ^= 0x80;
    struct bad_case { const char* name; std::string content; int code; const char* message; };
    // valid is a well-formed packet. The "truncated packet" case keeps only its first half.
    const std::string valid = test::profile_packet(true, film_attributes, {{1, identity_payload}});
    const bad_case cases[] = {
        {"not XMP", "this is not an XMP packet", 604, "could not be parsed"},
        {"truncated packet", valid.substr(0, valid.size() / 2), 604, "could not be parsed"},
        {"empty file", "", 604, "could not be parsed"},
        {"no payload", test::profile_packet(true, film_attributes, {}), 604, "could not be parsed"},
        {"wrong key", test::profile_packet(true, film_attributes, {{1, test::encipher_payloads({identity}, other_key).front()}}), 604, "could not be parsed"},
        {"payload cut inside a block", test::profile_packet(true, film_attributes, {{1, identity_payload.substr(0, identity_payload.size() - 5)}}), 604, "could not be parsed"},
        {"payload garbage", test::profile_packet(true, film_attributes, {{1, "!!!*** not base64 ***"}}), 604, "could not be parsed"},
        {"only a payload beyond three", test::profile_packet(true, film_attributes, {{4, identity_payload}}), 604, "could not be parsed"},
    };
    // Every case must fail with code 604 and a message that starts with the path. One case holds
    // only payload 4, so a film profile with no payload from 1 to 3 counts as unparsable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "bad.mlut";
        test::write_file(path, c.content);
        // LogWatch collects only log text written after it is constructed, so earlier tests'
        // output cannot satisfy the checks.
        const test::LogWatch log;
        const auto file = read_mlut_file(path, profile_key(), cache, false);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().value(), c.code);
        EXPECT_NE(file.error().text.find(c.message), std::string::npos) << file.error().text;
        // rfind with position 0 returns 0 only when the text starts with the prefix.
        EXPECT_EQ(file.error().text.rfind("Korvell error: mlut xmp file " + path, 0), 0u) << file.error().text;
        EXPECT_NE(log.new_text().find("ERROR"), std::string::npos);
        if (std::string(c.name) == "not XMP") {
            // The toolkit's own complaint reaches the debug log, not stderr.
            EXPECT_NE(log.new_text().find("Exiv2: "), std::string::npos) << log.new_text();
        }
        EXPECT_TRUE(fs::is_empty(cache)); // nothing cached for a file that failed
    }

    const auto missing = read_clut_file(dir / "missing.clut", profile_key(), cache, false);
    ASSERT_FALSE(missing);
    // A missing file gives 602, the open failure, which differs from the 604 parse failure.
    EXPECT_EQ(missing.error().value(), 602);
    EXPECT_EQ(missing.error().text, "Korvell error: clut xmp file " + (dir / "missing.clut") + " could not be opened or found");

    const auto camera_without_payload = dir / "empty.clut";
    test::write_file(camera_without_payload, test::profile_packet(false, {{"nsid", "x"}}, {}));
    // A camera profile with no payload fails even when no cache folder is given.
    const auto camera = read_clut_file(camera_without_payload, profile_key(), "", false);
    ASSERT_FALSE(camera);
    EXPECT_EQ(camera.error().value(), 604);
    EXPECT_EQ(camera.error().text, "Korvell error: clut xmp file " + camera_without_payload + " could not be parsed");
}

TEST_F(ProfileFiles, OversizedFileIsRefused) {
    const auto path = dir / "huge.clut";
    {
        std::ofstream file(path, std::ios::binary);
        // Seeking to max_profile_file_size and writing one byte makes the file one byte over the
        // limit. The gap before it is never written.
        file.seekp(static_cast<std::streamoff>(max_profile_file_size));
        file.put('x');
    }
    const auto file = read_clut_file(path, profile_key(), "", false);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().value(), 604);
}

TEST_F(ProfileFiles, WithoutKeyOnlyAttributesAreRead) {
    const auto path = dir / "plain.mlut";
    test::write_mlut_file(path, {{"nscaption", "Plain"}}, {identity, inverted}, profile_key());
    // With the default arguments there is no key, so the payloads stay attributes and no LUT is
    // decoded.
    const auto file = read_mlut_file(path);
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_TRUE(file->luts.empty());
    EXPECT_EQ(file->attributes.count(lut_payload_key(1)), 1u);
    EXPECT_EQ(file->attributes.count(lut_payload_key(2)), 1u);
    // Missing expand attributes read as blending mode 0 and impact 1.0. With no nsid, get_id falls
    // back to the caption.
    EXPECT_EQ(file->get_expand_blending_mode(), 0);
    EXPECT_EQ(file->get_expand_impact(), 1.0f);
    EXPECT_EQ(file->get_id(), "Plain");

    // A cache folder without a key is not used: the cache is enciphered.
    ASSERT_TRUE(read_mlut_file(path, {}, cache, false));
    EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(ProfileFiles, ExpandAttributesWithoutElementReadAsZero) {
    // An array with no items has no element 0 for Exiv2 to convert.
    struct expand_case {
        const char* name;
        const char* markup;
    };
    static const expand_case cases[] = {
        {"empty Seq", "<rdf:Seq/>"},
        {"empty Bag", "<rdf:Bag/>"},
        {"empty Alt", "<rdf:Alt/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // MODE and IMPACT are placeholders that are swapped for empty array markup. ">MODE<" is 6
        // characters and ">IMPACT<" is 8.
        std::string packet = test::profile_packet(
            true, {{"nsid", "empty"}, {"nsexpandBlendingMode", "MODE"}, {"nsexpandImpact", "IMPACT"}}, {});
        packet.replace(packet.find(">MODE<"), 6, std::string(">") + c.markup + "<");
        packet.replace(packet.find(">IMPACT<"), 8, std::string(">") + c.markup + "<");
        const auto path = dir / "empty.mlut";
        test::write_file(path, packet);
        const auto file = read_mlut_file(path);
        ASSERT_TRUE(file) << file.error().text;
        // The attribute is present, so the impact of 0 comes from the empty array, not from the
        // 1.0 that a missing attribute gives.
        ASSERT_TRUE(file->get_attribute("nsexpandBlendingMode"));
        EXPECT_EQ(file->get_expand_blending_mode(), 0);
        EXPECT_EQ(file->get_expand_impact(), 0.0f);
    }
}

TEST_F(ProfileFiles, PayloadsBeyondThreeStayAttributes) {
    const auto path = dir / "five.mlut";
    // Four payloads are written, one more than a film profile decodes.
    const auto payloads = test::encipher_payloads({identity, inverted, identity, inverted}, profile_key());
    test::write_file(path, test::profile_packet(true, film_attributes,
                                                {{1, payloads[0]}, {2, payloads[1]}, {3, payloads[2]}, {4, payloads[3]}}));
    const auto file = read_mlut_file(path, profile_key());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->luts.size(), 3u);
    // Payload 4 is not decoded and stays among the attributes under its payload key.
    EXPECT_EQ(file->attributes.count(lut_payload_key(4)), 1u);
}

TEST_F(ProfileFiles, TwoPayloadsGiveTwoCacheFiles) {
    const auto path = dir / "two.mlut";
    test::write_mlut_file(path, film_attributes, {identity, inverted}, profile_key());
    ASSERT_TRUE(read_mlut_file(path, profile_key(), cache, false));
    const auto base = cache + "/mlut_" + std::to_string(string_hash(path));
    // Two payloads give lut_count 2 and exactly the files clut0 and clut1.
    EXPECT_EQ(nlohmann::json::parse(test::read_file(base + ".meta"))["lut_count"], 2);
    EXPECT_TRUE(fs::exists(base + ".clut0"));
    EXPECT_TRUE(fs::exists(base + ".clut1"));
    EXPECT_FALSE(fs::exists(base + ".clut2"));
}

TEST_F(ProfileFiles, GetIdFallsBackToCaptionThenStem) {
    struct id_case { const char* name; test::attribute_list attributes; std::string file; std::string expected; };
    // In "last dot only", only the text after the last dot is dropped. A name with no dot is kept
    // whole.
    const id_case cases[] = {
        {"nsid wins", {{"nsid", "the-id"}, {"nscaption", "Cap"}}, "a.mlut", "the-id"},
        {"caption", {{"nscaption", "Cap"}}, "a.mlut", "Cap"},
        {"last dot only", {}, "Name.v2.mlut", "Name.v2"},
        {"no extension", {}, "Bare", "Bare"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.file;
        test::write_mlut_file(path, c.attributes, {identity}, profile_key());
        const auto file = read_mlut_file(path, profile_key());
        ASSERT_TRUE(file);
        EXPECT_EQ(file->get_id(), c.expected);
    }
    // A default-built file with a backslash path still yields its stem, and it has no attributes
    // at all.
    MLutXmpFile bare;
    bare.path = "C:\\p\\Name.v2.mlut";
    EXPECT_EQ(bare.get_id(), "Name.v2");
    EXPECT_FALSE(bare.get_attribute("nsid"));
}

TEST_F(ProfileFiles, MissingCacheFolderReadsWithoutCache) {
    // A cache folder that does not exist is neither created nor used, and the read still succeeds
    // from the source.
    const auto file = read_clut_file(clut(), profile_key(), dir / "no-such-folder", false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->lut, identity);
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

TEST_F(ProfileFiles, TwoPathStringsGiveTwoCacheEntries) {
    const auto path = clut();
    // The doubled slash names the same file through a different string, so its hash, and its cache
    // entry, differ.
    const auto other_spelling = dir.str() + "//camera.clut";
    ASSERT_TRUE(read_clut_file(path, profile_key(), cache, false));
    ASSERT_TRUE(read_clut_file(other_spelling, profile_key(), cache, false));
    EXPECT_TRUE(fs::exists(profile_cache_base(cache, path, false) + ".meta"));
    EXPECT_TRUE(fs::exists(profile_cache_base(cache, other_spelling, false) + ".meta"));
    EXPECT_NE(profile_cache_base(cache, path, false), profile_cache_base(cache, other_spelling, false));
}

// Eight threads share four files of each kind. Odd threads read camera profiles and even threads
// read film profiles, and the index (t + round) % 4 makes threads collide on the same files. In
// round 1 ignore_cache is true, so some threads rebuild entries while others read them.
TEST_F(ProfileFiles, ParallelReadsOfBothKinds) {
    std::vector<std::string> cameras, films;
    for (int i = 0; i < 4; ++i) {
        cameras.push_back(clut("c" + std::to_string(i) + ".clut"));
        films.push_back(mlut("f" + std::to_string(i) + ".mlut"));
    }
    // Failures are counted in an atomic and checked after the joins, not asserted inside the
    // worker threads.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const auto index = static_cast<std::size_t>((t + round) % 4);
                if (t % 2) {
                    const auto file = read_clut_file(cameras[index], profile_key(), cache, round == 1);
                    if (!file || file->lut != identity) ++failures;
                } else {
                    const auto file = read_mlut_file(films[index], profile_key(), cache, round == 1);
                    if (!file || file->luts.size() != 3 || file->luts[1] != inverted) ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace korvell::platform
