// The texture layer: the only place where kernels meet texture storage. Kernels declare texture
// parameters with the types below, ask sizes with texture_width/height/depth and read and write
// with read_image/sample_image/write_image; nothing else calls read_image*, write_image* or
// get_image_*, or names image or sampler types.
//
// Parameter types: read_texture1d, write_texture1d, read_texture2d, write_texture2d,
// read_write_texture2d, read_texture3d, write_texture3d, read_write_texture3d.
//
// Reads (every texture is RGBA, read as float4 whatever its storage: float32, float16, or 8- and
// 16-bit unsigned normalised):
//   read_image(texture, int / int2 / int3)      nearest, pixel coordinates, clamped to the edge
//   read_image(texture, float / float2 / float3) linear, normalised coordinates, mirrored repeat
//   read_image(texture3d, float4 c)               as the float3 form at c.xyz
//   read_image(texture1d, float4 c)               per-channel curve lookup; w is c.w
//   read_image(read_write texture, int2 / int3)   the texel itself (inside the texture only)
//   sample_image(texture, float / float2 / float3, kind)
//       any sampler kind: KRVL_SAMPLE_PIXEL or KRVL_SAMPLE_NORMALIZED coordinates, one addressing
//       mode (KRVL_SAMPLE_ADDRESS_NONE, _CLAMP_TO_EDGE, _CLAMP, _REPEAT, _MIRRORED_REPEAT) and
//       KRVL_SAMPLE_NEAREST or KRVL_SAMPLE_LINEAR, or'ed; `kind` must be a constant. CLAMP reads
//       (0, 0, 0, 0) beyond the border. Repeat modes need normalised coordinates (with pixel
//       coordinates they clamp to the edge), and NONE needs coordinates inside the texture.
// Writes: write_image(texture, float4 colour, int / int2 / int3); a texel outside is not written.
//
// Two storage forms, chosen when the program is built for a device: OpenCL images (graphics
// cards, whose samplers filter in hardware), or, when the build defines KORVELL_TEXTURE_BUFFERS,
// one global buffer per texture (CPU devices, where an image access is an out-of-line library
// call that also keeps the loop from being vectorised). A buffer texture starts with a 16-byte
// header (width, height, depth, storage format as 32-bit unsigned integers; the format numbers are
// those of TextureDesc::PixelFormat) followed by the texels, x fastest, then y, then z. Its
// filtering follows the OpenCL specification's addressing and filtering formulas, so both forms
// give the same pixels.
//
// The build keeps this header out of its own preprocessing and puts it in front of the embedded
// text as it stands (gpu/CMakeLists.txt), so the form is still open there: this header must not
// use macros of the other kernel headers, and no other header may test KORVELL_TEXTURE_BUFFERS.
#ifndef KORVELL_KERNELS_TEXTURE_H
#define KORVELL_KERNELS_TEXTURE_H

#define KRVL_TEXTURE_OVERLOADABLE __attribute__((overloadable))
// Every access is inlined into its kernel: a call per texel is what makes image access slow on
// CPU devices.
#define KRVL_TEXTURE_INLINE __attribute__((always_inline))
#define KRVL_TEXTURE_API __attribute__((overloadable, always_inline))

// Sampler kinds of sample_image (the values of the matching OpenCL sampler bits).
#define KRVL_SAMPLE_PIXEL 0x0
#define KRVL_SAMPLE_NORMALIZED 0x1
#define KRVL_SAMPLE_ADDRESS_NONE 0x0
#define KRVL_SAMPLE_CLAMP_TO_EDGE 0x2
#define KRVL_SAMPLE_CLAMP 0x4
#define KRVL_SAMPLE_REPEAT 0x6
#define KRVL_SAMPLE_MIRRORED_REPEAT 0x8
#define KRVL_SAMPLE_NEAREST 0x10
#define KRVL_SAMPLE_LINEAR 0x20

#define KRVL_SAMPLE_ADDRESS_MASK 0xE
#define KRVL_SAMPLE_FILTER_MASK 0x30

#ifndef KORVELL_TEXTURE_BUFFERS

// ---------------------------------------------------------------------------------------------
// Image form.

#define read_texture1d __read_only image1d_t
#define write_texture1d __write_only image1d_t
#define read_texture2d __read_only image2d_t
#define write_texture2d __write_only image2d_t
#define read_write_texture2d __read_write image2d_t
#define read_texture3d __read_only image3d_t
#define write_texture3d __write_only image3d_t
#define read_write_texture3d __read_write image3d_t

#define texture_width(texture) get_image_width(texture)
#define texture_height(texture) get_image_height(texture)
#define texture_depth(texture) get_image_depth(texture)

/// Normalised coordinates, mirrored beyond the border, linear filtering.
__constant sampler_t linear_normalized_sampler =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_MIRRORED_REPEAT | CLK_FILTER_LINEAR;
/// Pixel coordinates, clamped to the edge texel, no filtering.
__constant sampler_t nearest_sampler =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture1d image, int position) {
    return read_imagef(image, nearest_sampler, position);
}
float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture1d image, float coordinate) {
    return read_imagef(image, linear_normalized_sampler, coordinate);
}
float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture1d image, float4 c) {
    return (float4)(read_imagef(image, linear_normalized_sampler, c.x).x,
                    read_imagef(image, linear_normalized_sampler, c.y).y,
                    read_imagef(image, linear_normalized_sampler, c.z).z, c.w);
}
void KRVL_TEXTURE_OVERLOADABLE write_image(write_texture1d image, float4 color, int position) {
    write_imagef(image, position, color);
}

float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture2d image, int2 position) {
    return read_imagef(image, nearest_sampler, position);
}
float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture2d image, float2 coordinates) {
    return read_imagef(image, linear_normalized_sampler, coordinates);
}
void KRVL_TEXTURE_OVERLOADABLE write_image(write_texture2d image, float4 color, int2 position) {
    write_imagef(image, position, color);
}
float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_write_texture2d image, int2 position) {
    return read_imagef(image, position);
}
void KRVL_TEXTURE_OVERLOADABLE write_image(read_write_texture2d image, float4 color, int2 position) {
    write_imagef(image, position, color);
}

float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture3d image, int3 position) {
    return read_imagef(image, nearest_sampler, (int4)(position, 0));
}
float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture3d image, float3 coordinates) {
    return read_imagef(image, linear_normalized_sampler, (float4)(coordinates, 0.0f));
}
float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_texture3d image, float4 coordinates) {
    return read_imagef(image, linear_normalized_sampler, (float4)(coordinates.xyz, 0.0f));
}
void KRVL_TEXTURE_OVERLOADABLE write_image(write_texture3d image, float4 color, int3 position) {
    write_imagef(image, (int4)(position, 0), color);
}
float4 KRVL_TEXTURE_OVERLOADABLE read_image(read_write_texture3d image, int3 position) {
    return read_imagef(image, (int4)(position, 0));
}
void KRVL_TEXTURE_OVERLOADABLE write_image(read_write_texture3d image, float4 color, int3 position) {
    write_imagef(image, (int4)(position, 0), color);
}

// One case per sampler kind: a sampler must be a constant. The repeat modes with pixel
// coordinates are not valid OpenCL samplers; they clamp to the edge, as in the buffer form.
#define KRVL_SAMPLE_CASE(kind, sampler_bits)                                                        \
    case (kind): {                                                                                  \
        const sampler_t sampler = (sampler_bits);                                                   \
        return read_imagef(image, sampler, coordinates);                                            \
    }
#define KRVL_SAMPLE_FILTER_CASES(filter)                                                            \
    KRVL_SAMPLE_CASE(0x0 | filter, 0x0 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x2 | filter, 0x2 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x4 | filter, 0x4 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x6 | filter, 0x2 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x8 | filter, 0x2 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x1 | filter, 0x1 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x3 | filter, 0x3 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x5 | filter, 0x5 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x7 | filter, 0x7 | filter)                                                    \
    KRVL_SAMPLE_CASE(0x9 | filter, 0x9 | filter)
#define KRVL_SAMPLE_SWITCH(kind)                                                                    \
    switch (kind) {                                                                                 \
        KRVL_SAMPLE_FILTER_CASES(0x10)                                                              \
        KRVL_SAMPLE_FILTER_CASES(0x20)                                                              \
    }                                                                                               \
    return (float4)(0.0f)

float4 KRVL_TEXTURE_OVERLOADABLE sample_image(read_texture1d image, float coordinates, int kind) {
    KRVL_SAMPLE_SWITCH(kind);
}
float4 KRVL_TEXTURE_OVERLOADABLE sample_image(read_texture2d image, float2 coordinates, int kind) {
    KRVL_SAMPLE_SWITCH(kind);
}
float4 KRVL_TEXTURE_OVERLOADABLE sample_image(read_texture3d image, float3 c, int kind) {
    const float4 coordinates = (float4)(c, 0.0f);
    KRVL_SAMPLE_SWITCH(kind);
}

#undef KRVL_SAMPLE_SWITCH
#undef KRVL_SAMPLE_FILTER_CASES
#undef KRVL_SAMPLE_CASE

#else

// ---------------------------------------------------------------------------------------------
// Buffer form. Each texture type is a header record of its own, so that overloads by dimension
// and access stay apart exactly as with the image types.

#define KRVL_TEXTURE_HEADER(name)                                                                   \
    typedef struct {                                                                                \
        uint width;                                                                                 \
        uint height;                                                                                \
        uint depth;                                                                                 \
        uint format;                                                                                \
    } name;
KRVL_TEXTURE_HEADER(krvl_read_texture1d)
KRVL_TEXTURE_HEADER(krvl_write_texture1d)
KRVL_TEXTURE_HEADER(krvl_read_texture2d)
KRVL_TEXTURE_HEADER(krvl_write_texture2d)
KRVL_TEXTURE_HEADER(krvl_read_write_texture2d)
KRVL_TEXTURE_HEADER(krvl_read_texture3d)
KRVL_TEXTURE_HEADER(krvl_write_texture3d)
KRVL_TEXTURE_HEADER(krvl_read_write_texture3d)
#undef KRVL_TEXTURE_HEADER

#define read_texture1d __global const krvl_read_texture1d*
#define write_texture1d __global krvl_write_texture1d*
#define read_texture2d __global const krvl_read_texture2d*
#define write_texture2d __global krvl_write_texture2d*
#define read_write_texture2d __global krvl_read_write_texture2d*
#define read_texture3d __global const krvl_read_texture3d*
#define write_texture3d __global krvl_write_texture3d*
#define read_write_texture3d __global krvl_read_write_texture3d*

#define texture_width(texture) ((int)(texture)->width)
#define texture_height(texture) ((int)(texture)->height)
#define texture_depth(texture) ((int)(texture)->depth)

// Storage formats (TextureDesc::PixelFormat).
#define KRVL_STORAGE_FLOAT16 0u
#define KRVL_STORAGE_FLOAT32 1u
#define KRVL_STORAGE_UNORM8 2u
#define KRVL_STORAGE_UNORM16 3u

// The vector load and store built-ins are not usable on global pointers in every OpenCL 2.0
// compiler (PoCL declares only their generic-pointer forms but compiles without the generic
// address space), so texels are read through typed pointers and half floats converted here.

/// Half-float bits to float, exactly (subnormals, infinities and NaNs included).
float4 KRVL_TEXTURE_INLINE krvl_half_to_float(ushort4 half_bits) {
    const uint4 bits = convert_uint4(half_bits);
    const uint4 magnitude = bits & 0x7FFFu;
    const uint4 normal = (magnitude << 13) + ((127u - 15u) << 23);
    const uint4 subnormal = as_uint4(convert_float4(magnitude) * 0x1.0p-24f);
    uint4 result = select(normal, subnormal, magnitude < 0x400u);
    result = select(result, (magnitude << 13) | 0x7F800000u, magnitude >= 0x7C00u);
    return as_float4(result | ((bits & 0x8000u) << 16));
}

/// Float to half-float bits, rounded to nearest even; beyond the half range infinity, NaN stays NaN.
ushort4 KRVL_TEXTURE_INLINE krvl_float_to_half(float4 value) {
    const uint4 bits = as_uint4(value);
    const uint4 sign = bits & 0x80000000u;
    const uint4 magnitude = bits ^ sign;
    // Below the smallest normal half: an addition aligns the ten mantissa bits at the bottom and
    // rounds to nearest even.
    const uint4 subnormal = as_uint4(as_float4(magnitude) + 0.5f) - 0x3F000000u;
    const uint4 normal = (magnitude + (((15u - 127u) << 23) + 0xFFFu) + ((magnitude >> 13) & 1u)) >> 13;
    uint4 result = select(normal, subnormal, magnitude < (113u << 23));
    result = select(result, select((uint4)(0x7C00u), (uint4)(0x7E00u), magnitude > 0x7F800000u),
                    magnitude >= (143u << 23));
    return convert_ushort4(result | (sign >> 16));
}

/// Texel `index` of the texels that follow a header, converted to float as an image read does.
float4 KRVL_TEXTURE_INLINE krvl_texel_load(__global const void* header, uint format, int index) {
    __global const uchar* texels = (__global const uchar*)header + 16;
    if (format == KRVL_STORAGE_FLOAT32) return ((__global const float4*)texels)[index];
    if (format == KRVL_STORAGE_FLOAT16) return krvl_half_to_float(((__global const ushort4*)texels)[index]);
    if (format == KRVL_STORAGE_UNORM8) return convert_float4(((__global const uchar4*)texels)[index]) / 255.0f;
    return convert_float4(((__global const ushort4*)texels)[index]) / 65535.0f;
}

/// Stores texel `index` with the conversions of an image write (round to nearest even).
void KRVL_TEXTURE_INLINE krvl_texel_store(__global void* header, uint format, int index, float4 color) {
    __global uchar* texels = (__global uchar*)header + 16;
    if (format == KRVL_STORAGE_FLOAT32) ((__global float4*)texels)[index] = color;
    else if (format == KRVL_STORAGE_FLOAT16) ((__global ushort4*)texels)[index] = krvl_float_to_half(color);
    else if (format == KRVL_STORAGE_UNORM8) ((__global uchar4*)texels)[index] = convert_uchar4_sat_rte(color * 255.0f);
    else ((__global ushort4*)texels)[index] = convert_ushort4_sat_rte(color * 65535.0f);
}

// Texel access by integer position: reads clamp to the edge, writes outside are dropped.
#define KRVL_TEXTURE_INDEX_2D(image, p) ((p).y * texture_width(image) + (p).x)
#define KRVL_TEXTURE_INDEX_3D(image, p) (((p).z * texture_height(image) + (p).y) * texture_width(image) + (p).x)

float4 KRVL_TEXTURE_API krvl_texel(__global const krvl_read_texture1d* image, int x) {
    return krvl_texel_load(image, image->format, clamp(x, 0, texture_width(image) - 1));
}
float4 KRVL_TEXTURE_API krvl_texel(__global const krvl_read_texture2d* image, int2 p) {
    const int2 q = clamp(p, (int2)(0), (int2)(texture_width(image) - 1, texture_height(image) - 1));
    return krvl_texel_load(image, image->format, KRVL_TEXTURE_INDEX_2D(image, q));
}
float4 KRVL_TEXTURE_API krvl_texel(__global const krvl_read_texture3d* image, int3 p) {
    const int3 q = clamp(p, (int3)(0),
                         (int3)(texture_width(image) - 1, texture_height(image) - 1, texture_depth(image) - 1));
    return krvl_texel_load(image, image->format, KRVL_TEXTURE_INDEX_3D(image, q));
}

// Addressing and filtering along one axis of n texels, as the OpenCL specification gives them
// for images. A texel beyond the border of KRVL_SAMPLE_CLAMP is marked invalid and reads the
// border colour (0, 0, 0, 0). Every index is clamped into the texture at the end, which changes
// nothing for the formulas' own results but keeps a coordinate that is not a number, or too large
// for an int, from reading outside the buffer.

/// The texel of a nearest read at coordinate s; `valid` false for the border.
int KRVL_TEXTURE_INLINE krvl_nearest_index(float s, int n, int kind, bool* valid) {
    const int address = kind & KRVL_SAMPLE_ADDRESS_MASK;
    const bool normalized = (kind & KRVL_SAMPLE_NORMALIZED) != 0;
    *valid = true;
    if (normalized && address == KRVL_SAMPLE_REPEAT) {
        const int i = (int)floor((s - floor(s)) * (float)n);
        return clamp(i > n - 1 ? i - n : i, 0, n - 1);
    }
    if (normalized && address == KRVL_SAMPLE_MIRRORED_REPEAT) {
        const float mirrored = fabs(s - 2.0f * rint(0.5f * s));
        return clamp((int)floor(mirrored * (float)n), 0, n - 1);
    }
    const int i = (int)floor(normalized ? s * (float)n : s);
    if (address == KRVL_SAMPLE_CLAMP) *valid = i >= 0 && i <= n - 1;
    return clamp(i, 0, n - 1);
}

/// The two texels of a linear read at coordinate s: their indices (x, y), whether each lies inside
/// (z, w: -1 or 0), and the weight of the second.
int4 KRVL_TEXTURE_INLINE krvl_linear_taps(float s, int n, int kind, float* weight) {
    const int address = kind & KRVL_SAMPLE_ADDRESS_MASK;
    const bool normalized = (kind & KRVL_SAMPLE_NORMALIZED) != 0;
    float u;
    if (normalized && address == KRVL_SAMPLE_REPEAT) u = (s - floor(s)) * (float)n;
    else if (normalized && address == KRVL_SAMPLE_MIRRORED_REPEAT) u = fabs(s - 2.0f * rint(0.5f * s)) * (float)n;
    else u = normalized ? s * (float)n : s;
    const float below = floor(u - 0.5f);
    *weight = (u - 0.5f) - below;
    int i0 = (int)below;
    int i1 = i0 + 1;
    if (normalized && address == KRVL_SAMPLE_REPEAT) {
        if (i0 < 0) i0 += n;
        if (i1 > n - 1) i1 -= n;
        return (int4)(clamp(i0, 0, n - 1), clamp(i1, 0, n - 1), -1, -1);
    }
    const int inside0 = address == KRVL_SAMPLE_CLAMP && (i0 < 0 || i0 > n - 1) ? 0 : -1;
    const int inside1 = address == KRVL_SAMPLE_CLAMP && (i1 < 0 || i1 > n - 1) ? 0 : -1;
    return (int4)(clamp(i0, 0, n - 1), clamp(i1, 0, n - 1), inside0, inside1);
}

/// Tap `index` of a linear read; the border colour where `inside` is 0 (KRVL_SAMPLE_CLAMP only).
#define KRVL_TAP(index, inside)                                                                     \
    (border && !(inside) ? (float4)(0.0f)                                                           \
     : float32 ? texels[index] : krvl_texel_load(header, format, index))

/// A sampled read of a 1D, 2D or 3D texture of `size` (unused dimensions 1) at `s`: the OpenCL
/// specification's T = (1 - a)(1 - b)(1 - c) T000 + a (1 - b)(1 - c) T100 + ... for linear
/// filtering, the one addressed texel for nearest.
float4 KRVL_TEXTURE_INLINE krvl_sample(__global const void* header, int3 size, int dimensions, float3 s, int kind) {
    const uint format = ((__global const krvl_read_texture1d*)header)->format;
    const bool float32 = format == KRVL_STORAGE_FLOAT32;
    __global const float4* texels = (__global const float4*)((__global const uchar*)header + 16);
    const bool border = (kind & KRVL_SAMPLE_ADDRESS_MASK) == KRVL_SAMPLE_CLAMP;
    if ((kind & KRVL_SAMPLE_FILTER_MASK) != KRVL_SAMPLE_LINEAR) {
        bool vx = true, vy = true, vz = true;
        const int x = krvl_nearest_index(s.x, size.x, kind, &vx);
        const int y = dimensions > 1 ? krvl_nearest_index(s.y, size.y, kind, &vy) : 0;
        const int z = dimensions > 2 ? krvl_nearest_index(s.z, size.z, kind, &vz) : 0;
        return KRVL_TAP((z * size.y + y) * size.x + x, vx && vy && vz);
    }
    float a = 0.0f, b = 0.0f, c = 0.0f;
    const int4 i = krvl_linear_taps(s.x, size.x, kind, &a);
    if (dimensions == 1) return (1.0f - a) * KRVL_TAP(i.x, i.z) + a * KRVL_TAP(i.y, i.w);
    const int4 j = krvl_linear_taps(s.y, size.y, kind, &b);
    if (dimensions == 2) {
        const int row0 = j.x * size.x, row1 = j.y * size.x;
        return (1.0f - a) * (1.0f - b) * KRVL_TAP(row0 + i.x, i.z & j.z) +
               a * (1.0f - b) * KRVL_TAP(row0 + i.y, i.w & j.z) +
               (1.0f - a) * b * KRVL_TAP(row1 + i.x, i.z & j.w) + a * b * KRVL_TAP(row1 + i.y, i.w & j.w);
    }
    const int4 k = krvl_linear_taps(s.z, size.z, kind, &c);
    const int row00 = (k.x * size.y + j.x) * size.x, row10 = (k.x * size.y + j.y) * size.x;
    const int row01 = (k.y * size.y + j.x) * size.x, row11 = (k.y * size.y + j.y) * size.x;
    return (1.0f - a) * (1.0f - b) * (1.0f - c) * KRVL_TAP(row00 + i.x, i.z & j.z & k.z) +
           a * (1.0f - b) * (1.0f - c) * KRVL_TAP(row00 + i.y, i.w & j.z & k.z) +
           (1.0f - a) * b * (1.0f - c) * KRVL_TAP(row10 + i.x, i.z & j.w & k.z) +
           a * b * (1.0f - c) * KRVL_TAP(row10 + i.y, i.w & j.w & k.z) +
           (1.0f - a) * (1.0f - b) * c * KRVL_TAP(row01 + i.x, i.z & j.z & k.w) +
           a * (1.0f - b) * c * KRVL_TAP(row01 + i.y, i.w & j.z & k.w) +
           (1.0f - a) * b * c * KRVL_TAP(row11 + i.x, i.z & j.w & k.w) +
           a * b * c * KRVL_TAP(row11 + i.y, i.w & j.w & k.w);
}
#undef KRVL_TAP

#define KRVL_SAMPLE_LINEAR_MIRRORED (KRVL_SAMPLE_NORMALIZED | KRVL_SAMPLE_MIRRORED_REPEAT | KRVL_SAMPLE_LINEAR)

float4 KRVL_TEXTURE_API sample_image(read_texture1d image, float coordinates, int kind) {
    return krvl_sample(image, (int3)(texture_width(image), 1, 1), 1, (float3)(coordinates, 0.0f, 0.0f), kind);
}
float4 KRVL_TEXTURE_API sample_image(read_texture2d image, float2 coordinates, int kind) {
    return krvl_sample(image, (int3)(texture_width(image), texture_height(image), 1), 2,
                       (float3)(coordinates, 0.0f), kind);
}
float4 KRVL_TEXTURE_API sample_image(read_texture3d image, float3 coordinates, int kind) {
    return krvl_sample(image, (int3)(texture_width(image), texture_height(image), texture_depth(image)), 3,
                       coordinates, kind);
}

float4 KRVL_TEXTURE_API read_image(read_texture1d image, int position) { return krvl_texel(image, position); }
float4 KRVL_TEXTURE_API read_image(read_texture1d image, float coordinate) {
    return sample_image(image, coordinate, KRVL_SAMPLE_LINEAR_MIRRORED);
}
float4 KRVL_TEXTURE_API read_image(read_texture1d image, float4 c) {
    return (float4)(sample_image(image, c.x, KRVL_SAMPLE_LINEAR_MIRRORED).x,
                    sample_image(image, c.y, KRVL_SAMPLE_LINEAR_MIRRORED).y,
                    sample_image(image, c.z, KRVL_SAMPLE_LINEAR_MIRRORED).z, c.w);
}
void KRVL_TEXTURE_API write_image(write_texture1d image, float4 color, int position) {
    if (position >= 0 && position < texture_width(image)) krvl_texel_store(image, image->format, position, color);
}

float4 KRVL_TEXTURE_API read_image(read_texture2d image, int2 position) { return krvl_texel(image, position); }
float4 KRVL_TEXTURE_API read_image(read_texture2d image, float2 coordinates) {
    return sample_image(image, coordinates, KRVL_SAMPLE_LINEAR_MIRRORED);
}
void KRVL_TEXTURE_API write_image(write_texture2d image, float4 color, int2 position) {
    if (all(position >= 0) && all(position < (int2)(texture_width(image), texture_height(image))))
        krvl_texel_store(image, image->format, KRVL_TEXTURE_INDEX_2D(image, position), color);
}
float4 KRVL_TEXTURE_API read_image(read_write_texture2d image, int2 position) {
    return krvl_texel((__global const krvl_read_texture2d*)image, position);
}
void KRVL_TEXTURE_API write_image(read_write_texture2d image, float4 color, int2 position) {
    write_image((__global krvl_write_texture2d*)image, color, position);
}

float4 KRVL_TEXTURE_API read_image(read_texture3d image, int3 position) { return krvl_texel(image, position); }
float4 KRVL_TEXTURE_API read_image(read_texture3d image, float3 coordinates) {
    return sample_image(image, coordinates, KRVL_SAMPLE_LINEAR_MIRRORED);
}
float4 KRVL_TEXTURE_API read_image(read_texture3d image, float4 coordinates) {
    return sample_image(image, coordinates.xyz, KRVL_SAMPLE_LINEAR_MIRRORED);
}
void KRVL_TEXTURE_API write_image(write_texture3d image, float4 color, int3 position) {
    if (all(position >= 0) &&
        all(position < (int3)(texture_width(image), texture_height(image), texture_depth(image))))
        krvl_texel_store(image, image->format, KRVL_TEXTURE_INDEX_3D(image, position), color);
}
float4 KRVL_TEXTURE_API read_image(read_write_texture3d image, int3 position) {
    return krvl_texel((__global const krvl_read_texture3d*)image, position);
}
void KRVL_TEXTURE_API write_image(read_write_texture3d image, float4 color, int3 position) {
    write_image((__global krvl_write_texture3d*)image, color, position);
}

#undef KRVL_SAMPLE_LINEAR_MIRRORED

#endif

#endif
