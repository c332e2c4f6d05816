#pragma once

#include "core/Error.h"
#include "core/Expected.h"
#include "platform/profiles/CameraModelInfo.h"
#include "platform/profiles/CameraProfileInfo.h"
#include "platform/profiles/CameraVendorInfo.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace korvell::platform::sqlite {
class Connection;
}

namespace korvell::platform::camera {

/// The catalogue of camera profiles in "camera_profile_1_4.db", grouped by vendor and model.
/// A writable storage creates the file, brings its schema up to date and fills in missing
/// identifier hashes at construction; a read-only one never creates or changes the file.
/// Unpublished entries are listed only when KORVELL_TEST_MODE_PROFILES was set when the storage
/// was made. No operation throws; failures are logged and give empty lists or errors.
class ProfileStorage {
public:
    static constexpr const char* file_name = "camera_profile_1_4.db";
    static constexpr std::int32_t db_version = 1101;

    ProfileStorage(const std::string& folder, bool read_only);
    ~ProfileStorage();

    /// Vendors ordered by name.
    std::vector<CameraVendorInfo> get_vendors();
    /// Models of a vendor ordered by name.
    std::vector<CameraModelInfo> get_models(const std::string& vendor_id);
    /// Video-enabled profiles of a vendor and model ordered by caption.
    std::vector<CameraProfileInfo> get_formats(const std::string& vendor_id, const std::string& model_id,
                                               std::int32_t min_db_version = -1);
    /// 602 when not stored (or unpublished outside test mode), 400 on database or decoding failures.
    expected<CameraProfileInfo, Error> get_profile(const std::string& id, std::int32_t min_db_version = -1);

    const std::string& get_path() const noexcept { return path_; }
    bool is_read_only() const noexcept { return read_only_; }

private:
    sqlite::Connection open_storage();
    void repair_hashes();
    template <typename Record, typename Bind>
    std::vector<Record> list(const std::string& sql, const Bind& bind);

    bool read_only_;
    std::string folder_;
    std::string path_;
    std::mutex lock_;
    bool test_mode_;
    std::int64_t open_time_;
};

} // namespace korvell::platform::camera
