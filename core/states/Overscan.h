#pragma once

#include "core/states/Ranges.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace korvell::states {

/// Film gate and framing. Carries a recursive lock of its own, taken by the copy operations.
class Overscan {
public:
    bool include{true};
    bool enabled{false};
    /// A film-gate definition of the gate repository.
    std::string id;
    /// A gate shape of the gate repository.
    std::string gate_shape_id{"film_gate_neat_normal"};
    MappedRange scale{0.0f, 0.0f, 100.0f, 1.0f, 2.0f};
    MappedRange gate_defocus{0.0f, 0.0f, 100.0f, 0.0f, 25.0f};
    /// The output falls as the value rises.
    MappedRange lens_zoom{100.0f, 0.0f, 100.0f, 1.0f, 0.5f};
    MappedRange offset_x{0.0f, -100.0f, 100.0f, -0.5f, 0.5f};
    MappedRange offset_y{0.0f, -100.0f, 100.0f, -0.5f, 0.5f};
    float exposure{0.0f};
    bool static_gate{true};
    /// 0 "Negative", 1 "Positive", 2 "OFF".
    std::int32_t perforation_mode{0};
    /// 0 "Vertical", 1 "Horizontal".
    std::int32_t film_orientation{0};
    bool flip{false};

    /// The defaults, framed by the default film gate.
    Overscan();
    /// Locks the source only; the copy gets a fresh lock.
    Overscan(const Overscan& other);
    /// Takes both locks together; on an allocation failure the target is left unchanged.
    Overscan& operator=(const Overscan& other);
    ~Overscan() = default;

    /// Same framing: ids equal, slider values within 1e-5, exposure within 1e-3, switches equal.
    /// `include`, `enabled` and the slider ranges are not compared; takes no lock.
    bool operator==(const Overscan& other) const noexcept;

private:
    mutable std::recursive_mutex mutex_;
};

} // namespace korvell::states
