// Separable convolution of single-channel planes (row after row, index y x w + x). Host class:
// UnaryKernel (gpu/runtime/UnaryKernel.h).
#ifndef KORVELL_KERNELS_BLUR_KERNELS_H
#define KORVELL_KERNELS_BLUR_KERNELS_H

#include "gpu/kernels/opencl/common.h"

/// Index j of a tap along an axis of `length` texels under an edge mode; -1 when the tap reads
/// nothing (outside, border mode).
int krvl_edge_index(int j, int length, int address) {
    if (j >= 0 && j < length) return j;
    if (address == KRVL_ADDRESS_BORDER) return -1;
    if (address == KRVL_ADDRESS_WRAP) {
        // Mirror: -1 reads 1 on the low side, length reads length - 1 on the high side.
        if (j < 0) j = -j;
        if (j >= length) j = length - 1 - (j - length);
    }
    return clamp(j, 0, length - 1);
}

/// The taps run from -(size / 2) to size - 1 - size / 2: every weight is read, so odd (symmetric)
/// weight tables keep their centre and their sum.
#define KRVL_CONVOLVE_KERNEL(name, along_x)                                                                  \
    __kernel void name(__global const float* scl, __global float* tcl, int w, int h,                         \
                       __global const float* weights, int size, int address, int channel_index) {            \
        (void)channel_index;                                                                                 \
        const int x = get_global_id(0);                                                                      \
        const int y = get_global_id(1);                                                                      \
        if (x >= w || y >= h) return;                                                                        \
        const int index = y * w + x;                                                                         \
        if (size == 0) {                                                                                     \
            tcl[index] = scl[index];                                                                         \
            return;                                                                                          \
        }                                                                                                    \
        const int centre = size / 2;                                                                           \
        const int first = (along_x ? x : y) - centre;                                                        \
        float val = 0.0f;                                                                                    \
        if (first >= 0 && first + size <= (along_x ? w : h)) {                                               \
            /* Every tap inside: no edge rule to ask, the same sum in the same order. */                      \
            const int stride = along_x ? 1 : w;                                                              \
            __global const float* taps = scl + (along_x ? y * w + first : first * w + x);                    \
            for (int i = 0; i < size; ++i) val += taps[i * stride] * weights[i];                             \
        } else {                                                                                             \
            for (int i = 0; i < size; ++i) {                                                                 \
                const int j = krvl_edge_index(first + i, along_x ? w : h, address);                          \
                if (j < 0) continue;                                                                         \
                val += scl[along_x ? y * w + j : j * w + x] * weights[i];                                    \
            }                                                                                                \
        }                                                                                                    \
        tcl[index] = val;                                                                                    \
    }
KRVL_CONVOLVE_KERNEL(kernel_convolve_horizontal, 1)
KRVL_CONVOLVE_KERNEL(kernel_convolve_vertical, 0)
#undef KRVL_CONVOLVE_KERNEL

#endif
