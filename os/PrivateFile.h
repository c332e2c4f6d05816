#pragma once

#include <string>
#include <string_view>

namespace korvell::platform {

/// A file this process makes for another program to read (the LUT generator's preset): created
/// exclusively, so an existing file or link of the name is never opened and two writers never
/// share one; readable and writable by the user only; removed again by `remove` or at the
/// latest when the object goes. Paths are UTF-8.
class PrivateFile {
public:
    /// Most names tried: "<stem><extension>", then "<stem>_1<extension>" ... "_<max_tries - 1>".
    static constexpr int max_tries = 1000;

    /// Creates "<stem><extension>", or with "_1", "_2" ... after the stem while the name is
    /// taken. When no file could be made, created() is false and path() is the first name.
    PrivateFile(const std::string& stem, const std::string& extension);
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    /// True while the file this object made exists (until `remove`).
    bool created() const { return created_; }
    const std::string& path() const { return path_; }
    /// Errno of the last failed creation, 0 after success.
    int error() const { return error_; }

    /// Writes all of `bytes` and closes the file; false when it was not created, is already
    /// closed, or did not take all of them (a full disk).
    bool write(std::string_view bytes);
    /// Closes and deletes the file when this object made it; later calls do nothing, and a
    /// failed deletion is ignored.
    void remove();

private:
    std::string path_;
    int descriptor_ = -1;
    int error_ = 0;
    bool created_ = false;
};

} // namespace korvell::platform
