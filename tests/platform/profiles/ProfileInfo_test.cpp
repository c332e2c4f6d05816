/*
 * Tests how ProfileInfo and the camera vendor, model and profile records convert to and from
 * nlohmann::json. The film cases start from a minimal object and vary one key at a time. This pins
 * which values read, which throw type_error and which throw out_of_range, including numbers the
 * target field cannot hold. Writing is checked for key count, number kinds and a round trip
 * through both json and MessagePack, along with the packed byte layout and the strict parse that
 * rejects extra bytes.
 */
#include "platform/profiles/CameraModelInfo.h"
#include "platform/profiles/CameraProfileInfo.h"
#include "platform/profiles/CameraVendorInfo.h"
#include "platform/profiles/ProfileInfo.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvell::platform {
namespace {

using nlohmann::json;

// Removing id, url, file_size or datetime from this object makes the reader throw out_of_range, as
// the cases below show; the absence of the other keys is not tested.
json minimal_film_object() {
    return {{"id", "kodak-2383"}, {"author", "a"}, {"caption", "Kodak 2383"}, {"maintainer", "m"},
            {"revision", 3},      {"url", "u"},    {"file_size", 100},         {"datetime", 1700000000}};
}

TEST(ProfileInfo, MinimalObjectKeepsDefaults) {
    const ProfileInfo info(minimal_film_object());
    EXPECT_EQ(info.id, "kodak-2383");
    EXPECT_EQ(info.revision, 3);
    EXPECT_EQ(info.file_size, 100u);
    EXPECT_EQ(info.datetime, 1700000000);
    EXPECT_TRUE(info.local_path.empty());
    EXPECT_EQ(info.updated_at, 0);
    EXPECT_EQ(info.download_count, 0u);
    EXPECT_EQ(info.exports, (ProfileExports{0, 0}));
    EXPECT_EQ(info.ISO_index, 0u);
    // Unlike the other numeric fields, which default to zero, expand_mode defaults to -1 when the
    // key is absent.
    EXPECT_EQ(info.expand_mode, -1);
    EXPECT_EQ(info.expand_impact, 0.0f);
    EXPECT_EQ(static_cast<int>(info.color_type), 0);
    EXPECT_EQ(static_cast<int>(info.film_type), 0);
    EXPECT_FALSE(info.is_published);
    EXPECT_TRUE(info.is_photo_enabled);
    EXPECT_TRUE(info.is_video_enabled);
}

TEST(ProfileInfo, ReadingFollowsTheValueKinds) {
    // When remove is set the key is erased and value is unused; a null error means construction
    // must succeed, otherwise it names the json exception expected.
    struct kind_case { const char* name; const char* key; json value; bool remove; const char* error; };
    // The passing edge cases mark the limits: -0.5 truncates to 0, which an unsigned file_size
    // holds, while -1.5 truncates to -1, which it cannot. -2147483648.0 is exactly the smallest
    // 32-bit int, while -3e9 lies below it. NaN is refused for the integer revision but accepted
    // for the float expand_impact.
    const kind_case cases[] = {
        {"missing datetime", "datetime", nullptr, true, "out_of_range"},
        {"missing url", "url", nullptr, true, "out_of_range"},
        {"missing file_size", "file_size", nullptr, true, "out_of_range"},
        {"missing id", "id", nullptr, true, "out_of_range"},
        {"revision true reads 1", "revision", true, false, nullptr},
        {"revision float truncates", "revision", 4.9, false, nullptr},
        {"is_published 1", "is_published", 1, false, "type_error"},
        {"file_size true", "file_size", true, false, "type_error"},
        {"datetime true", "datetime", true, false, "type_error"},
        {"color_type true", "color_type", true, false, "type_error"},
        {"caption number", "caption", 5, false, "type_error"},
        {"exports without files", "exports", json{{"count", 1}}, false, "out_of_range"},
        {"expand_impact true", "expand_impact", true, false, nullptr},
        {"unknown key ignored", "whatever", json::array(), false, nullptr},
        // Numbers the field cannot hold would convert with undefined behaviour.
        {"revision 1e300", "revision", 1e300, false, "out_of_range"},
        {"revision -3e9", "revision", -3e9, false, "out_of_range"},
        {"revision NaN", "revision", std::numeric_limits<double>::quiet_NaN(), false, "out_of_range"},
        {"file_size -1.5", "file_size", -1.5, false, "out_of_range"},
        {"file_size 2^64", "file_size", 18446744073709551616.0, false, "out_of_range"},
        {"datetime infinite", "datetime", std::numeric_limits<double>::infinity(), false, "out_of_range"},
        {"download_count 5e9", "download_count", 5e9, false, "out_of_range"},
        {"ISO_index -1", "ISO_index", -1.0, false, "out_of_range"},
        {"expand_mode 3e9", "expand_mode", 3e9, false, "out_of_range"},
        {"color_type 1e10", "color_type", 1e10, false, "out_of_range"},
        {"film_type -1e10", "film_type", -1e10, false, "out_of_range"},
        {"expand_impact 1e300", "expand_impact", 1e300, false, "out_of_range"},
        {"exports count 1e12", "exports", json{{"count", 1e12}, {"files", 1}}, false, "out_of_range"},
        {"file_size -0.5 truncates to 0", "file_size", -0.5, false, nullptr},
        {"revision -2147483648.0", "revision", -2147483648.0, false, nullptr},
        {"expand_impact NaN", "expand_impact", std::numeric_limits<double>::quiet_NaN(), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = minimal_film_object();
        // Each case works on a fresh copy, so only its own key differs from the minimal object.
        if (c.remove) object.erase(c.key);
        else object[c.key] = c.value;
        if (!c.error) {
            EXPECT_NO_THROW(ProfileInfo{object});
        } else if (std::string(c.error) == "out_of_range") {
            EXPECT_THROW(ProfileInfo{object}, json::out_of_range);
        } else {
            EXPECT_THROW(ProfileInfo{object}, json::type_error);
        }
    }
    // The cases above only prove that these values do not throw; these lines fix the values they
    // read: true gives 1, 4.9 truncates to 4, and true as expand_impact gives 1.0f.
    auto object = minimal_film_object();
    object["revision"] = true;
    EXPECT_EQ(ProfileInfo(object).revision, 1);
    object["revision"] = 4.9;
    EXPECT_EQ(ProfileInfo(object).revision, 4);
    object["expand_impact"] = true;
    EXPECT_EQ(ProfileInfo(object).expand_impact, 1.0f);
}

// Moves every optional field off its default, including negative updated_at and film_type, so a
// round trip cannot pass on defaults alone.
ProfileInfo full_record() {
    ProfileInfo info(minimal_film_object());
    info.updated_at = -5;
    info.local_path = "/LUTs/film/a.mlut";
    info.description = "d";
    info.tags = "t1,t2";
    info.is_published = true;
    info.is_photo_enabled = false;
    info.download_count = 7;
    info.ISO_index = 200;
    info.expand_mode = 2;
    info.expand_impact = 0.1f;
    info.color_type = ProfileColorType{3};
    info.film_type = ProfileFilmType{-2};
    info.exports = {4, 5};
    return info;
}

TEST(ProfileInfo, WritesEveryKeyAndRoundTrips) {
    const auto info = full_record();
    const json object = info;
    // The writer emits a key for every field even when it holds its default; the layout test
    // below, built from the minimal object, also sees 22 entries.
    EXPECT_EQ(object.size(), 22u);
    EXPECT_TRUE(object["file_size"].is_number_unsigned());
    EXPECT_TRUE(object["download_count"].is_number_unsigned());
    EXPECT_TRUE(object["revision"].is_number_integer());
    EXPECT_TRUE(object["film_type"].is_number_integer());
    EXPECT_EQ(object["film_type"].get<int>(), -2);
    EXPECT_TRUE(object["expand_impact"].is_number_float());
    // 0.1f widened to double is 0.10000000149011612, so the float's exact value is written, not
    // the decimal 0.1.
    EXPECT_EQ(object["expand_impact"].get<double>(), 0.10000000149011612);
    EXPECT_EQ(object["exports"], (json{{"count", 4u}, {"files", 5u}}));
    EXPECT_EQ(ProfileInfo(object), info);

    const auto packed = json::to_msgpack(object);
    // The two true arguments ask for strict parsing, which rejects trailing bytes, and for
    // exceptions on error.
    EXPECT_EQ(json::from_msgpack(packed, true, true), object);
    EXPECT_EQ(ProfileInfo(json::from_msgpack(packed)), info);
}

TEST(ProfileInfo, MessagePackLayout) {
    ProfileInfo info(minimal_film_object());
    info.expand_impact = 0.1f;
    const auto packed = json::to_msgpack(json(info));
    // expand_impact as float 32: the key "expand_impact" (fixstr) then 0xca and four bytes.
    const std::string key = "\xad" "expand_impact";
    const std::string text(packed.begin(), packed.end());
    const auto at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(static_cast<std::uint8_t>(text[at + key.size()]), 0xca);
    // The map lists keys in ascending byte order: "ISO_index" (upper case) comes first.
    EXPECT_EQ(static_cast<std::uint8_t>(packed[0]), 0xde); // map 16: 22 entries
    EXPECT_EQ(text.substr(4, 9), "ISO_index");
}

TEST(ProfileInfo, TrailingBytesAreAParseError) {
    auto packed = json::to_msgpack(json(full_record()));
    packed.push_back(0x01);
    // One byte after a complete map is rejected by the strict parse.
    EXPECT_THROW(json::from_msgpack(packed, true, true), json::parse_error);
    // A map 16 header with only one of its two count bytes ends early and fails to parse.
    EXPECT_THROW(json::from_msgpack(std::vector<std::uint8_t>{0xde, 0x00}, true, true), json::parse_error);
}

// Unlike ProfileInfo, the camera records need no key at all: an empty object yields
// default-constructed values.
TEST(CameraRecords, EmptyObjectGivesDefaults) {
    const json empty = json::object();
    EXPECT_EQ(CameraVendorInfo(empty), CameraVendorInfo{});
    EXPECT_EQ(CameraModelInfo(empty), CameraModelInfo{});
    const CameraProfileInfo profile(empty);
    EXPECT_EQ(profile, CameraProfileInfo{});
    EXPECT_FALSE(profile.is_published);
    EXPECT_TRUE(profile.is_photo_enabled);
    EXPECT_TRUE(profile.is_video_enabled);
}

TEST(CameraRecords, ReadAndWrite) {
    // download_count holds a string here and still raises no error, so the camera profile reader
    // does not look at that key.
    const CameraProfileInfo profile(json{{"id", "arri-lc"}, {"vendor_id", "arri"}, {"model_id", "alexa"},
                                         {"format_id", "logc3"}, {"revision", 2}, {"is_video_enabled", false},
                                         {"download_count", "ignored"}});
    EXPECT_EQ(profile.id, "arri-lc");
    EXPECT_EQ(profile.format_id, "logc3");
    EXPECT_EQ(profile.revision, 2);
    EXPECT_FALSE(profile.is_video_enabled);
    // Keys the reader does read are still checked for type and range, as for ProfileInfo.
    EXPECT_THROW(CameraProfileInfo(json{{"vendor_id", 3}}), json::type_error);
    EXPECT_THROW(CameraProfileInfo(json{{"revision", 1e300}}), json::out_of_range);
    EXPECT_THROW(CameraProfileInfo(json{{"file_size", -2.0}}), json::out_of_range);
    EXPECT_THROW(CameraProfileInfo(json{{"updated_at", std::numeric_limits<double>::quiet_NaN()}}),
                 json::out_of_range);

    CameraModelInfo model;
    model.id = "alexa";
    // An empty formats list is written as an empty array, not left out.
    EXPECT_EQ(json(model)["formats"], json::array());
    model.formats = {"b", "a"};
    const json written = model;
    // The model writes six keys, and the formats keep their given order rather than being sorted.
    EXPECT_EQ(written.size(), 6u);
    EXPECT_EQ(written["formats"], (json{"b", "a"}));
    EXPECT_EQ(CameraModelInfo(written), model);

    CameraVendorInfo vendor;
    vendor.id = "arri";
    vendor.name = "ARRI";
    EXPECT_EQ(json(vendor).size(), 4u);
    EXPECT_EQ(CameraVendorInfo(json(vendor)), vendor);
}

} // namespace
} // namespace korvell::platform
