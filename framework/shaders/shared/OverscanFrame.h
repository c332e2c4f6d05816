// The overscan of one frame in one pass: the picture placed in the gate frame, the gate image
// composed from the gate cache's pieces laid over it like a frame of a film strip, and the gate
// mask laid out the same way. Host class: OverscanFrameKernel (framework/gate/).
//
// It gives what the separate passes give (the transformation into a frame texture, the gate and
// mask composed into textures of the gate's size, cropped about their centre, and the two overlay
// passes), within float rounding, without the textures in between: every texel those passes would
// have stored is computed where the next pass reads it. Each output pixel is a function of its
// coordinates and the inputs only, and every read goes through the texture layer.
#ifndef KORVELL_SHADERS_SHARED_OVERSCAN_FRAME_H
#define KORVELL_SHADERS_SHARED_OVERSCAN_FRAME_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/Overscan.h"
#include "framework/shaders/shared/OverscanParams.h"

/// The two texels (clamped into 0..n-1) of a linear read at normalised coordinate s along n
/// texels with mirrored repeat, and in `weight` the second one's weight: the linear sampler's
/// addressing, for reads of textures that exist only as a function.
int2 overscan_linear_taps(float s, int n, float* weight) {
    const float u = fabs(s - 2.0f * rint(0.5f * s)) * (float)n;
    const float below = floor(u - 0.5f);
    *weight = (u - 0.5f) - below;
    // Clamped as a float first: a coordinate that is not a number or too large for an int stays
    // inside.
    const int i = (int)clamp(below, -1.0f, (float)n);
    return clamp((int2)(i, i + 1), (int2)(0), (int2)(n - 1));
}

/// The placed picture at frame pixel p of a frame of `size`: the picture scaled by `zoom` about
/// the centre and sampled at p / (size - 1) + shift, as "kernel_transformation" places it with no
/// turn; opaque black where the position's pixel lies outside the frame or is not a number. A
/// turned frame reads the upright picture a quarter turn back: the turned frame's (u, v) is the
/// picture's (1 - v, u). With `placed` the picture is already placed at the frame's size and p is
/// read as it stands.
float4 overscan_placed_texel(read_texture2d picture, int2 p, float2 size, float zoom, float2 shift, bool placed,
                             bool turned) {
    if (placed) return read_image(picture, p);
    const float inverse = zoom <= 0.0f ? 100000.0f : 1.0f / zoom;
    const float aspect = (size.x * zoom) / (size.y * zoom);
    float2 uv = convert_float2(p) / (size - 1.0f) + shift - 0.5f;
    uv.y /= aspect;
    uv *= inverse;
    uv.y *= aspect;
    const float2 position = uv + 0.5f;
    const float2 q = position * size;
    if (!(q.x > -1.0f && q.x < size.x && q.y > -1.0f && q.y < size.y)) return (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    return read_image(picture, turned ? (float2)(1.0f - position.y, position.x) : position);
}

/// Bilinear weights of the four taps (x0 y0, x1 y0, x0 y1, x1 y1) from the second taps' weights.
float4 overscan_bilinear_weights(float a, float b) {
    return (float4)((1.0f - a) * (1.0f - b), a * (1.0f - b), (1.0f - a) * b, a * b);
}

/// One pixel of the framed picture and of the gate mask, at pixel `gid` of a frame of `size`.
///
/// The gate image (and its mask) is `gate_size` large and composed by overscan_gate_texel; the
/// part `gate_window` (left, top, width, height) of it is laid over the frame with its top-left
/// corner at `gate_offset`. Above and below that part the picture continues with rows a whole
/// part's height further down or up under the repeated gate; beside it the picture is black under
/// the mirrored gate. The picture and the gate are each read at the pixel's top-left corner with
/// linear filtering (the mean of the pixel and its left, upper and upper-left neighbours).
void overscan_frame_pixel(read_texture2d picture, read_texture2d gate_left, read_texture2d gate_right,
                          read_texture2d gate_top, read_texture2d gate_bottom, read_texture2d perforation_left,
                          read_texture2d perforation_right, const overscan_params_t* params, int2 gate_size,
                          int4 gate_window, int2 gate_offset, float zoom, float2 shift, bool placed, bool turned,
                          int2 gid, int2 size, float4* color, float* mask) {
    const float2 frame = convert_float2(size);
    const float2 window = convert_float2(gate_window.zw);
    const float2 at = convert_float2(gid);
    float2 c = convert_float2(gid - gate_offset);
    float4 base = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    bool has_picture = true;
    float2 corner = at;
    if (c.y < 0.0f) {
        const float k = ceil(-c.y / window.y);
        corner = (float2)(at.x, at.y + window.y * k);
        c.y += window.y;
    } else if (c.y >= window.y) {
        const float k = floor(c.y / window.y);
        corner = (float2)(at.x, at.y - window.y * k);
        c.y -= window.y;
    } else if (c.x < 0.0f || c.x >= window.x) {
        has_picture = false;
    }
    if (has_picture) {
        float a, b;
        const float2 s = corner / frame;
        const int2 xs = overscan_linear_taps(s.x, size.x, &a);
        const int2 ys = overscan_linear_taps(s.y, size.y, &b);
        const float4 w = overscan_bilinear_weights(a, b);
        base = w.x * overscan_placed_texel(picture, (int2)(xs.x, ys.x), frame, zoom, shift, placed, turned) +
               w.y * overscan_placed_texel(picture, (int2)(xs.y, ys.x), frame, zoom, shift, placed, turned) +
               w.z * overscan_placed_texel(picture, (int2)(xs.x, ys.y), frame, zoom, shift, placed, turned) +
               w.w * overscan_placed_texel(picture, (int2)(xs.y, ys.y), frame, zoom, shift, placed, turned);
    }

    float a, b;
    const float2 position = c / window;
    const int2 xs = overscan_linear_taps(position.x, gate_window.z, &a) + gate_window.x;
    const int2 ys = overscan_linear_taps(position.y, gate_window.w, &b) + gate_window.y;
    const float4 w = overscan_bilinear_weights(a, b);
    float m0, m1, m2, m3;
    const float4 ov = w.x * overscan_gate_texel(gate_left, gate_right, gate_top, gate_bottom, perforation_left,
                                                perforation_right, params, (int2)(xs.x, ys.x), gate_size, &m0) +
                      w.y * overscan_gate_texel(gate_left, gate_right, gate_top, gate_bottom, perforation_left,
                                                perforation_right, params, (int2)(xs.y, ys.x), gate_size, &m1) +
                      w.z * overscan_gate_texel(gate_left, gate_right, gate_top, gate_bottom, perforation_left,
                                                perforation_right, params, (int2)(xs.x, ys.y), gate_size, &m2) +
                      w.w * overscan_gate_texel(gate_left, gate_right, gate_top, gate_bottom, perforation_left,
                                                perforation_right, params, (int2)(xs.y, ys.y), gate_size, &m3);
    *color = blend(base, mix(base, ov, ov.w), KRVL_Normal, 1.0f);
    // The mask layer is opaque: what lies under it does not show.
    *mask = clamp(w.x * m0 + w.y * m1 + w.z * m2 + w.w * m3, 0.0f, 1.0f);
}

/// The framed picture and the gate mask of one frame (see overscan_frame_pixel). The grid is the
/// destination's; a turned frame is worked on a quarter turn to the left (its size is the
/// destination's with width and height exchanged) and written back upright: destination pixel
/// (x, y) is the turned frame's pixel (y, width - 1 - x).
__kernel void kernel_korvell_overscan_frame(read_texture2d picture, write_texture2d destination,
                                            write_texture2d gate_mask, read_texture2d gate_left,
                                            read_texture2d gate_right, read_texture2d gate_top,
                                            read_texture2d gate_bottom, read_texture2d perforation_left,
                                            read_texture2d perforation_right, overscan_params_t params,
                                            int2 gate_size, int4 gate_window, int2 gate_offset, float zoom,
                                            float2 shift, uint placed, uint turned) {
    const Texel2d tex = KRVL_TEXEL2D(destination);
    if (!get_texel_boundary(tex)) return;
    const int2 gid = turned ? (int2)(tex.gid.y, tex.size.x - 1 - tex.gid.x) : tex.gid;
    const int2 size = turned ? tex.size.yx : tex.size;
    float4 color;
    float mask;
    overscan_frame_pixel(picture, gate_left, gate_right, gate_top, gate_bottom, perforation_left, perforation_right,
                         &params, gate_size, gate_window, gate_offset, zoom, shift, placed != 0u, turned != 0u, gid,
                         size, &color, &mask);
    write_image(destination, color, tex.gid);
    write_image(gate_mask, (float4)(mask, mask, mask, 1.0f), tex.gid);
}

#endif
