#pragma once

#include "core/states/SpaceDescriptor.h"
#include "gpu/textures/TextureStorage.h"
#include "platform/profiles/CameraProfile.h"
#include "platform/profiles/FilmProfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvell::platform {

/// Everything a profile object is made for. Requests compare whole, so two requests share an
/// object only when they ask for the same thing.
struct ProfileRequest {
    std::string path;
    std::int32_t space_type = 0;
    std::string space_id;
    std::int32_t option = 0;
    /// The queue the object was made on. A cached object keeps its own reference to that queue
    /// (Command does), so while the entry exists no other queue can be given this address.
    const void* command_queue = nullptr;
    /// How the object's LUT textures are stored: kernels read only their own storage.
    TextureStorage storage = TextureStorage::image;

    bool operator==(const ProfileRequest&) const = default;
};

struct ProfileRequestHash {
    std::size_t operator()(const ProfileRequest& request) const noexcept;
};

/// Profile objects of one kind (CameraProfile or FilmProfile) by request. One lock, held for a
/// whole request, file reading and LUT building included, so a profile is made once however
/// many render threads ask for it at the same time.
template <typename Profile>
class ProfileCache {
public:
    /// The stored object, or the one `make` returns (stored unless empty). `make` runs under the
    /// lock; an exception from it leaves the cache as it was.
    template <typename Make>
    std::shared_ptr<Profile> find_or_make(const ProfileRequest& request, Make&& make) {
        std::unique_lock guard(lock_);
        if (const auto found = profiles_.find(request); found != profiles_.end()) return found->second;
        std::shared_ptr<Profile> profile = make();
        if (profile) profiles_[request] = profile;
        return profile;
    }

    /// Forgets every object; objects that kernels still hold stay alive until released. Waits for
    /// a request in progress.
    void clear() {
        std::unique_lock guard(lock_);
        profiles_.clear();
    }

    std::size_t size() const {
        std::unique_lock guard(lock_);
        return profiles_.size();
    }

private:
    std::unordered_map<ProfileRequest, std::shared_ptr<Profile>, ProfileRequestHash> profiles_;
    mutable std::shared_mutex lock_;
};

using CameraProfileCache = ProfileCache<CameraProfile>;
using FilmProfileCache = ProfileCache<FilmProfile>;

/// The process-wide caches, made on first use.
CameraProfileCache& camera_profile_cache_instance();
FilmProfileCache& film_profile_cache_instance();

/// The camera profile of a ".clut" file for a queue and input colour space, read and built on the
/// first request. `path` is the profile file, `cache_dir` its cache folder, `key` the profile key.
/// Empty when the path is empty, the file is missing (checked on every request, also when the
/// profile is cached) or unreadable, or its LUT picture does not decode; failures are logged and
/// not stored, so the next request tries again. Throws what the GPU layer throws while the LUT
/// is built.
std::shared_ptr<CameraProfile> camera_profile_cache_get(CameraProfileCache& cache, const void* command_queue,
                                                        const std::string& path, const std::string& cache_dir,
                                                        const std::vector<std::uint8_t>& key,
                                                        const SpaceDescriptor& space, std::int32_t option);

/// The film profile of a ".mlut" file with its LUTs as 3D LUTs; as camera_profile_cache_get.
std::shared_ptr<FilmProfile> film_profile_cache_get(FilmProfileCache& cache, const void* command_queue,
                                                    const std::string& path, const std::string& cache_dir,
                                                    const std::vector<std::uint8_t>& key,
                                                    const SpaceDescriptor& space, std::int32_t option);

template <typename Profile>
void profile_cache_clear(ProfileCache<Profile>& cache) {
    cache.clear();
}

/// Empties the camera cache, then the film cache, so that changed profile files are read again
/// (called after the profile fetcher has ended).
void clear_profile_caches();

} // namespace korvell::platform
