// Separable convolution of single-channel planes (row after row, index y x w + x). Host class:
// UnaryKernel (gpu/runtime/UnaryKernel.h).
#ifndef KORVELL_KERNELS_BLUR_KERNELS_H
#define KORVELL_KERNELS_BLUR_KERNELS_H

#include "gpu/kernels/resample.h"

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

/// krvl_edge_index of each lane's j.
krvl_int_lanes lanes_edge_index(krvl_int_lanes j, int length, int address) {
    const krvl_int_lanes none = (krvl_int_lanes)(-1);
    if (address == KRVL_ADDRESS_BORDER) return j >= 0 && j < length ? j : none;
    krvl_int_lanes m = j;
    if (address == KRVL_ADDRESS_WRAP) {
        m = m < 0 ? -m : m;
        m = m >= length ? length - 1 - (m - length) : m;
    }
    return j >= 0 && j < length ? j : clamp(m, 0, length - 1);
}

// Lane-wise (gpu/kernels/lanes.h): a work item convolves KRVL_LANES values of a row, one lane
// each, adding its taps in the order of the one-value form.
//
// The taps run from -(size / 2) to size - 1 - size / 2: every weight is read, so odd (symmetric)
// weight tables keep their centre and their sum.
__kernel void kernel_convolve_horizontal(__global const float* scl, __global float* tcl, int w, int h,
                                         __global const float* weights, int size, int address, int channel_index) {
    (void)channel_index;
    const int x = krvl_lanes_x();
    const int y = get_global_id(1);
    if (x >= w || y >= h) return;
    __global const float* row = scl + y * w;
    __global float* out = tcl + y * w;
    if (size == 0) {
        lanes_plane_write(out, x, w, lanes_plane_read(row, x, w));
        return;
    }
    const int first = x - size / 2;
    krvl_lanes val = (krvl_lanes)(0.0f);
    if (first >= 0 && first + size - 1 + KRVL_LANES <= w) {
        // Every tap of every lane inside: no edge rule to ask.
        for (int i = 0; i < size; ++i) val += lanes_plane_read(row, first + i, w) * weights[i];
    } else {
        const krvl_int_lanes lane = first + lanes_int_index();
        for (int i = 0; i < size; ++i) {
            const krvl_int_lanes j = lanes_edge_index(lane + i, w, address);
            const krvl_lanes tap = lanes_plane_gather(row, max(j, 0));
            val = j >= 0 ? val + tap * weights[i] : val;
        }
    }
    lanes_plane_write(out, x, w, val);
}

__kernel void kernel_convolve_vertical(__global const float* scl, __global float* tcl, int w, int h,
                                       __global const float* weights, int size, int address, int channel_index) {
    (void)channel_index;
    const int x = krvl_lanes_x();
    const int y = get_global_id(1);
    if (x >= w || y >= h) return;
    __global float* out = tcl + y * w;
    if (size == 0) {
        lanes_plane_write(out, x, w, lanes_plane_read(scl + y * w, x, w));
        return;
    }
    const int first = y - size / 2;
    krvl_lanes val = (krvl_lanes)(0.0f);
    if (first >= 0 && first + size <= h) {
        for (int i = 0; i < size; ++i) val += lanes_plane_read(scl + (first + i) * w, x, w) * weights[i];
    } else {
        for (int i = 0; i < size; ++i) {
            const int j = krvl_edge_index(first + i, h, address);
            if (j < 0) continue;
            val += lanes_plane_read(scl + j * w, x, w) * weights[i];
        }
    }
    lanes_plane_write(out, x, w, val);
}

#endif
