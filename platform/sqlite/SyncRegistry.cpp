#include "platform/sqlite/SyncRegistry.h"

namespace korvell::platform::sqlite {

void SyncRegistry::run_once(const std::string& path, const std::function<void()>& sync) {
    std::once_flag* flag = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto& slot = flags_[path];
        if (!slot) slot = std::make_unique<std::once_flag>();
        flag = slot.get();
    }
    // `sync` reports its own failures; the flag counts as done either way.
    std::call_once(*flag, [&] {
        try {
            sync();
        } catch (...) {
        }
    });
}

} // namespace korvell::platform::sqlite
