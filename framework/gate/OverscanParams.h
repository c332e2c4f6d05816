#pragma once

#include <cstddef>

namespace korvell {

/// Host copy of the parameter record of "kernel_korvell_overscan", uploaded byte for byte: 68
/// bytes, little-endian 32-bit floats, the layout of framework/shaders/shared/OverscanParams.h.
struct overscan_params_t {
    struct float2_t {
        float x = 0.0f;
        float y = 0.0f;
    };

    /// Offsets of the four gate pieces; the kernel does not read them.
    struct gate_t {
        float2_t l_offset;
        float2_t r_offset;
        float2_t t_offset;
        float2_t b_offset;
    };

    struct perforation_t {
        /// Fractions of the gate image's size: the left strip is moved down by l_offset.y, the
        /// right strip starts at r_offset.x of the width and is moved down by r_offset.y.
        float2_t l_offset;
        float2_t r_offset;
        float left_opacity = 1.0f;
        float right_opacity = 1.0f;
        /// Stops.
        float exposure = 0.0f;
        float pad = 0.0f;
    };

    gate_t gate;
    perforation_t perforation;
    /// Multiplies the alpha of every layer.
    float opacity = 1.0f;
};

static_assert(sizeof(overscan_params_t) == 68);
static_assert(offsetof(overscan_params_t, gate) == 0);
static_assert(offsetof(overscan_params_t, perforation) == 32);
static_assert(offsetof(overscan_params_t, perforation) + offsetof(overscan_params_t::perforation_t, r_offset) == 40);
static_assert(offsetof(overscan_params_t, perforation) + offsetof(overscan_params_t::perforation_t, left_opacity) == 48);
static_assert(offsetof(overscan_params_t, perforation) + offsetof(overscan_params_t::perforation_t, right_opacity) == 52);
static_assert(offsetof(overscan_params_t, perforation) + offsetof(overscan_params_t::perforation_t, exposure) == 56);
static_assert(offsetof(overscan_params_t, perforation) + offsetof(overscan_params_t::perforation_t, pad) == 60);
static_assert(offsetof(overscan_params_t, opacity) == 64);

} // namespace korvell
