// The parameter record of "kernel_korvell_overscan" (framework/shaders/shared/Overscan.h). The
// host (framework/gate/OverscanParams.h) uploads exactly 68 bytes: the record is packed so that
// its size here is 68 too, not a float2-aligned 72, and no read reaches past the buffer.
#ifndef KORVELL_SHADERS_SHARED_OVERSCAN_PARAMS_H
#define KORVELL_SHADERS_SHARED_OVERSCAN_PARAMS_H

/// Offsets of the four gate pieces; not read.
typedef struct {
    float2 l_offset;
    float2 r_offset;
    float2 t_offset;
    float2 b_offset;
} gate_t;

typedef struct {
    /// Fractions of the gate image's size.
    float2 l_offset;
    float2 r_offset;
    float left_opacity;
    float right_opacity;
    /// Stops.
    float exposure;
    float pad;
} perforation_t;

typedef struct __attribute__((packed, aligned(4))) {
    gate_t gate;
    perforation_t perforation;
    float opacity;
} overscan_params_t;

#endif
