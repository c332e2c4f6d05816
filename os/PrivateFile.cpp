/*
 * Creates a user-only file under the first free name of a numbered series, writes it in one go and
 * deletes it again. The constructor tries names until one is created or an error other than EEXIST
 * stops it. write fills the descriptor and closes it. remove closes any descriptor still open and
 * unlinks only a file this object created.
 */
#include "os/PrivateFile.h"

#include "os/Utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvell::platform {

namespace {

int create_exclusively(const std::string& path) {
    const auto native = utf8_to_native(path);
    // Malformed UTF-8 gives an empty path. Setting EINVAL lets the constructor record a real error
    // and stop, instead of trying further names.
    if (native.empty()) {
        errno = EINVAL;
        return -1;
    }
    // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
    int descriptor = -1;
    do {
        descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

} // namespace

PrivateFile::PrivateFile(const std::string& stem, const std::string& extension) {
    for (int attempt = 0; attempt < max_tries; ++attempt) {
        // Attempt 0 uses the bare stem. With stem "/tmp/p" and extension ".txt", attempt 3 gives
        // "/tmp/p_3.txt".
        const std::string candidate = stem + (attempt ? "_" + std::to_string(attempt) : std::string()) + extension;
        descriptor_ = create_exclusively(candidate);
        if (descriptor_ >= 0) {
            path_ = candidate;
            created_ = true;
            error_ = 0;
            return;
        }
        error_ = errno;
        // Only a taken name moves on to the next number. Any other errno ends the loop, and path_
        // is then set to the first name.
        if (error_ != EEXIST) break;
    }
    path_ = stem + extension;
}

PrivateFile::~PrivateFile() { remove(); }

bool PrivateFile::write(std::string_view bytes) {
    if (descriptor_ < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
        // After a partial write the loop goes on from the offset reached. A zero result ends the
        // loop rather than repeating it.
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) break;
        written += static_cast<std::size_t>(result);
    }
    // The descriptor is closed even when the write fell short, so any later write returns false at
    // once.
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    return written == bytes.size() && closed;
}

void PrivateFile::remove() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!created_) return;
    // created_ is cleared first, so a second call, including the destructor's, unlinks nothing.
    created_ = false;
    ::unlink(utf8_to_native(path_).c_str());
}

} // namespace korvell::platform
