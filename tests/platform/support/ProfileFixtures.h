#pragma once

#include "platform/profiles/CameraModelInfo.h"
#include "platform/profiles/CameraProfileInfo.h"
#include "platform/profiles/CameraVendorInfo.h"
#include "platform/profiles/ProfileInfo.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Writes valid and deliberately broken profile files and profile databases for the tests and
/// benchmarks of the profile data.
namespace korvell::test {

using bytes = std::vector<std::uint8_t>;
using attribute_list = std::vector<std::pair<std::string, std::string>>;

/// A square-layout LUT picture as PNG: level L gives a cube of L*L entries per axis on an
/// L^3 x L^3 picture (L = 8: 64 entries, 512 x 512).
bytes identity_lut_png(int level = 4);
/// The same layout with every channel inverted: a LUT that is plainly not the identity.
bytes inverted_lut_png(int level = 4);

/// An XMP packet of a camera (film = false) or film profile: `attributes` by name below the
/// kind's attribute prefix, `payloads` as (N, text) items of the LUT list.
std::string profile_packet(bool film, const attribute_list& attributes,
                           const std::vector<std::pair<int, std::string>>& payloads);

/// Base64 payloads of `luts` enciphered one after the other with one cipher, as a profile
/// file chains them.
std::vector<std::string> encipher_payloads(const std::vector<bytes>& luts, const bytes& key);

/// A camera-profile file with one LUT payload enciphered with `key`.
void write_clut_file(const std::string& path, const attribute_list& attributes, const bytes& lut, const bytes& key);
/// A film-profile file with payloads N = 1, 2, ... enciphered with `key`.
void write_mlut_file(const std::string& path, const attribute_list& attributes, const std::vector<bytes>& luts,
                     const bytes& key);

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

/// A film record with every required key set.
platform::ProfileInfo film_record(const std::string& id, std::int32_t revision, bool published = true,
                                  const std::string& local_path = {});

/// Camera catalogue rows, written the way the profile fetcher writes them (the storage itself
/// only reads camera rows). The database must already have its tables.
struct camera_profile_row {
    platform::CameraProfileInfo info;
    std::int32_t db_version = 1101;
    std::int64_t hash = -1; ///< -1: FNV-1a of the id
};
void insert_camera_vendor(const std::string& database, const platform::CameraVendorInfo& vendor, bool published);
void insert_camera_model(const std::string& database, const platform::CameraModelInfo& model, bool published);
void insert_camera_profile(const std::string& database, const camera_profile_row& row);

/// Runs SQL on a database file (fixture set-up only).
void execute_sql(const std::string& database, const std::string& sql);

/// A user container filled with profile files and databases; paths are below the root, in the
/// form the records' local_path takes ("/LUTs/film/three.mlut").
struct profile_fixture_set {
    std::vector<std::string> valid_cameras; ///< identity LUT first, then the inverted one
    std::vector<std::string> valid_films;   ///< three LUTs (identity, inverted, identity), then one
    std::vector<std::string> broken_cameras;
    std::vector<std::string> broken_films;
    std::string camera_cache = "/LUTs/camera/cache";
    std::string film_cache = "/LUTs/film/cache";
};

/// Writes the LUT folders with valid and broken ".clut" and ".mlut" files (LUT level 2) and the
/// film, print and camera databases: one published, actual record per valid file (film records
/// by the writable storage; print holds the film records too; camera rows under vendor "arri",
/// model "alexa", with the file stems as ids).
profile_fixture_set write_profile_fixture_set(const std::string& root);

/// New lines of the debug log since construction.
class LogWatch {
public:
    LogWatch();
    std::string new_text() const;

private:
    std::size_t start_;
};

} // namespace korvell::test
