/*
 * Implements the process-wide camera and film profile caches. Each *_cache_get rejects an empty
 * path or a missing file, builds a ProfileRequest from the path, colour space, option, queue and
 * the queue's texture storage, and asks the cache to find the object or make it by reading the
 * profile file and building its LUTs under the cache's lock. ProfileRequestHash mixes every field
 * that request equality compares, so equal requests always hash equal. clear_profile_caches
 * empties both caches.
 */
#include "platform/profiles/ProfileCache.h"

#include "core/DebugLog.h"
#include "core/FileHelpers.h"
#include "core/StringHash.h"
#include "platform/profiles/ProfileFileReader.h"

#include <bit>

namespace korvell::platform {
namespace {

// Mixes value into seed with shifted copies of the seed, so the same fields combined in another
// order give a different hash.
std::size_t combine(std::size_t seed, std::size_t value) noexcept {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

ProfileRequest make_request(const void* command_queue, const std::string& path, const SpaceDescriptor& space,
                            std::int32_t option) {
    // The storage is taken from the queue, so queues whose textures are stored differently never
    // share a profile object for the same file.
    return {path, static_cast<std::int32_t>(space.type), space.id, option, command_queue,
            texture_storage(command_queue)};
}

/// Writes the not-found line and returns false when the file is gone. Checked before the map, so
/// a deleted file is noticed even while its profile is cached.
bool profile_file_exists(const std::string& path, const char* kind) {
    // check_file_access gives zero when the path is accessible, so a zero result means the file
    // exists.
    if (!check_file_access(path, 0)) return true;
    debug_log_error(true, " **********  %s Profile Cache error: file %s not found", kind, path.c_str());
    return false;
}

constexpr int lut_3d = static_cast<int>(CLut::Type::lut_3d);

} // namespace

// Hashes all six fields that operator== compares, path first; leaving one out would still be
// correct but would crowd buckets.
std::size_t ProfileRequestHash::operator()(const ProfileRequest& request) const noexcept {
    std::size_t seed = string_hash(request.path);
    seed = combine(seed, string_hash(request.space_id));
    seed = combine(seed, static_cast<std::uint32_t>(request.space_type));
    seed = combine(seed, static_cast<std::uint32_t>(request.option));
    seed = combine(seed, static_cast<std::uint32_t>(request.storage));
    // The queue is hashed by its address, matching the pointer comparison in operator==.
    return combine(seed, std::bit_cast<std::uintptr_t>(request.command_queue));
}

CameraProfileCache& camera_profile_cache_instance() {
    // A function-local static, constructed once on first call even when several threads call at
    // the same time.
    static CameraProfileCache cache;
    return cache;
}

FilmProfileCache& film_profile_cache_instance() {
    static FilmProfileCache cache;
    return cache;
}

std::shared_ptr<CameraProfile> camera_profile_cache_get(CameraProfileCache& cache, const void* command_queue,
                                                        const std::string& path, const std::string& cache_dir,
                                                        const std::vector<std::uint8_t>& key,
                                                        const SpaceDescriptor& space, std::int32_t option) {
    // An empty path returns nothing without a log line.
    if (path.empty()) return {};
    if (!profile_file_exists(path, "Camera")) return {};
    return cache.find_or_make(make_request(command_queue, path, space, option), [&]() -> std::shared_ptr<CameraProfile> {
        // Passing false lets read_clut_file use the on-disk cache in cache_dir when it is valid.
        auto file = read_clut_file(path, key, cache_dir, false);
        if (!file) {
            debug_log_error(true, " **********  Camera Profile Cache error: %s", file.error().message().c_str());
            return {};
        }
        auto profile = std::make_shared<CameraProfile>(command_queue, space, option, false);
        // A picture that does not decode is not stored, so a repaired file is picked up next time.
        if (const Error error = profile->load_lut(*file)) {
            debug_log_error(true, " **********  Camera Profile Cache error: %s", error.message().c_str());
            return {};
        }
        return profile;
    });
}

std::shared_ptr<FilmProfile> film_profile_cache_get(FilmProfileCache& cache, const void* command_queue,
                                                    const std::string& path, const std::string& cache_dir,
                                                    const std::vector<std::uint8_t>& key,
                                                    const SpaceDescriptor& space, std::int32_t option) {
    if (path.empty()) return {};
    if (!profile_file_exists(path, "Film")) return {};
    return cache.find_or_make(make_request(command_queue, path, space, option), [&]() -> std::shared_ptr<FilmProfile> {
        auto file = read_mlut_file(path, key, cache_dir, false);
        if (!file) {
            debug_log_error(true, " **********  Film Profile Cache error: %s", file.error().message().c_str());
            return {};
        }
        debug_log_info(" **********  Film Profile Cache load: %s: %s from cache dir: %s", file->get_id().c_str(),
                       path.c_str(), cache_dir.c_str());
        // Film profiles are always built with 3D LUTs here, whatever the file holds.
        auto profile = std::make_shared<FilmProfile>(command_queue, lut_3d, space, option, false);
        if (const Error error = profile->load_luts(*file)) {
            debug_log_error(true, " **********  Film Profile Cache error: %s", error.message().c_str());
            return {};
        }
        return profile;
    });
}

void clear_profile_caches() {
    // Each cache is emptied under its own lock, so between the two calls a request can still find
    // a film profile cached.
    profile_cache_clear(camera_profile_cache_instance());
    profile_cache_clear(film_profile_cache_instance());
}

} // namespace korvell::platform
