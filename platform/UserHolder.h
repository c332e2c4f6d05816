#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace korvell::platform {

namespace impl {
class UserHolder;
}

/// The user container's identity and root folder, whatever the platform.
class UserHolder : public std::enable_shared_from_this<UserHolder> {
public:
    /// Works out the root folder and creates it; never fails (failures are logged).
    UserHolder(const std::string& container_id, std::uint32_t flags);
    virtual ~UserHolder();
    UserHolder(const UserHolder&) = delete;
    UserHolder& operator=(const UserHolder&) = delete;

    /// The name of the container: the plug-in identifier in the plug-in.
    virtual const std::string& get_container_id() const;
    /// <base folder>/korvell/<container id>, UTF-8, no trailing separator; fixed at construction.
    virtual const std::string& get_root_path() const;

    std::uint32_t get_flags() const noexcept { return flags_; }

private:
    std::uint32_t flags_;
    std::shared_ptr<impl::UserHolder> impl_;
};

} // namespace korvell::platform
