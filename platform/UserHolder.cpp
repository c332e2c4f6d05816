/*
 * Gives UserHolder its platform implementation: construction builds the POSIX holder for the
 * container, which works out the root folder, and the getters forward to it.
 */
#include "platform/UserHolder.h"

#include "core/DebugLog.h"
#include "os/posix/PosixUserHolder.h"

namespace korvell::platform {

namespace impl {
class UserHolder final : public posix::UserHolder {
public:
    explicit UserHolder(const std::string& container_id) : posix::UserHolder(container_id) {
        // A failure is only logged; the holder is still built, with whatever root it has.
        if (!error().empty()) debug_log_error(true, "%s", error().c_str());
    }
};
} // namespace impl

UserHolder::UserHolder(const std::string& container_id, std::uint32_t flags)
    : flags_(flags), impl_(std::make_shared<impl::UserHolder>(container_id)) {}

UserHolder::~UserHolder() = default;

const std::string& UserHolder::get_container_id() const { return impl_->get_container_id(); }

const std::string& UserHolder::get_root_path() const { return impl_->get_root_path(); }

} // namespace korvell::platform
