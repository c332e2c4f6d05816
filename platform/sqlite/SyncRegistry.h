#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace korvell::platform::sqlite {

/// Database paths whose schema this process has synchronised: each path's synchronisation runs
/// once; a second request for the same path waits for the first and then does nothing.
class SyncRegistry {
public:
    /// Runs `sync` unless it has run (or is running) for `path` in this process.
    void run_once(const std::string& path, const std::function<void()>& sync);

private:
    std::mutex mutex_; // guards the map only, never held while a sync runs
    std::map<std::string, std::unique_ptr<std::once_flag>> flags_;
};

} // namespace korvell::platform::sqlite
