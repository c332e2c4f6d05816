#pragma once

#include "core/states/SpaceDescriptor.h"
#include "gpu/textures/TextureStorage.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvell {

class CLut;

/// The cube LUTs of the stream colour-space transform ("kernel_stream_transform_ext",
/// gpu/kernels/stream_kernels.h), made once per command queue, colour space and direction and
/// kept for the life of the process. Safe to use from several threads.
class stream_lut_cache {
public:
    /// The LUT of `space` for `direction` (0 forward, 1 inverse) on the queue: the descriptor's
    /// forward or inverse LUT part when that part is enabled, else a one-texel zero LUT. Requests
    /// that agree in queue, id, direction, type, expandable flag, curve switches and curve bases
    /// share one LUT. Empty when the part's data cannot be loaded (no data, a size of 0, not four
    /// channels, fewer than size^3 x 4 floats in `length`, beyond the device's limits); nothing is stored then, so the next request tries
    /// again. Never throws.
    std::shared_ptr<CLut> get_lut(const void* command_queue, const SpaceDescriptor& space, int direction);

    /// Number of LUTs held.
    std::size_t size() const;

private:
    struct key {
        const void* queue;
        /// The storage of the queue's textures when the LUT was made.
        TextureStorage storage;
        std::string id;
        std::int32_t direction;
        std::int32_t type;
        std::uint64_t log_base;
        std::uint64_t gamma_base;
        std::uint32_t expandable;
        std::uint32_t log_enabled;
        std::uint32_t gamma_enabled;
        bool operator==(const key&) const = default;
    };
    struct key_hash {
        std::size_t operator()(const key& k) const noexcept;
    };

    mutable std::mutex mutex_;
    std::unordered_map<key, std::shared_ptr<CLut>, key_hash> luts_;
};

/// The process-wide cache, made on first use.
stream_lut_cache& stream_lut_cache_instance();

} // namespace korvell
