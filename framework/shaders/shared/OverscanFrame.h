// The overscan of one frame in one pass: the picture placed in the gate frame, the gate image
// composed from the gate cache's pieces laid over it like a frame of a film strip, and the gate
// mask laid out the same way. Host class: OverscanFrameKernel (framework/gate/).
//
// It gives what the separate passes give (the transformation into a frame texture, the gate and
// mask composed into textures of the gate's size, cropped about their centre, and the two overlay
// passes), within float rounding, without the textures in between: every texel those passes would
// have stored is computed where the overlay reads it. Each output pixel is a function of its
// coordinates and the inputs (overscan_frame_pixel), and every read goes through the texture layer.
#ifndef KORVELL_SHADERS_SHARED_OVERSCAN_FRAME_H
#define KORVELL_SHADERS_SHARED_OVERSCAN_FRAME_H

#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend.h"
#include "framework/shaders/shared/Overscan.h"
#include "framework/shaders/shared/OverscanParams.h"

/// Frame pixels one work item of "kernel_korvell_overscan_frame" covers (OverscanFrameKernel.cpp
/// sizes the grid by them).
#define OVERSCAN_FRAME_BLOCK_WIDTH 16
#define OVERSCAN_FRAME_BLOCK_HEIGHT 8

/// The two texels (clamped into 0..n-1) of a linear read at normalised coordinate s along n
/// texels with mirrored repeat, and in `weight` the second one's weight: the linear sampler's
/// addressing, for reads of images that exist only as a function.
int2 overscan_linear_taps(float s, int n, float* weight) {
    const float u = fabs(s - 2.0f * rint(0.5f * s)) * (float)n;
    const float below = floor(u - 0.5f);
    *weight = (u - 0.5f) - below;
    // Clamped as a float first: a coordinate that is not a number or too large for an int stays
    // inside.
    const int i = (int)clamp(below, -1.0f, (float)n);
    return clamp((int2)(i, i + 1), (int2)(0), (int2)(n - 1));
}

/// Bilinear weights of the four taps (x0 y0, x1 y0, x0 y1, x1 y1) from the second taps' weights.
float4 overscan_bilinear_weights(float a, float b) {
    return (float4)((1.0f - a) * (1.0f - b), a * (1.0f - b), (1.0f - a) * b, a * b);
}

/// How the frame is placed and framed, the same for every pixel of a frame.
typedef struct {
    /// The frame's size in pixels, as int and as float.
    int2 size;
    float2 frame;
    /// The placement of "kernel_transformation" with no turn: 1 / zoom (100000 for a zoom of 0 or
    /// less) and the aspect (W zoom) / (H zoom) it divides y by and multiplies back.
    float inverse;
    float aspect;
    float2 shift;
    bool placed;
    bool turned;
    /// The part of the gate image over the frame: its left, top, width and height, and where its
    /// top-left corner lies.
    int4 window;
    float2 window_size;
    int2 offset;
    int2 gate_size;
    /// 2 to the power of the perforation exposure.
    float gain;
} overscan_frame_t;

/// Where one frame pixel reads, along one axis: the picture at the pixel's top-left corner (its
/// two texels and the second one's weight) and the gate image likewise, and whether the pixel
/// lies inside the gate part along this axis. Rows and columns are independent: a pixel's reads
/// are its column's in x and its row's in y.
typedef struct {
    int2 taps;
    float weight;
    int2 gate_taps;
    float gate_weight;
    bool inside;
} overscan_axis_t;

/// Column x: the picture is read at x; the gate part, beside a narrower part, mirrored.
overscan_axis_t overscan_frame_column(const overscan_frame_t* f, int x) {
    overscan_axis_t a;
    const float c = (float)(x - f->offset.x);
    a.inside = c >= 0.0f && c < f->window_size.x;
    a.taps = overscan_linear_taps((float)x / f->frame.x, f->size.x, &a.weight);
    a.gate_taps = overscan_linear_taps(c / f->window_size.x, f->window.z, &a.gate_weight) + f->window.x;
    return a;
}

/// Row y: above and below the gate part the picture continues with rows a whole part's height
/// further down or up, under the part repeated.
overscan_axis_t overscan_frame_row(const overscan_frame_t* f, int y) {
    overscan_axis_t a;
    const float height = f->window_size.y;
    float c = (float)(y - f->offset.y);
    float corner = (float)y;
    a.inside = c >= 0.0f && c < height;
    if (c < 0.0f) {
        const float k = ceil(-c / height);
        corner = (float)y + height * k;
        c += height;
    } else if (c >= height) {
        const float k = floor(c / height);
        corner = (float)y - height * k;
        c -= height;
    }
    a.taps = overscan_linear_taps(corner / f->frame.y, f->size.y, &a.weight);
    a.gate_taps = overscan_linear_taps(c / height, f->window.w, &a.gate_weight) + f->window.y;
    return a;
}

/// Where frame pixel p samples the picture along one axis of n pixels, normalised, in the steps
/// of "kernel_transformation" with no turn (y is divided by the aspect and multiplied back).
float overscan_place(const overscan_frame_t* f, int p, float n, float shift, bool vertical) {
    float u = (float)p / (n - 1.0f) + shift - 0.5f;
    if (vertical) u /= f->aspect;
    u *= f->inverse;
    if (vertical) u *= f->aspect;
    return u + 0.5f;
}

/// Whether a placed position lands in the frame along an axis of n pixels: its pixel, truncated
/// toward zero, lies in [0, n) exactly when it lies in (-1, n). Not a number fails.
bool overscan_lands(float position, float n) {
    const float q = position * n;
    return q > -1.0f && q < n;
}

/// The placed picture at frame pixel p: the picture scaled about the centre and shifted, opaque
/// black where it does not land. A turned frame reads the upright picture a quarter turn back:
/// the turned frame's (u, v) is the picture's (1 - v, u). A picture that comes placed is read as
/// it stands.
float4 overscan_placed_texel(read_texture2d picture, const overscan_frame_t* f, int2 p) {
    if (f->placed) return read_image(picture, p);
    const float2 position = (float2)(overscan_place(f, p.x, f->frame.x, f->shift.x, false),
                                     overscan_place(f, p.y, f->frame.y, f->shift.y, true));
    if (!(overscan_lands(position.x, f->frame.x) && overscan_lands(position.y, f->frame.y)))
        return (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    return read_image(picture, f->turned ? (float2)(1.0f - position.y, position.x) : position);
}

/// The framed picture and the mask of one pixel from the placed picture at its four picture taps
/// (t: x0 y0, x1 y0, x0 y1, x1 y1), the gate colours and masks at its four gate taps, and its
/// column and row.
void overscan_frame_combine(const overscan_axis_t* column, const overscan_axis_t* row, float4 t00, float4 t10,
                            float4 t01, float4 t11, float4 g00, float4 g10, float4 g01, float4 g11, float4 masks,
                            float4* color, float* mask) {
    // Beside a narrower gate part the picture is black.
    float4 base = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    if (!row->inside || column->inside) {
        const float4 w = overscan_bilinear_weights(column->weight, row->weight);
        base = w.x * t00 + w.y * t10 + w.z * t01 + w.w * t11;
    }
    const float4 w = overscan_bilinear_weights(column->gate_weight, row->gate_weight);
    const float4 ov = w.x * g00 + w.y * g10 + w.z * g01 + w.w * g11;
    *color = blend(base, mix(base, ov, ov.w), KRVL_Normal, 1.0f);
    // The mask layer is opaque: what lies under it does not show.
    *mask = clamp(w.x * masks.x + w.y * masks.y + w.z * masks.z + w.w * masks.w, 0.0f, 1.0f);
}

/// Shorthand for the gate pieces and parameters every gate read takes.
#define OVERSCAN_GATE(f, p, mask)                                                                   \
    overscan_gate_texel(gate_left, gate_right, gate_top, gate_bottom, perforation_left, perforation_right, params, \
                        (f)->gain, (p), (f)->gate_size, (mask))

/// One pixel of the framed picture and of the gate mask, at frame pixel (x, y).
///
/// The gate image (and its mask) is composed by overscan_gate_texel; the part `window` of it is
/// laid over the frame with its top-left corner at `offset`. The picture and the gate are each
/// read at the pixel's top-left corner with linear filtering (the mean of the pixel and its left,
/// upper and upper-left neighbours), as the overlay pass read the textures of the passes before.
void overscan_frame_pixel(read_texture2d picture, read_texture2d gate_left, read_texture2d gate_right,
                          read_texture2d gate_top, read_texture2d gate_bottom, read_texture2d perforation_left,
                          read_texture2d perforation_right, const overscan_params_t* params,
                          const overscan_frame_t* f, int x, int y, float4* color, float* mask) {
    const overscan_axis_t column = overscan_frame_column(f, x);
    const overscan_axis_t row = overscan_frame_row(f, y);
    const int2 t = column.taps, u = row.taps;
    const int2 g = column.gate_taps, h = row.gate_taps;
    float m00, m10, m01, m11;
    const float4 g00 = OVERSCAN_GATE(f, (int2)(g.x, h.x), &m00);
    const float4 g10 = OVERSCAN_GATE(f, (int2)(g.y, h.x), &m10);
    const float4 g01 = OVERSCAN_GATE(f, (int2)(g.x, h.y), &m01);
    const float4 g11 = OVERSCAN_GATE(f, (int2)(g.y, h.y), &m11);
    overscan_frame_combine(&column, &row, overscan_placed_texel(picture, f, (int2)(t.x, u.x)),
                           overscan_placed_texel(picture, f, (int2)(t.y, u.x)),
                           overscan_placed_texel(picture, f, (int2)(t.x, u.y)),
                           overscan_placed_texel(picture, f, (int2)(t.y, u.y)), g00, g10, g01, g11,
                           (float4)(m00, m10, m01, m11), color, mask);
}

/// The framed picture and the gate mask of the block of frame pixels from (x0, y0): each pixel as
/// overscan_frame_pixel gives it, written to the destination (turned back upright for a turned
/// frame: frame pixel (x, y) is destination pixel (width - 1 - y, x)).
///
/// Neighbouring pixels read the same placed-picture and gate texels (each pixel's right taps are
/// the next pixel's left ones, its lower taps the next row's upper ones), so the block computes
/// each of them once while it sweeps its columns: about 1.3 per pixel instead of 4. Where the
/// taps do not chain (the rows at the gate part's top and bottom edges, the columns where a
/// narrower part is mirrored) the pixels are computed one by one.
void overscan_frame_block(read_texture2d picture, write_texture2d destination, write_texture2d gate_mask,
                          read_texture2d gate_left, read_texture2d gate_right, read_texture2d gate_top,
                          read_texture2d gate_bottom, read_texture2d perforation_left,
                          read_texture2d perforation_right, const overscan_params_t* params,
                          const overscan_frame_t* f, int x0, int y0) {
    const int destination_width = texture_width(destination);
    const int columns = min(OVERSCAN_FRAME_BLOCK_WIDTH, f->size.x - x0);
    const int rows = min(OVERSCAN_FRAME_BLOCK_HEIGHT, f->size.y - y0);

    overscan_axis_t row[OVERSCAN_FRAME_BLOCK_HEIGHT];
    bool rows_chain = true;
    for (int r = 0; r < rows; ++r) {
        row[r] = overscan_frame_row(f, y0 + r);
        if (r > 0)
            rows_chain = rows_chain && row[r].taps.x == row[r - 1].taps.y &&
                         row[r].gate_taps.x == row[r - 1].gate_taps.y;
    }

    // The placed picture and the gate (colour and mask) at the left and right tap columns of the
    // current pixel column, at tap rows 0..rows: the upper taps of row r at r, its lower ones at
    // r + 1.
    float4 picture_left[OVERSCAN_FRAME_BLOCK_HEIGHT + 1], picture_right[OVERSCAN_FRAME_BLOCK_HEIGHT + 1];
    float4 gate_left_colors[OVERSCAN_FRAME_BLOCK_HEIGHT + 1], gate_right_colors[OVERSCAN_FRAME_BLOCK_HEIGHT + 1];
    float masks_left[OVERSCAN_FRAME_BLOCK_HEIGHT + 1], masks_right[OVERSCAN_FRAME_BLOCK_HEIGHT + 1];
    overscan_axis_t previous;
    for (int q = 0; q < columns; ++q) {
        const int x = x0 + q;
        if (!rows_chain) {
            for (int r = 0; r < rows; ++r) {
                float4 color;
                float mask;
                overscan_frame_pixel(picture, gate_left, gate_right, gate_top, gate_bottom, perforation_left,
                                     perforation_right, params, f, x, y0 + r, &color, &mask);
                const int2 at = f->turned ? (int2)(destination_width - 1 - (y0 + r), x) : (int2)(x, y0 + r);
                write_image(destination, color, at);
                write_image(gate_mask, (float4)(mask, mask, mask, 1.0f), at);
            }
            continue;
        }
        const overscan_axis_t column = overscan_frame_column(f, x);
        const bool picture_chains = q > 0 && column.taps.x == previous.taps.y;
        const bool gate_chains = q > 0 && column.gate_taps.x == previous.gate_taps.y;
        for (int r = 0; r <= rows; ++r) {
            const int picture_row = r < rows ? row[r].taps.x : row[rows - 1].taps.y;
            const int gate_row = r < rows ? row[r].gate_taps.x : row[rows - 1].gate_taps.y;
            picture_left[r] = picture_chains
                                  ? picture_right[r]
                                  : overscan_placed_texel(picture, f, (int2)(column.taps.x, picture_row));
            picture_right[r] = overscan_placed_texel(picture, f, (int2)(column.taps.y, picture_row));
            if (gate_chains) {
                gate_left_colors[r] = gate_right_colors[r];
                masks_left[r] = masks_right[r];
            } else {
                gate_left_colors[r] = OVERSCAN_GATE(f, (int2)(column.gate_taps.x, gate_row), &masks_left[r]);
            }
            gate_right_colors[r] = OVERSCAN_GATE(f, (int2)(column.gate_taps.y, gate_row), &masks_right[r]);
        }
        for (int r = 0; r < rows; ++r) {
            float4 color;
            float mask;
            overscan_frame_combine(&column, &row[r], picture_left[r], picture_right[r], picture_left[r + 1],
                                   picture_right[r + 1], gate_left_colors[r], gate_right_colors[r],
                                   gate_left_colors[r + 1], gate_right_colors[r + 1],
                                   (float4)(masks_left[r], masks_right[r], masks_left[r + 1], masks_right[r + 1]),
                                   &color, &mask);
            const int2 at = f->turned ? (int2)(destination_width - 1 - (y0 + r), x) : (int2)(x, y0 + r);
            write_image(destination, color, at);
            write_image(gate_mask, (float4)(mask, mask, mask, 1.0f), at);
        }
        previous = column;
    }
}

// The block lane-wise: with sixteen lanes a block row is one krvl_lanes value per channel, lane k
// the block's column k. Only the columns vary within a row, so a row's reads differ from lane to
// lane in x alone (a gather per tap column) and every test on y is the same for all lanes.

/// overscan_linear_taps lane by lane.
void lanes_overscan_linear_taps(krvl_lanes s, int n, krvl_int_lanes* i0, krvl_int_lanes* i1, krvl_lanes* weight) {
    const krvl_lanes u = fabs(s - 2.0f * rint(0.5f * s)) * (float)n;
    const krvl_lanes below = floor(u - 0.5f);
    *weight = (u - 0.5f) - below;
    const krvl_int_lanes i = convert_int_lanes(clamp(below, -1.0f, (float)n));
    *i0 = clamp(i, 0, n - 1);
    *i1 = clamp(i + 1, 0, n - 1);
}

/// overscan_layer lane by lane, where `use` is set: the layer left out where its alpha is 0.
krvl_lanes4 lanes_overscan_layer(krvl_lanes4 c, krvl_lanes4 layer, float opacity, krvl_int_lanes use) {
    layer.w *= opacity;
    const krvl_lanes4 b = lanes_blend_normal(c, layer);
    const krvl_int_lanes take = use && layer.w != 0.0f;
    return (krvl_lanes4){select(c.x, b.x, take), select(c.y, b.y, take), select(c.z, b.z, take),
                         select(c.w, b.w, take)};
}

/// overscan_gate_texel at gate texels (x, y), x per lane.
krvl_lanes4 lanes_overscan_gate_texel(read_texture2d gate_left, read_texture2d gate_right, read_texture2d gate_top,
                                      read_texture2d gate_bottom, read_texture2d perforation_left,
                                      read_texture2d perforation_right, const overscan_params_t* params, float gain,
                                      krvl_int_lanes x, int y, int2 size, krvl_lanes* mask) {
    const float opacity = params->opacity;
    const int left_width = texture_width(gate_left);
    const int right_width = texture_width(gate_right);
    const int2 right_size = (int2)(right_width, texture_height(gate_right));
    const int middle = size.x - right_width - left_width;
    krvl_lanes4 c;
    c.x = c.y = c.z = c.w = (krvl_lanes)(0.0f);

    c = lanes_overscan_layer(c, read_lanes_at(gate_left, x, y), opacity, x < left_width);
    const krvl_int_lanes right_x = x - size.x + right_size.x;
    const int right_y = y - size.y + right_size.y;
    if (right_y >= 0 && right_y < size.y)
        c = lanes_overscan_layer(c, read_lanes_at(gate_right, right_x, right_y), opacity,
                                 right_x >= 0 && right_x < size.x);
    const krvl_int_lanes top_x = x - left_width;
    c = lanes_overscan_layer(c, read_lanes_at(gate_top, top_x, y), opacity, top_x >= 0 && top_x < middle);
    const int bottom_y = y - size.y + texture_height(gate_bottom);
    if (bottom_y >= 0 && bottom_y < size.y)
        c = lanes_overscan_layer(c, read_lanes_at(gate_bottom, top_x, bottom_y), opacity,
                                 top_x >= 0 && top_x < middle);

    const float left_opacity = params->perforation.left_opacity;
    const float right_opacity = params->perforation.right_opacity;
    krvl_lanes left_mask = (krvl_lanes)(0.0f), right_mask = (krvl_lanes)(0.0f);
    const int left_hole_y = y - (int)floor(params->perforation.l_offset.y * (float)size.y);
    if (left_hole_y >= 0 && left_hole_y < size.y && left_opacity > 0.0f) {
        const krvl_lanes4 s = read_lanes_at(perforation_left, x, left_hole_y);
        const krvl_int_lanes use = x >= 0 && x < size.x;
        left_mask = select((krvl_lanes)(0.0f), s.w, use);
        c = lanes_overscan_layer(c, s, opacity * left_opacity, use);
    }
    // Mirrored left to right.
    const float2 r_offset = params->perforation.r_offset;
    const krvl_int_lanes right_hole_x = texture_width(perforation_right) - (x - (int)(r_offset.x * (float)size.x));
    const int right_hole_y = y - (int)(r_offset.y * (float)size.y);
    if (right_hole_y >= 0 && right_hole_y < size.y && right_opacity > 0.0f) {
        const krvl_lanes4 s = read_lanes_at(perforation_right, right_hole_x, right_hole_y);
        const krvl_int_lanes use = right_hole_x >= 0 && right_hole_x < size.x;
        right_mask = select((krvl_lanes)(0.0f), s.w, use);
        c = lanes_overscan_layer(c, s, opacity * right_opacity, use);
    }

    // The colour is exposed where its luma is below mid grey, or everywhere with a positive exposure.
    const krvl_int_lanes dark =
        c.x * kIMP_Y_YCbCr_factor.x + c.y * kIMP_Y_YCbCr_factor.y + c.z * kIMP_Y_YCbCr_factor.z < 0.5f;
    const krvl_int_lanes exposed = params->perforation.exposure >= 0.0f ? (krvl_int_lanes)(-1) : dark;
    c.x = select(c.x, clamp(clamp(c.x * gain, 0.0f, 1.0f), 0.0f, 1.0f), exposed);
    c.y = select(c.y, clamp(clamp(c.y * gain, 0.0f, 1.0f), 0.0f, 1.0f), exposed);
    c.z = select(c.z, clamp(clamp(c.z * gain, 0.0f, 1.0f), 0.0f, 1.0f), exposed);
    c.w = select(c.w, clamp(c.w, 0.0f, 1.0f), exposed);
    *mask = clamp(1.0f - (left_mask + right_mask), 0.0f, 1.0f);
    return c;
}

/// The placed picture (overscan_placed_texel) at picture texels (x, y), x per lane, where x's
/// placed positions are `position` and whether they land `lands`.
krvl_lanes4 lanes_overscan_placed(read_texture2d picture, const overscan_frame_t* f, krvl_int_lanes x,
                                  krvl_lanes position, krvl_int_lanes lands, int y) {
    if (f->placed) return read_lanes_at(picture, x, y);
    const float v = overscan_place(f, y, f->frame.y, f->shift.y, true);
    krvl_lanes4 c;
    c.x = c.y = c.z = (krvl_lanes)(0.0f);
    c.w = (krvl_lanes)(1.0f);
    if (!overscan_lands(v, f->frame.y)) return c;
    const krvl_lanes4 t = f->turned ? read_lanes_linear(picture, (krvl_lanes)(1.0f - v), position)
                                    : read_lanes_linear(picture, position, (krvl_lanes)(v));
    return (krvl_lanes4){select(c.x, t.x, lands), select(c.y, t.y, lands), select(c.z, t.z, lands),
                         select(c.w, t.w, lands)};
}

/// Where tap columns x are placed (overscan_place along x, lane by lane) and whether they land.
krvl_lanes lanes_overscan_place_x(const overscan_frame_t* f, krvl_int_lanes x, krvl_int_lanes* lands) {
    krvl_lanes u = lanes_divide(convert_float_lanes(x), f->frame.x - 1.0f) + f->shift.x - 0.5f;
    u *= f->inverse;
    u += 0.5f;
    const krvl_lanes q = u * f->frame.x;
    *lands = q > -1.0f && q < f->frame.x;
    return u;
}

/// Bilinear mix of four taps' values with the weights of their second taps across (a) and down (b).
#define OVERSCAN_LANES_BILINEAR(a, b, v00, v10, v01, v11)                                            \
    ((1.0f - (a)) * (1.0f - (b)) * (v00) + (a) * (1.0f - (b)) * (v10) + (1.0f - (a)) * (b) * (v01) + \
     (a) * (b) * (v11))

/// Shorthand for the gate pieces and parameters every lane-wise gate read takes.
#define OVERSCAN_LANES_GATE(f, x, y, mask)                                                          \
    lanes_overscan_gate_texel(gate_left, gate_right, gate_top, gate_bottom, perforation_left, perforation_right, \
                              params, (f)->gain, (x), (y), (f)->gate_size, (mask))

/// overscan_frame_block with one lane per block column (a block as wide as the lanes): row by
/// row, each row's upper taps taken over from the row above where they are its lower ones.
void lanes_overscan_frame_block(read_texture2d picture, write_texture2d destination, write_texture2d gate_mask,
                                read_texture2d gate_left, read_texture2d gate_right, read_texture2d gate_top,
                                read_texture2d gate_bottom, read_texture2d perforation_left,
                                read_texture2d perforation_right, const overscan_params_t* params,
                                const overscan_frame_t* f, int x0, int y0) {
    const int destination_width = texture_width(destination);
    const int rows = min(OVERSCAN_FRAME_BLOCK_HEIGHT, f->size.y - y0);

    // The columns (overscan_frame_column), lane by lane.
    const krvl_lanes x = (float)x0 + krvl_lane_index();
    const krvl_lanes c = x - (float)f->offset.x;
    const krvl_int_lanes inside = c >= 0.0f && c < f->window_size.x;
    krvl_int_lanes t0, t1, g0, g1;
    krvl_lanes weight, gate_weight;
    lanes_overscan_linear_taps(lanes_divide(x, f->frame.x), f->size.x, &t0, &t1, &weight);
    lanes_overscan_linear_taps(lanes_divide(c, f->window_size.x), f->window.z, &g0, &g1, &gate_weight);
    g0 += f->window.x;
    g1 += f->window.x;
    krvl_int_lanes lands0, lands1;
    const krvl_lanes place0 = lanes_overscan_place_x(f, t0, &lands0), place1 = lanes_overscan_place_x(f, t1, &lands1);

    krvl_lanes4 p00, p10, p01, p11, q00, q10, q01, q11;
    krvl_lanes m00, m10, m01, m11;
    overscan_axis_t previous;
    for (int r = 0; r < rows; ++r) {
        const int y = y0 + r;
        const overscan_axis_t row = overscan_frame_row(f, y);
        if (r > 0 && row.taps.x == previous.taps.y) {
            p00 = p01;
            p10 = p11;
        } else {
            p00 = lanes_overscan_placed(picture, f, t0, place0, lands0, row.taps.x);
            p10 = lanes_overscan_placed(picture, f, t1, place1, lands1, row.taps.x);
        }
        p01 = lanes_overscan_placed(picture, f, t0, place0, lands0, row.taps.y);
        p11 = lanes_overscan_placed(picture, f, t1, place1, lands1, row.taps.y);
        if (r > 0 && row.gate_taps.x == previous.gate_taps.y) {
            q00 = q01;
            q10 = q11;
            m00 = m01;
            m10 = m11;
        } else {
            q00 = OVERSCAN_LANES_GATE(f, g0, row.gate_taps.x, &m00);
            q10 = OVERSCAN_LANES_GATE(f, g1, row.gate_taps.x, &m10);
        }
        q01 = OVERSCAN_LANES_GATE(f, g0, row.gate_taps.y, &m01);
        q11 = OVERSCAN_LANES_GATE(f, g1, row.gate_taps.y, &m11);
        previous = row;

        // Beside a narrower gate part the picture is black.
        const krvl_int_lanes shown = row.inside ? inside : (krvl_int_lanes)(-1);
        const float b = row.weight, e = row.gate_weight;
        const krvl_lanes4 base = {
            select((krvl_lanes)(0.0f), OVERSCAN_LANES_BILINEAR(weight, b, p00.x, p10.x, p01.x, p11.x), shown),
            select((krvl_lanes)(0.0f), OVERSCAN_LANES_BILINEAR(weight, b, p00.y, p10.y, p01.y, p11.y), shown),
            select((krvl_lanes)(0.0f), OVERSCAN_LANES_BILINEAR(weight, b, p00.z, p10.z, p01.z, p11.z), shown),
            select((krvl_lanes)(1.0f), OVERSCAN_LANES_BILINEAR(weight, b, p00.w, p10.w, p01.w, p11.w), shown)};
        const krvl_lanes4 ov = {OVERSCAN_LANES_BILINEAR(gate_weight, e, q00.x, q10.x, q01.x, q11.x),
                                OVERSCAN_LANES_BILINEAR(gate_weight, e, q00.y, q10.y, q01.y, q11.y),
                                OVERSCAN_LANES_BILINEAR(gate_weight, e, q00.z, q10.z, q01.z, q11.z),
                                OVERSCAN_LANES_BILINEAR(gate_weight, e, q00.w, q10.w, q01.w, q11.w)};
        const krvl_lanes one = (krvl_lanes)(1.0f);
        const krvl_lanes4 color =
            lanes_blend_rgba(base, lanes_mix4(base, ov, ov.w), KRVL_Normal, (krvl_lanes4){one, one, one, one});
        // The mask layer is opaque: what lies under it does not show.
        const krvl_lanes m = clamp(OVERSCAN_LANES_BILINEAR(gate_weight, e, m00, m10, m01, m11), 0.0f, 1.0f);
        const krvl_lanes4 masks = {m, m, m, one};
        if (f->turned) {
            // A frame row is a destination column: texel by texel.
#pragma unroll
            for (int k = 0; k < KRVL_LANES; ++k) {
                if (x0 + k >= f->size.x) break;
                const int2 at = (int2)(destination_width - 1 - y, x0 + k);
                write_image(destination, lane_texel(color, k), at);
                write_image(gate_mask, lane_texel(masks, k), at);
            }
        } else {
            write_lanes(destination, color, (int2)(x0, y));
            write_lanes(gate_mask, masks, (int2)(x0, y));
        }
    }
}

/// The framed picture and the gate mask of one frame (overscan_frame_pixel), a work item per
/// block of OVERSCAN_FRAME_BLOCK_WIDTH x OVERSCAN_FRAME_BLOCK_HEIGHT frame pixels. A turned frame
/// is worked on a quarter turn to the left: its size is the destination's with width and height
/// exchanged.
__kernel void kernel_korvell_overscan_frame(read_texture2d picture, write_texture2d destination,
                                            write_texture2d gate_mask, read_texture2d gate_left,
                                            read_texture2d gate_right, read_texture2d gate_top,
                                            read_texture2d gate_bottom, read_texture2d perforation_left,
                                            read_texture2d perforation_right, overscan_params_t params,
                                            int2 gate_size, int4 gate_window, int2 gate_offset, float zoom,
                                            float2 shift, uint placed, uint turned) {
    const int2 destination_size = (int2)(texture_width(destination), texture_height(destination));
    overscan_frame_t f;
    f.turned = turned != 0u;
    f.placed = placed != 0u;
    f.size = f.turned ? destination_size.yx : destination_size;
    f.frame = convert_float2(f.size);
    f.inverse = zoom <= 0.0f ? 100000.0f : 1.0f / zoom;
    f.aspect = (f.frame.x * zoom) / (f.frame.y * zoom);
    f.shift = shift;
    f.window = gate_window;
    f.window_size = convert_float2(gate_window.zw);
    f.offset = gate_offset;
    f.gate_size = gate_size;
    f.gain = exp2(params.perforation.exposure);
    const int x0 = (int)get_global_id(0) * OVERSCAN_FRAME_BLOCK_WIDTH;
    const int y0 = (int)get_global_id(1) * OVERSCAN_FRAME_BLOCK_HEIGHT;
    if (x0 >= f.size.x || y0 >= f.size.y) return;
    // Blocks as wide as the lanes (buffer storage) go lane-wise; one-lane builds keep the pixel form.
    if (KRVL_LANES == OVERSCAN_FRAME_BLOCK_WIDTH)
        lanes_overscan_frame_block(picture, destination, gate_mask, gate_left, gate_right, gate_top, gate_bottom,
                                   perforation_left, perforation_right, &params, &f, x0, y0);
    else
        overscan_frame_block(picture, destination, gate_mask, gate_left, gate_right, gate_top, gate_bottom,
                             perforation_left, perforation_right, &params, &f, x0, y0);
}

#undef OVERSCAN_GATE
#undef OVERSCAN_LANES_GATE
#undef OVERSCAN_LANES_BILINEAR

#endif
