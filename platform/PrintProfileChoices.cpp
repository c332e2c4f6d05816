/*
 * Holds the process-wide list of print-profile choices: three built-ins with fixed flags, plus
 * choices made from database profiles. The list is guarded by a reader-writer lock. refill builds
 * a new list outside the lock and swaps it in under an exclusive lock. copy hands out a snapshot
 * under a shared lock. print_profile_list_instance gives the single shared list.
 */
#include "platform/PrintProfileChoices.h"

#include "core/StringHash.h"

#include <mutex>

namespace korvell::platform {

namespace {

PrintProfileChoice builtin(const char* id, const char* name, bool compensate_paper, bool normalize_film,
                           bool cineon_print_space) {
    PrintProfileChoice choice;
    choice.id = id;
    choice.name = name;
    // The hash is taken of the stored id string, the same way from_profile hashes profile ids.
    choice.id_hash = string_hash(choice.id);
    choice.is_builtin = true;
    choice.compensate_paper = compensate_paper;
    choice.normalize_film = normalize_film;
    choice.uses_target_white = false;
    choice.cineon_print_space = cineon_print_space;
    choice.stored_in_container = true;
    return choice;
}

} // namespace

std::vector<PrintProfileChoice> PrintProfileChoices::builtins() {
    return {
        builtin("linear", "Linear", false, true, false),
        builtin("cineon:film-log", "Cineon Film Log", true, false, true),
        builtin("kodak:endura-glossy:paper", "Kodak Endura Glossy Paper", false, false, false),
    };
}

// Every database profile gets the same flags: paper compensation and target white on, film
// normalization and Cineon print space off. Only id, name and file path differ between them.
PrintProfileChoice PrintProfileChoices::from_profile(const ProfileInfo& profile) {
    PrintProfileChoice choice;
    choice.id = profile.id;
    choice.name = profile.caption;
    choice.file_path = profile.local_path;
    choice.id_hash = string_hash(choice.id);
    choice.is_builtin = false;
    choice.compensate_paper = true;
    choice.normalize_film = false;
    choice.uses_target_white = true;
    choice.cineon_print_space = false;
    choice.stored_in_container = true;
    return choice;
}

PrintProfileChoices::PrintProfileChoices() : choices_(builtins()) {}

void PrintProfileChoices::refill(const std::vector<ProfileInfo>& profiles) {
    // Database profiles go between the first built-ins and the last one.
    auto choices = builtins();
    // Copied by value before pop_back, since a reference to back() would not survive the pop.
    const auto last = choices.back();
    choices.pop_back();
    for (const auto& profile : profiles) choices.push_back(from_profile(profile));
    choices.push_back(last);
    // The new list is built before locking, so readers wait only for the swap. The lock is
    // released before `choices`, now holding the old list, is destroyed.
    std::unique_lock lock(lock_);
    choices_.swap(choices);
}

std::vector<PrintProfileChoice> PrintProfileChoices::copy() const {
    // Readers get their own copy, so they never see a half-swapped list and can keep it after the
    // lock is released.
    std::shared_lock lock(lock_);
    return choices_;
}

PrintProfileChoices& print_profile_list_instance() {
    // A function-local static, created on first use; C++ makes that initialization thread-safe.
    static PrintProfileChoices list;
    return list;
}

} // namespace korvell::platform
