#pragma once

#include "platform/profiles/ProfileInfo.h"

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

namespace korvell::platform {

/// One print transform of the print panel's selector.
struct PrintProfileChoice {
    /// The selector's option and the print profile's identifier.
    std::string id;
    std::string name;
    /// Empty for built-ins; relative to the container root for database profiles.
    std::string file_path;
    std::uint64_t id_hash{0};
    /// Needs no profile file.
    bool is_builtin{false};
    /// Copied into the film record's `compensate_paper`.
    bool compensate_paper{false};
    /// Copied into `normalize` of the film record's profile reference.
    bool normalize_film{false};
    /// The panel's Target White parameter applies to this choice.
    bool uses_target_white{false};
    /// Copied into the print record's `cineon_print_space`.
    bool cineon_print_space{false};
    /// `file_path` is relative to the user container root (else complete).
    bool stored_in_container{false};

    bool operator==(const PrintProfileChoice&) const = default;
};

/// The print transforms the print panel offers: the built-ins "linear" and "cineon:film-log",
/// the profiles of the print database, then the built-in "kodak:endura-glossy:paper". Never
/// empty. Instances refill and copy it from several threads, so it takes its own lock and a
/// refill is one step: a copy sees the old list or the new one, never a half-filled one.
class PrintProfileChoices {
public:
    /// Starts with the built-ins only.
    PrintProfileChoices();

    /// Replaces the database entries by `profiles`, in order.
    void refill(const std::vector<ProfileInfo>& profiles);
    std::vector<PrintProfileChoice> copy() const;

    /// The built-in entries, in list order ("linear", "cineon:film-log", "kodak:endura-glossy:paper").
    static std::vector<PrintProfileChoice> builtins();
    /// The entry of a print-database profile.
    static PrintProfileChoice from_profile(const ProfileInfo& profile);

private:
    mutable std::shared_mutex lock_;
    std::vector<PrintProfileChoice> choices_;
};

/// The process-wide list, made on first use.
PrintProfileChoices& print_profile_list_instance();

} // namespace korvell::platform
