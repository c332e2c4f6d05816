/*
 * Records the debug log's size at construction, then rereads the whole file on each query, so
 * text() yields only what was appended since; contains and count search that tail. If the log has
 * since become no longer than that start, the tail is empty.
 */
#pragma once

#include "core/DebugLog.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

namespace korvell::test {

/// Lines appended to the debug log while the object lives.
class LogTail {
public:
    LogTail() : start_(read(debug_log_path()).size()) {}
    std::string text() const {
        const std::string all = read(debug_log_path());
        return start_ < all.size() ? all.substr(start_) : std::string();
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    /// How often `part` occurs (without overlaps).
    int count(const std::string& part) const {
        const std::string all = text();
        int found = 0;
        // An empty part counts zero, and each search resumes after the previous match, so "aa"
        // occurs once in "aaa".
        for (std::size_t at = all.find(part); !part.empty() && at != std::string::npos; at = all.find(part, at + part.size()))
            ++found;
        return found;
    }

private:
    static std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::size_t start_;
};

} // namespace korvell::test
