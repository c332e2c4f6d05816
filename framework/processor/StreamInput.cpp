/*
 * Answers catalogue lookups with linear searches over the list in insertion order. Because add
 * refuses duplicate ids, find_by_id finds the only match, while names may repeat and give the
 * first match. Index lookups fall back to the default descriptor, which set_default replaces by
 * copy.
 */
#include "framework/processor/StreamInput.h"

#include <algorithm>

namespace korvell::processor {

const SpaceDescriptor& StreamInput::get_descriptor(std::int64_t index) const {
    // Negative indices are rejected before the unsigned cast, so -1 cannot wrap to a huge index.
    if (index < 0 || static_cast<std::uint64_t>(index) >= list_.size()) return default_;
    return list_[static_cast<std::size_t>(index)];
}

std::int64_t StreamInput::find_by_id(const std::string& id) const {
    const auto found = std::ranges::find(list_, id, &SpaceDescriptor::id);
    return found == list_.end() ? -1 : static_cast<std::int64_t>(found - list_.begin());
}

std::int64_t StreamInput::find_by_name(const std::string& name) const {
    const auto found = std::ranges::find(list_, name, &SpaceDescriptor::name);
    return found == list_.end() ? -1 : static_cast<std::int64_t>(found - list_.begin());
}

std::size_t StreamInput::size() const { return list_.size(); }

const SpaceDescriptor& StreamInput::get_default() const { return default_; }

void StreamInput::set_default(const SpaceDescriptor& descriptor) { default_ = descriptor; }

bool StreamInput::add(const SpaceDescriptor& descriptor) {
    if (find_by_id(descriptor.id) >= 0) return false;
    list_.push_back(descriptor);
    return true;
}

// Narrowed to 32 bits for the platform interface; a miss stays -1.
std::int32_t StreamInput::index_of(const std::string& id) const { return static_cast<std::int32_t>(find_by_id(id)); }

// The 32-bit index widens to 64 bits, so -1 still gives a copy of the default descriptor.
SpaceDescriptor StreamInput::descriptor_at(std::int32_t index) const { return get_descriptor(index); }

} // namespace korvell::processor
