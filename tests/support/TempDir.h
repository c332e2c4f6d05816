/*
 * Creates a uniquely named folder through mkdtemp, throwing filesystem_error with errno if that
 * fails, and deletes it recursively on destruction. Copying is deleted so that only one object
 * ever removes a given folder. operator/ joins a name onto the folder and returns a string, the
 * form the tests pass to file and shell helpers.
 */
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvell::test {

/// A fresh folder under the system temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir() {
        auto pattern = (std::filesystem::temp_directory_path() / "korvell-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Gives the owner full rights on the folder again first, so that a test that took them
        // away does not stop remove_all; both errors are swallowed so destruction never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace korvell::test
