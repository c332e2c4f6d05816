#pragma once

#include "platform/film/ProfileStorage.h"

namespace korvell::platform::print {

/// The catalogue of print profiles: the film storage over "print_profiles_1_4.db".
class ProfileStorage : public film::ProfileStorage {
public:
    static constexpr const char* default_file_name = "print_profiles_1_4.db";

    ProfileStorage(const std::string& folder, bool read_only)
        : film::ProfileStorage(folder, default_file_name, read_only) {}
};

} // namespace korvell::platform::print
