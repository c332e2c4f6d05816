/*
 * Builds the profile fixtures other tests rely on: LUT images encoded as PNG, XMP packets that
 * carry attributes and enciphered Base64 payloads, and rows written straight into the film, print
 * and camera SQLite databases. write_profile_fixture_set ties these together. It writes valid and
 * deliberately broken .clut and .mlut files under a root, then registers the valid ones through
 * the storages and direct inserts, so the catalogue matches the files. LogWatch notes the debug
 * log's size when built, so a test can read back only what was logged afterwards.
 */
#include "tests/platform/support/ProfileFixtures.h"

#include "core/DebugLog.h"
#include "core/StringHash.h"
#include "platform/camera/ProfileStorage.h"
#include "platform/film/ProfileStorage.h"
#include "platform/print/ProfileStorage.h"
#include "platform/profiles/ProfileKey.h"
#include "platform/profiles/Base64.h"
#include "platform/profiles/Blowfish.h"
#include "platform/sqlite/Connection.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvell::test {

namespace {

// With level L, each tile is n = L² pixels square and the image is n·L pixels square. For level 2
// that is an 8×8 image of four 4×4 tiles. Red follows x within a tile, green follows y, and blue
// follows the tile index. level must be at least 2, since level 1 makes n−1 zero in scale.
bytes lut_png(int level, bool inverted) {
    const int n = level * level;
    const int side = n * level;
    cv::Mat picture(side, side, CV_8UC3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int slice = (y / n) * level + x / n;
            // This rounds v·255/(n−1) to nearest; for n = 4 the steps are (0·255+1)/3 = 0,
            // (255+1)/3 = 85, (510+1)/3 = 170 and (765+1)/3 = 255.
            auto scale = [&](int v) { return static_cast<std::uint8_t>((v * 255 + (n - 1) / 2) / (n - 1)); };
            std::uint8_t r = scale(x % n), g = scale(y % n), b = scale(slice);
            // The comma operator flips all three channels in one statement.
            if (inverted) r = 255 - r, g = 255 - g, b = 255 - b;
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(b, g, r); // OpenCV keeps BGR
        }
    }
    bytes png;
    if (!cv::imencode(".png", picture, png)) throw std::runtime_error("PNG encoding failed");
    return png;
}

// Only &, < and > are escaped; quotes pass through, which is enough here because the result is
// used only as element text.
std::string xml_escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

bytes identity_lut_png(int level) { return lut_png(level, false); }
bytes inverted_lut_png(int level) { return lut_png(level, true); }

// film only picks the mlut or clut prefix of the attributes element. Each attribute becomes an
// rdf:<name> element, and payload numbers start at 1 and set each item's place in the list.
std::string profile_packet(bool film, const attribute_list& attributes,
                           const std::vector<std::pair<int, std::string>>& payloads) {
    const std::string kind = film ? "mlut" : "clut";
    std::ostringstream packet;
    packet << R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>)" << "\n"
           << R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">)" << "\n"
           << R"( <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)" << "\n"
           << R"(  <rdf:Description rdf:about="" xmlns:Korvell="http://ns.korvell.com/profile/1.0/">)" << "\n"
           << "   <Korvell:" << kind << "Attributes.undo><rdf:Seq><rdf:li rdf:parseType=\"Resource\">\n";
    for (const auto& [name, value] : attributes) packet << "    <rdf:" << name << ">" << xml_escaped(value) << "</rdf:" << name << ">\n";
    packet << "   </rdf:li></rdf:Seq></Korvell:" << kind << "Attributes.undo>\n";
    // With no payloads the list element is left out entirely; the no_payload broken files depend
    // on this.
    if (!payloads.empty()) {
        // Items carry a qualifier, so the toolkit reports each as its own "clutList[N]" property.
        std::vector<std::string> items(static_cast<std::size_t>(std::max_element(payloads.begin(), payloads.end())->first));
        for (const auto& [n, text] : payloads) items[static_cast<std::size_t>(n - 1)] = text;
        packet << "   <Korvell:mlutClutList.undo><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><rdf:clutList><rdf:Seq>\n";
        for (const auto& text : items)
            packet << "    <rdf:li rdf:parseType=\"Resource\"><rdf:value>" << text
                   << "</rdf:value><Korvell:format>png</Korvell:format></rdf:li>\n";
        packet << "   </rdf:Seq></rdf:clutList></rdf:li></rdf:Seq></Korvell:mlutClutList.undo>\n";
    }
    packet << "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return packet.str();
}

// A single cipher built from key is reused for every LUT, and each enciphered buffer is
// Base64-encoded in input order.
std::vector<std::string> encipher_payloads(const std::vector<bytes>& luts, const bytes& key) {
    platform::Blowfish cipher(key);
    std::vector<std::string> payloads;
    for (const auto& lut : luts) {
        bytes enciphered;
        cipher.encrypt(lut, enciphered);
        payloads.push_back(platform::base64_encode(enciphered));
    }
    return payloads;
}

void write_clut_file(const std::string& path, const attribute_list& attributes, const bytes& lut, const bytes& key) {
    // A clut file carries exactly one payload, numbered 1.
    write_file(path, profile_packet(false, attributes, {{1, encipher_payloads({lut}, key).front()}}));
}

void write_mlut_file(const std::string& path, const attribute_list& attributes, const std::vector<bytes>& luts,
                     const bytes& key) {
    std::vector<std::pair<int, std::string>> payloads;
    int n = 0;
    for (auto& text : encipher_payloads(luts, key)) payloads.emplace_back(++n, std::move(text));
    write_file(path, profile_packet(true, attributes, payloads));
}

void write_file(const std::string& path, const std::string& content) {
    // Binary mode and trunc write the content byte for byte over any older file. The stream state
    // is checked only after writing, so both a failed open and a failed write throw.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Only the fields the fixture needs are filled; everything else keeps its default.
platform::ProfileInfo film_record(const std::string& id, std::int32_t revision, bool published,
                                  const std::string& local_path) {
    platform::ProfileInfo info;
    info.id = id;
    info.caption = "Caption of " + id;
    info.author = "author";
    info.maintainer = "maintainer";
    info.url = "https://example.invalid/" + id;
    info.file_size = 1234;
    info.datetime = 1700000000;
    info.revision = revision;
    info.is_published = published;
    info.local_path = local_path;
    return info;
}

// Each helper here opens its own connection and creates the database file if it is missing.
void execute_sql(const std::string& database, const std::string& sql) {
    auto connection = platform::sqlite::Connection::Open(database, platform::sqlite::Connection::Mode::read_write_create);
    connection.execute(sql);
}

void insert_camera_vendor(const std::string& database, const platform::CameraVendorInfo& vendor, bool published) {
    auto connection = platform::sqlite::Connection::Open(database, platform::sqlite::Connection::Mode::read_write_create);
    // The is_published column comes from the argument, not the record, and updated_at is fixed at
    // 0. data holds the MessagePack form of the whole json record.
    connection.prepare("INSERT INTO vendors (id, name, is_published, updated_at, data) VALUES (?, ?, ?, 0, ?)")
        .bind_all(vendor.id, vendor.name, published, nlohmann::json::to_msgpack(nlohmann::json(vendor)))
        .run();
}

void insert_camera_model(const std::string& database, const platform::CameraModelInfo& model, bool published) {
    auto connection = platform::sqlite::Connection::Open(database, platform::sqlite::Connection::Mode::read_write_create);
    connection
        .prepare("INSERT INTO models (id, name, vendor_id, is_published, updated_at, data) VALUES (?, ?, ?, ?, 0, ?)")
        .bind_all(model.id, model.name, model.vendor_id, published, nlohmann::json::to_msgpack(nlohmann::json(model)))
        .run();
}

void insert_camera_profile(const std::string& database, const camera_profile_row& row) {
    const auto& info = row.info;
    // The data object is built by hand with just these ten keys rather than by converting the
    // whole record.
    nlohmann::json object = {{"id", info.id},
                             {"caption", info.caption},
                             {"revision", info.revision},
                             {"local_path", info.local_path},
                             {"is_published", info.is_published},
                             {"is_video_enabled", info.is_video_enabled},
                             {"is_photo_enabled", info.is_photo_enabled},
                             {"vendor_id", info.vendor_id},
                             {"model_id", info.model_id},
                             {"format_id", info.format_id}};
    auto connection = platform::sqlite::Connection::Open(database, platform::sqlite::Connection::Mode::read_write_create);
    connection
        .prepare("INSERT INTO profiles (id, hash, caption, is_published, is_video_enabled, is_photo_enabled, "
                 "db_version, updated_at, vendor_id, model_id, format_id, revision, data) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)")
        .bind_all(info.id, row.hash == -1 ? static_cast<std::int64_t>(string_hash(info.id)) : row.hash, info.caption,
                  info.is_published, info.is_video_enabled, info.is_photo_enabled, row.db_version, info.vendor_id,
                  info.model_id, info.format_id, info.revision, nlohmann::json::to_msgpack(object))
        .run();
}

profile_fixture_set write_profile_fixture_set(const std::string& root) {
    namespace fs = std::filesystem;
    profile_fixture_set set;
    fs::create_directories(root + set.camera_cache);
    fs::create_directories(root + set.film_cache);
    const auto& key = platform::profile_key();
    const bytes identity = identity_lut_png(2), inverted = inverted_lut_png(2);
    // other_key differs from the real key only in its first byte, so wrong_key payloads are well
    // formed but enciphered under a different key.
    auto other_key = key;
    other_key[0] ^= 0xff;

    const auto camera = [&](const std::string& stem) { return "/LUTs/camera/" + stem + ".clut"; };
    const auto film = [&](const std::string& stem) { return "/LUTs/film/" + stem + ".mlut"; };
    set.valid_cameras = {camera("identity"), camera("inverted")};
    write_clut_file(root + set.valid_cameras[0], {{"nsid", "identity"}, {"nscaption", "Identity"}}, identity, key);
    write_clut_file(root + set.valid_cameras[1], {{"nsid", "inverted"}, {"nscaption", "Inverted"}}, inverted, key);
    // three carries three LUTs and the expand attributes; one carries a single inverted LUT.
    set.valid_films = {film("three"), film("one")};
    write_mlut_file(root + set.valid_films[0],
                    {{"nsid", "three"}, {"nscaption", "Three"}, {"nsexpandBlendingMode", "2"}, {"nsexpandImpact", "0.5"}},
                    {identity, inverted, identity}, key);
    write_mlut_file(root + set.valid_films[1], {{"nsid", "one"}, {"nscaption", "One"}}, {inverted}, key);

    // Five broken variants are written per kind: the first half of a valid file, a wrong key, no
    // payload list, plain text, and an empty file.
    for (const bool is_film : {false, true}) {
        const auto path = [&](const std::string& stem) { return is_film ? film(stem) : camera(stem); };
        auto& broken = is_film ? set.broken_films : set.broken_cameras;
        const std::string valid = read_file(root + (is_film ? set.valid_films[0] : set.valid_cameras[0]));
        broken = {path("truncated"), path("wrong_key"), path("no_payload"), path("not_xmp"), path("empty")};
        write_file(root + broken[0], valid.substr(0, valid.size() / 2));
        write_file(root + broken[1], profile_packet(is_film, {{"nsid", "wrong_key"}},
                                                    {{1, encipher_payloads({identity}, other_key).front()}}));
        write_file(root + broken[2], profile_packet(is_film, {{"nsid", "no_payload"}}, {}));
        write_file(root + broken[3], "not an XMP packet");
        write_file(root + broken[4], "");
    }

    {
        platform::film::ProfileStorage films(root, false);
        platform::print::ProfileStorage prints(root, false);
        for (const auto& local_path : set.valid_films) {
            // The id is the text between the last '/' and the last '.'. For
            // "/LUTs/film/three.mlut" that is substr(11, 16 − 10 − 1) = "three".
            const auto id = local_path.substr(local_path.rfind('/') + 1, local_path.rfind('.') - local_path.rfind('/') - 1);
            const auto record = film_record(id, 1, true, local_path);
            // A true result from either update_profile counts as a failure and stops the build.
            if (films.update_profile(record, false) || prints.update_profile(record, false))
                throw std::runtime_error("cannot fill the film and print databases");
        }
    }
    const std::string camera_database = root + "/" + platform::camera::ProfileStorage::file_name;
    platform::camera::ProfileStorage cameras(root, false); // creates the tables
    platform::CameraVendorInfo vendor;
    vendor.id = "arri";
    vendor.name = "ARRI";
    // These inserts go through separate connections while the cameras storage stays open.
    insert_camera_vendor(camera_database, vendor, true);
    platform::CameraModelInfo model;
    model.id = "alexa";
    model.name = "Alexa";
    model.vendor_id = "arri";
    insert_camera_model(camera_database, model, true);
    for (const auto& local_path : set.valid_cameras) {
        camera_profile_row row;
        row.info.id = local_path.substr(local_path.rfind('/') + 1, local_path.rfind('.') - local_path.rfind('/') - 1);
        row.info.caption = row.info.id;
        row.info.vendor_id = "arri";
        row.info.model_id = "alexa";
        // Setting format_id to the id gives the model two distinct formats, one per camera
        // profile.
        row.info.format_id = row.info.id;
        row.info.local_path = local_path;
        row.info.is_published = true;
        insert_camera_profile(camera_database, row);
    }
    return set;
}

// If the log cannot be sized, for example because it does not exist yet, start_ is 0 and
// everything logged later counts as new.
LogWatch::LogWatch() {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(debug_log_path(), ignored);
    start_ = ignored ? 0 : static_cast<std::size_t>(size);
}

std::string LogWatch::new_text() const {
    const auto text = read_file(debug_log_path());
    // If the log is now shorter than it was at construction, the result is empty rather than an
    // out-of-range substr.
    return text.size() > start_ ? text.substr(start_) : std::string();
}

} // namespace korvell::test
