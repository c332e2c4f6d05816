// Procedural grain helpers: gradient noise animated by a timer, a hash noise for rotations, a
// coordinate rotation with aspect correction, the overlay blend that lays grain over a picture,
// and Gaussian tonal weights (also used by the colour head and the film compression). No kernel
// functions. Single precision throughout; vector operations are per component.
#ifndef KORVELL_SHADERS_SHARED_GRAIN_UTILS_H
#define KORVELL_SHADERS_SHARED_GRAIN_UTILS_H

#include "gpu/kernels/lib.h"

/// Overlay of `blend` on `base`: multiply below 0.5, screen above; blend 0.5 is neutral.
float3 blendOverlay(float3 base, float3 blend) {
    const float3 multiply = 2.0f * base * blend;
    const float3 screen = 1.0f - 2.0f * (1.0f - base) * (1.0f - blend);
    return clamp(select(screen, multiply, islessequal(base, (float3)(0.5f))), 0.0f, 1.0f);
}

/// blendOverlay of one channel over lanes.
krvl_lanes lanes_blend_overlay(krvl_lanes base, krvl_lanes blend) {
    const krvl_lanes multiply = 2.0f * base * blend;
    const krvl_lanes screen = 1.0f - 2.0f * (1.0f - base) * (1.0f - blend);
    return clamp(base <= 0.5f ? multiply : screen, 0.0f, 1.0f);
}

float geforce_pow2(float x) { return x * x; }
float op_pow(float x) { return x * x; }

/// Gaussian bump of width 0.2 around mu.
float get_grain_opacity(float luma, float mu) {
    const float d = (luma - mu) / 0.2f;
    return exp(-0.5f * d * d);
}

/// Gaussian bump of width `point` around mu: a tonal band weight.
float get_split_opacity(float luma, float mu, float point) {
    const float d = (luma - mu) / point;
    return exp(-0.5f * d * d);
}

/// get_split_opacity over lanes.
krvl_lanes lanes_split_opacity(krvl_lanes luma, float mu, float point) {
    const krvl_lanes d = (luma - mu) / point;
    return exp(-0.5f * d * d);
}

/// The highlight weight of the film compression; the same bell as get_split_opacity.
float get_split_compression(float luma, float mu, float point) { return get_split_opacity(luma, mu, point); }

float4 grad4(float j, float4 ip) {
    const float3 p = floor(fract(j * ip.xyz) * 7.0f) * ip.z - 1.0f;
    return (float4)(p, 1.5f - (fabs(p.x) + fabs(p.y) + fabs(p.z)));
}

/// Depends on the exact bits of t and v through random(): the same inputs give the same output
/// on every device.
float4 snoise(float t, float4 v) {
    const float r = random(v);
    const float4 q = mix((float4)(r), (float4)(t), (float4)(t) * v);
    const float u = random(q);
    return grad4(0.5f, (float4)(u));
}

/// Four pseudo-random values in [-1, 1) from a position and a timer.
float4 rnm(float2 tc, float timer) {
    const float noise = sin(dot(tc + (float2)(timer, timer), (float2)(12.9898f, 78.233f))) * 43758.5453f;
    return (float4)(fract(noise), fract(noise * 1.2154f), fract(noise * 1.3453f), fract(noise * 1.3647f)) * 2.0f - 1.0f;
}

float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

/// The gradients of a noise cell's four corners (i, j) in x and y at one lattice height.
typedef struct {
    float3 c00;
    float3 c01;
    float3 c10;
    float3 c11;
} KRVL_CellGradients;

/// The hashes of the four corners of the cell whose lattice position is pi (x and y).
float4 pnoise3D_cell_hashes(float2 pi, float timer, float permTexUnit) {
    return (float4)(rnm(pi, timer).w, rnm(pi + (float2)(0.0f, permTexUnit), timer).w,
                    rnm(pi + (float2)(permTexUnit, 0.0f), timer).w, rnm(pi + (float2)(permTexUnit, permTexUnit), timer).w);
}

/// The corner gradients at lattice height z from the cell's hashes.
KRVL_CellGradients pnoise3D_gradients(float4 hashes, float z, float timer) {
    KRVL_CellGradients g;
    g.c00 = rnm((float2)(hashes.x, z), timer).xyz * 4.0f - 1.0f;
    g.c01 = rnm((float2)(hashes.y, z), timer).xyz * 4.0f - 1.0f;
    g.c10 = rnm((float2)(hashes.z, z), timer).xyz * 4.0f - 1.0f;
    g.c11 = rnm((float2)(hashes.w, z), timer).xyz * 4.0f - 1.0f;
    return g;
}

/// The noise at position pf inside the cell from the gradients of its lower and upper corners.
float pnoise3D_blend(float3 pf, KRVL_CellGradients lower, KRVL_CellGradients upper) {
    const float n000 = dot(lower.c00, pf);
    const float n001 = dot(upper.c00, pf - (float3)(0.0f, 0.0f, 1.0f));
    const float n010 = dot(lower.c01, pf - (float3)(0.0f, 1.0f, 0.0f));
    const float n011 = dot(upper.c01, pf - (float3)(0.0f, 1.0f, 1.0f));
    const float n100 = dot(lower.c10, pf - (float3)(1.0f, 0.0f, 0.0f));
    const float n101 = dot(upper.c10, pf - (float3)(1.0f, 0.0f, 1.0f));
    const float n110 = dot(lower.c11, pf - (float3)(1.0f, 1.0f, 0.0f));
    const float n111 = dot(upper.c11, pf - (float3)(1.0f));

    const float4 n_x = mix((float4)(n000, n001, n010, n011), (float4)(n100, n101, n110, n111), fade(pf.x));
    const float2 n_xy = mix(n_x.xy, n_x.zw, fade(pf.y));
    return mix(n_xy.x, n_xy.y, fade(pf.z));
}

/// Perlin-style gradient noise on a unit lattice, the grain's base texture; rnm supplies the
/// corner gradients, so the noise is 0 at every lattice point.
float pnoise3D(float3 p, float timer, float permTexUnit) {
    const float half_unit = 0.5f * permTexUnit;
    const float3 pi = permTexUnit * floor(p) + half_unit;
    const float3 pf = fracf(p);
    const float4 hashes = pnoise3D_cell_hashes(pi.xy, timer, permTexUnit);
    return pnoise3D_blend(pf, pnoise3D_gradients(hashes, pi.z, timer),
                          pnoise3D_gradients(hashes, pi.z + permTexUnit, timer));
}

/// An integer hash (the output permutation of PCG after one step of its generator): every input
/// bit reaches every output bit at a few integer operations, where rnm's sin is a library call
/// with an argument reduction on CPU devices.
uint KRVL_OVERLOADABLE grain_hash(uint v) {
    const uint state = v * 747796405u + 2891336453u;
    const uint word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}
uint4 KRVL_OVERLOADABLE grain_hash(uint4 v) {
    const uint4 state = v * 747796405u + 2891336453u;
    const uint4 word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

/// The seed of a noise timer: its exact bits, mixed.
uint grain_seed(float timer) { return grain_hash(as_uint(timer)); }

/// The hashes of the four corners (x, y) = (0, 0), (0, 1), (1, 0), (1, 1) of the lattice cell
/// whose lower corner is `cell`, under a seed.
uint4 grain_cell_hashes(int2 cell, uint seed) {
    const uint y0 = grain_hash(as_uint(cell.y) ^ seed);
    const uint y1 = grain_hash(as_uint(cell.y + 1) ^ seed);
    const uint x0 = as_uint(cell.x);
    const uint x1 = as_uint(cell.x + 1);
    return grain_hash((uint4)(x0 + y0, x0 + y1, x1 + y0, x1 + y1));
}

/// Gradient noise at p on the lattice layer z from the hashes of p's cell: 0 at the lattice
/// points. Each corner's gradient has x and y uniform in [-5, 3), the 4 u - 1 of values u uniform
/// in [-1, 1) that pnoise3D takes from rnm, here from the low and high 16 bits of one hash. The
/// layer is an integer height, where pnoise3D's blend towards the next layer has weight 0, so the
/// gradients' third component never counts.
float grain_noise(float2 p, uint4 corners, uint z) {
    const float2 pf = p - floor(p);
    const uint4 h = grain_hash(corners ^ (uint4)(z * 0x9e3779b9u));
    const float4 gx = convert_float4(h & 0xffffu) * (8.0f / 65536.0f) + (4.0f / 65536.0f - 5.0f);
    const float4 gy = convert_float4(h >> 16u) * (8.0f / 65536.0f) + (4.0f / 65536.0f - 5.0f);
    const float4 n = gx * (pf.x - (float4)(0.0f, 0.0f, 1.0f, 1.0f)) + gy * (pf.y - (float4)(0.0f, 1.0f, 0.0f, 1.0f));
    const float2 nx = mix(n.xy, n.zw, fade(pf.x));
    return mix(nx.x, nx.y, fade(pf.y));
}

/// Rotates normalised coordinates by `angle` (radians) about the centre of a width x height
/// frame, with the aspect ratio taken out so the rotation is round in pixels.
float2 coord_rot(float2 tc, float angle, float width, float height) {
    const float aspect = width / height;
    const float x = tc.x * 2.0f - 1.0f;
    const float y = tc.y * 2.0f - 1.0f;
    const float c = cos(angle);
    const float s = sin(angle);
    const float rot_x = x * aspect * c - y * s;
    const float rot_y = y * c + x * aspect * s;
    return (float2)(rot_x / aspect * 0.5f + 0.5f, rot_y * 0.5f + 0.5f);
}

/// grain_hash of each lane.
krvl_uint_lanes lanes_grain_hash(krvl_uint_lanes v) {
    const krvl_uint_lanes state = v * 747796405u + 2891336453u;
    const krvl_uint_lanes word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

/// The corner hashes of grain_cell_hashes, one cell per lane: (x, y) = (0, 0), (0, 1), (1, 0),
/// (1, 1) from the lower corner.
typedef struct {
    krvl_uint_lanes c00, c01, c10, c11;
} krvl_lanes_cell;

krvl_lanes_cell lanes_grain_cell_hashes(krvl_int_lanes cell_x, krvl_int_lanes cell_y, uint seed) {
    const krvl_uint_lanes y0 = lanes_grain_hash(as_uint_lanes(cell_y) ^ seed);
    const krvl_uint_lanes y1 = lanes_grain_hash(as_uint_lanes(cell_y + 1) ^ seed);
    const krvl_uint_lanes x0 = as_uint_lanes(cell_x);
    const krvl_uint_lanes x1 = as_uint_lanes(cell_x + 1);
    krvl_lanes_cell c;
    c.c00 = lanes_grain_hash(x0 + y0);
    c.c01 = lanes_grain_hash(x0 + y1);
    c.c10 = lanes_grain_hash(x1 + y0);
    c.c11 = lanes_grain_hash(x1 + y1);
    return c;
}

/// One corner's term of grain_noise: its gradient from the hash h dotted with the offset (dx, dy)
/// from the corner.
krvl_lanes lanes_grain_corner(krvl_uint_lanes h, krvl_lanes dx, krvl_lanes dy) {
    const krvl_lanes gx = convert_float_lanes(h & 0xffffu) * (8.0f / 65536.0f) + (4.0f / 65536.0f - 5.0f);
    const krvl_lanes gy = convert_float_lanes(h >> 16u) * (8.0f / 65536.0f) + (4.0f / 65536.0f - 5.0f);
    return gx * dx + gy * dy;
}

/// grain_noise of each lane at (px, py) from the hashes of its cell.
krvl_lanes lanes_grain_noise(krvl_lanes px, krvl_lanes py, krvl_lanes_cell cell, uint z) {
    const krvl_lanes fx = px - floor(px);
    const krvl_lanes fy = py - floor(py);
    const uint salt = z * 0x9e3779b9u;
    const krvl_lanes n00 = lanes_grain_corner(lanes_grain_hash(cell.c00 ^ salt), fx, fy);
    const krvl_lanes n01 = lanes_grain_corner(lanes_grain_hash(cell.c01 ^ salt), fx, fy - 1.0f);
    const krvl_lanes n10 = lanes_grain_corner(lanes_grain_hash(cell.c10 ^ salt), fx - 1.0f, fy);
    const krvl_lanes n11 = lanes_grain_corner(lanes_grain_hash(cell.c11 ^ salt), fx - 1.0f, fy - 1.0f);
    const krvl_lanes wx = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
    const krvl_lanes wy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
    return mix(mix(n00, n10, wx), mix(n01, n11, wx), wy);
}

/// hash (gpu/kernels/hash_utils.h) of each lane.
krvl_uint_lanes lanes_hash(krvl_uint_lanes x) {
    x += x << 10;
    x ^= x >> 6;
    x += x << 3;
    x ^= x >> 11;
    x += x << 15;
    return x;
}

/// random((float4)(x, y, z, w)) of each lane: a value in [0, 1) from the exact bits.
krvl_lanes lanes_random4(krvl_lanes x, krvl_lanes y, krvl_lanes z, krvl_lanes w) {
    const krvl_uint_lanes h = lanes_hash(as_uint_lanes(x) ^ lanes_hash(as_uint_lanes(y)) ^
                                         lanes_hash(as_uint_lanes(z)) ^ lanes_hash(as_uint_lanes(w)));
    return as_float_lanes((h & ieeeMantissa) | ieeeOne) - 1.0f;
}

/// snoise(t, (float4)(x, y, z, w)).x of each lane; its y and z are the same value.
krvl_lanes lanes_snoise(float t, krvl_lanes x, float y, float z, float w) {
    const krvl_lanes r = lanes_random4(x, (krvl_lanes)(y), (krvl_lanes)(z), (krvl_lanes)(w));
    const krvl_lanes tl = (krvl_lanes)(t);
    const krvl_lanes u = lanes_random4(mix(r, tl, tl * x), mix(r, tl, (krvl_lanes)(t * y)),
                                       mix(r, tl, (krvl_lanes)(t * z)), mix(r, tl, (krvl_lanes)(t * w)));
    // grad4(0.5, u).x
    const krvl_lanes h = 0.5f * u;
    return floor((h - floor(h)) * 7.0f) * u - 1.0f;
}

/// coord_rot of each lane's (tx, ty) by the angle whose cosine and sine are c and s.
void lanes_coord_rot(krvl_lanes tx, krvl_lanes ty, krvl_lanes c, krvl_lanes s, float width, float height,
                     krvl_lanes* rx, krvl_lanes* ry) {
    const float aspect = width / height;
    const krvl_lanes x = tx * 2.0f - 1.0f;
    const krvl_lanes y = ty * 2.0f - 1.0f;
    const krvl_lanes rot_x = x * aspect * c - y * s;
    const krvl_lanes rot_y = y * c + x * aspect * s;
    *rx = lanes_divide(rot_x, aspect) * 0.5f + 0.5f;
    *ry = rot_y * 0.5f + 0.5f;
}

#endif
