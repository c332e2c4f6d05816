#pragma once

#include "core/Error.h"
#include "core/Expected.h"
#include "core/StringHash.h"
#include "core/presets/ProfileItem.h"

#include <cstdint>
#include <istream>
#include <map>
#include <sstream>
#include <type_traits>
#include <typeindex>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::states::detail {

/// Checks a preset document before the archive reads it: well-formed JSON with an object at the
/// root, a nesting shallow enough for the recursive reader and no number beyond the range of a
/// double (above its largest value, or rounding to zero without being zero). Code 400 with the
/// reason otherwise; offsets in it count in the document as read. Each number the archive would
/// convert as a double is then written again in the shortest spelling of the double nearest its
/// value, which the archive's reader converts exactly whatever the spelling was; integers within
/// 64 bits, NaN and Infinity stay as written. The text is changed even when it is refused.
Error prepare_preset_document(std::string& text);

/// Reads the whole stream; code 400 when it fails or the document is implausibly large.
Error read_preset_document(std::istream& stream, std::string& text);

/// The presets of one effect for one mode, as read from one preset file.
template <class Item, const char* Name, const char* Group>
struct ProfileList {
    std::int32_t revision{1};
    std::string name{Name};
    std::string group_name{Group};
    /// The preset the effect's selector shows by default; may be empty.
    std::string default_id;
    std::vector<Item> profiles;
    /// string_hash(id) to the preset's position; rebuilt after reading, not part of the file.
    std::map<std::uint64_t, std::uint64_t> id_index;

    /// Reads the list from a preset document. On failure the list keeps what was read before it
    /// and `id_index` stays empty; the error (code 400) says where the document is wrong.
    Error load(std::istream& stream) {
        std::string text;
        if (Error error = read_preset_document(stream, text)) return error;
        if (Error error = prepare_preset_document(text)) return error;
        try {
            std::istringstream document(text);
            cereal::JSONInputArchive archive(document);
            impl::read_object(archive, Group, *this);
        } catch (const std::exception& error) {
            return Error(ErrorCode::failed, error.what());
        }
        for (std::size_t position = 0; position < profiles.size(); ++position)
            id_index[string_hash(profiles[position].id)] = position;
        return {};
    }

    /// A copy of the preset with this id (the last one when ids repeat); 602 when absent.
    expected<Item, Error> get_by_id(std::string_view id) const {
        const auto found = id_index.find(string_hash(id));
        if (found == id_index.end() || found->second >= profiles.size())
            return unexpected<Error>(Error(ErrorCode::not_found));
        return profiles[static_cast<std::size_t>(found->second)];
    }
};

template <class Item, const char* Name, const char* Group>
void load(cereal::JSONInputArchive& ar, ProfileList<Item, Name, Group>& list, std::uint32_t) {
    impl::read_field(ar, "name", list.name);
    impl::read_field(ar, "group_name", list.group_name);
    impl::read_field(ar, "revision", list.revision);
    impl::read_field(ar, "default_id", list.default_id);
    impl::read_sequence(ar, "profiles", list.profiles);
}

} // namespace korvell::states::detail

// Class versions of the two preset layers: film damage follows its state record, the other
// effects are at the common version.
namespace cereal::detail {

template <class X>
struct Version<korvell::states::detail::ProfileItem<X>> {
    static std::uint32_t registerVersion() {
        constexpr std::uint32_t number = std::is_same_v<X, korvell::states::FilmDamage>
                                             ? korvell::class_versions::film_damage_profile_item
                                             : korvell::class_versions::profile_item;
        StaticObject<Versions>::getInstance().mapping.emplace(
            std::type_index(typeid(korvell::states::detail::ProfileItem<X>)).hash_code(), number);
        return number;
    }
    static inline const std::uint32_t version = registerVersion();
};

template <class Item, const char* Name, const char* Group>
struct Version<korvell::states::detail::ProfileList<Item, Name, Group>> {
    static std::uint32_t registerVersion() {
        constexpr std::uint32_t number =
            std::is_same_v<Item, korvell::states::detail::ProfileItem<korvell::states::FilmDamage>>
                ? korvell::class_versions::film_damage_profile_list
                : korvell::class_versions::profile_list;
        StaticObject<Versions>::getInstance().mapping.emplace(
            std::type_index(typeid(korvell::states::detail::ProfileList<Item, Name, Group>)).hash_code(), number);
        return number;
    }
    static inline const std::uint32_t version = registerVersion();
};

} // namespace cereal::detail
