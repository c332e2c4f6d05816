#pragma once

#include "core/StateJson.h"

#include <cstdint>
#include <string>

namespace korvell::states::detail {

/// One preset: a caption, an identifier and the effect's whole record.
template <class X>
struct ProfileItem {
    /// Caption shown in the preset selector.
    std::string name;
    /// The selector's value and the key of the list's index.
    std::string id;
    X profile;
};

template <class X>
void load(cereal::JSONInputArchive& ar, ProfileItem<X>& item, std::uint32_t) {
    impl::read_field(ar, "name", item.name);
    impl::read_field(ar, "id", item.id);
    impl::read_object(ar, "profile", item.profile);
}

} // namespace korvell::states::detail
