#pragma once

#include "platform/UserHolder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvell::platform {

namespace film {
class ProfileStorage;
}
namespace print {
class ProfileStorage;
}
namespace camera {
class ProfileStorage;
}

/// The per-user container: the root folder, the film, print and camera profile databases in
/// it, and the user's LUT folders below it. Read-only after construction; getters take no lock.
class User : public UserHolder {
public:
    /// The film and the print storage are opened read-only.
    static constexpr std::uint32_t read_only_film_and_print = 4;
    /// The camera storage is opened read-only.
    static constexpr std::uint32_t read_only_camera = 8;

    /// Creates the root folder and opens the three storages in it; never fails (the container
    /// and the storages log their own failures).
    User(const std::string& container_id, std::uint32_t flags);
    /// Releases the camera, print and film storages, in that order.
    ~User() override;

    /// Folders below the root ("/LUTs/camera" ...), or with `relative` only that tail, the form
    /// in which a location inside the container is stored. Nothing is created or checked.
    virtual std::string get_camera_luts_path(bool relative = false) const;
    virtual std::string get_camera_luts_cache_path() const;
    virtual std::string get_film_luts_path(bool relative = false) const;
    virtual std::string get_film_luts_cache_path() const;
    virtual std::string get_print_luts_path(bool relative = false) const;
    virtual std::string get_print_luts_cache_path() const;

    /// Never empty.
    const std::shared_ptr<camera::ProfileStorage>& get_camera_storage() const noexcept { return camera_storage_; }
    const std::shared_ptr<film::ProfileStorage>& get_film_storage() const noexcept { return film_storage_; }
    const std::shared_ptr<print::ProfileStorage>& get_print_storage() const noexcept { return print_storage_; }

private:
    std::string below_root(const char* tail, bool relative) const;

    // Declared in this order so that they are released camera first, film last.
    std::shared_ptr<film::ProfileStorage> film_storage_;
    std::shared_ptr<print::ProfileStorage> print_storage_;
    std::shared_ptr<camera::ProfileStorage> camera_storage_;
};

} // namespace korvell::platform
