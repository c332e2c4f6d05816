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
// Lanes (wide work items): a lane-wise kernel's work item handles KRVL_LANES texels of one row,
// one value of type krvl_lanes per channel: 16 (float16) in the buffer form, where CPU compilers
// do not vectorise across work items and each would otherwise run one texel in one narrow
// register, and 1 (float) in the image form, where the same body is the plain per-texel kernel of
// graphics cards. The body is written once over krvl_lanes (gpu/kernels/lanes.h has the colour
// helpers); uniform decisions may branch, per-texel ones use ?: or select, which act lane by lane.
//   KRVL_LANES, krvl_lanes (float / float16), krvl_int_lanes (int / int16, also what a comparison
//   of lanes gives), krvl_uint_lanes (uint / uint16, for bit work such as hashes),
//   convert_int_lanes (truncating, as convert_int), convert_float_lanes (of either integer
//   lanes), as_uint_lanes, as_int_lanes and as_float_lanes (the same bits reinterpreted)
//   krvl_lanes4                                 a texel per lane: x, y, z, w
//   krvl_lanes_x()                              the work item's first column
//   krvl_lane_index()                           (0, 1, ..., KRVL_LANES - 1) as krvl_lanes
//   lanes_divide(krvl_lanes n, float d)         n / d rounded as the one-lane float division
//   read_lanes(texture2d, int2 p)               texels p .. p + (KRVL_LANES - 1, 0), each clamped
//                                               to the edge as read_image(int2); also texture3d, int3
//   write_lanes(texture2d, krvl_lanes4, int2 p) the same texels; those outside are not written
//                                               (also texture3d, int3)
//   read_lanes(read_write texture2d, int2 p), write_lanes(read_write texture2d, krvl_lanes4, int2 p)
//                                               the same on a texture read and written in place
//   read_lanes_at(texture2d, krvl_int_lanes x, int y)
//                                               each lane's texel (x, y), clamped to the edge as
//                                               read_image(int2): one row, any columns
//   read_lanes_pair(texture2d, krvl_int_lanes x, int y, krvl_lanes4* at, krvl_lanes4* next)
//                                               read_lanes_at of x and of x + 1 (a bilinear
//                                               read's two columns) in one go
//   read_lanes_linear(texture2d, s, t), read_lanes_linear(texture3d, s, t, r)
//                                               read_image(texture, float2 / float3) of each lane
//                                               (normalised, mirrored, linear)
//   lane_texel(krvl_lanes4, k), set_lane_texel(krvl_lanes4, k, float4)   one lane as a texel
// The host marks such a kernel (Function::set_lane_wise) and divides the grid's width by the
// device's lane count (rounded up, so the last work item of a row is partly outside and writes
// only its texels inside).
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

#define KRVL_LANES 1
typedef float krvl_lanes;
typedef int krvl_int_lanes;
typedef uint krvl_uint_lanes;
#define convert_int_lanes convert_int
#define convert_float_lanes convert_float
#define as_uint_lanes as_uint
#define as_int_lanes as_int
#define as_float_lanes as_float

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

typedef struct {
    krvl_lanes x, y, z, w;
} krvl_lanes4;

krvl_lanes4 KRVL_TEXTURE_OVERLOADABLE read_lanes(read_texture2d image, int2 position) {
    const float4 t = read_image(image, position);
    return (krvl_lanes4){t.x, t.y, t.z, t.w};
}
void KRVL_TEXTURE_OVERLOADABLE write_lanes(write_texture2d image, krvl_lanes4 color, int2 position) {
    write_image(image, (float4)(color.x, color.y, color.z, color.w), position);
}
krvl_lanes4 KRVL_TEXTURE_OVERLOADABLE read_lanes(read_texture3d image, int3 position) {
    const float4 t = read_image(image, position);
    return (krvl_lanes4){t.x, t.y, t.z, t.w};
}
void KRVL_TEXTURE_OVERLOADABLE write_lanes(write_texture3d image, krvl_lanes4 color, int3 position) {
    write_image(image, (float4)(color.x, color.y, color.z, color.w), position);
}
krvl_lanes4 KRVL_TEXTURE_OVERLOADABLE read_lanes_linear(read_texture2d image, float s, float t) {
    const float4 c = read_image(image, (float2)(s, t));
    return (krvl_lanes4){c.x, c.y, c.z, c.w};
}
krvl_lanes4 KRVL_TEXTURE_OVERLOADABLE read_lanes_linear(read_texture3d image, float s, float t, float r) {
    const float4 c = read_image(image, (float3)(s, t, r));
    return (krvl_lanes4){c.x, c.y, c.z, c.w};
}
krvl_lanes4 KRVL_TEXTURE_OVERLOADABLE read_lanes(read_write_texture2d image, int2 position) {
    const float4 t = read_image(image, position);
    return (krvl_lanes4){t.x, t.y, t.z, t.w};
}
void KRVL_TEXTURE_OVERLOADABLE write_lanes(read_write_texture2d image, krvl_lanes4 color, int2 position) {
    write_image(image, (float4)(color.x, color.y, color.z, color.w), position);
}
krvl_lanes4 KRVL_TEXTURE_OVERLOADABLE read_lanes_at(read_texture2d image, int x, int y) {
    return read_lanes(image, (int2)(x, y));
}
void KRVL_TEXTURE_OVERLOADABLE read_lanes_pair(read_texture2d image, int x, int y, krvl_lanes4* at,
                                               krvl_lanes4* next) {
    *at = read_lanes(image, (int2)(x, y));
    *next = read_lanes(image, (int2)(x + 1, y));
}
/// One lane: the lane helpers of the buffer form, so that lane-wise bodies compile in both.
typedef union {
    krvl_lanes v;
    float s[KRVL_LANES];
} krvl_lane_array;
float4 KRVL_TEXTURE_INLINE lane_texel(krvl_lanes4 c, int lane) {
    (void)lane;
    return (float4)(c.x, c.y, c.z, c.w);
}
krvl_lanes4 KRVL_TEXTURE_INLINE set_lane_texel(krvl_lanes4 c, int lane, float4 texel) {
    (void)c;
    (void)lane;
    return (krvl_lanes4){texel.x, texel.y, texel.z, texel.w};
}
/// n / d in every lane, as one float division rounds it.
krvl_lanes KRVL_TEXTURE_INLINE lanes_divide(krvl_lanes n, float d) { return n / d; }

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

#define KRVL_LANES 16
typedef float16 krvl_lanes;
typedef int16 krvl_int_lanes;
typedef uint16 krvl_uint_lanes;
#define convert_int_lanes convert_int16
#define convert_float_lanes convert_float16
#define as_uint_lanes as_uint16
#define as_int_lanes as_int16
#define as_float_lanes as_float16

typedef struct {
    krvl_lanes x, y, z, w;
} krvl_lanes4;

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

#ifdef cl_khr_fp16
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#endif

/// Half-float bits to float, exactly (subnormals, infinities and NaNs included). With half-float
/// support CPU compilers convert a vector in one instruction.
float4 KRVL_TEXTURE_INLINE krvl_half_to_float(ushort4 half_bits) {
#ifdef cl_khr_fp16
    return convert_float4(as_half4(half_bits));
#else
    const uint4 bits = convert_uint4(half_bits);
    const uint4 magnitude = bits & 0x7FFFu;
    const uint4 normal = (magnitude << 13) + ((127u - 15u) << 23);
    const uint4 subnormal = as_uint4(convert_float4(magnitude) * 0x1.0p-24f);
    uint4 result = select(normal, subnormal, magnitude < 0x400u);
    result = select(result, (magnitude << 13) | 0x7F800000u, magnitude >= 0x7C00u);
    return as_float4(result | ((bits & 0x8000u) << 16));
#endif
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

/// A lane's texel by a union: with constant lanes (unrolled loops) the compiler keeps it in
/// registers.
typedef union {
    krvl_lanes v;
    float s[KRVL_LANES];
} krvl_lane_array;

float4 KRVL_TEXTURE_INLINE lane_texel(krvl_lanes4 c, int lane) {
    krvl_lane_array x, y, z, w;
    x.v = c.x;
    y.v = c.y;
    z.v = c.z;
    w.v = c.w;
    return (float4)(x.s[lane], y.s[lane], z.s[lane], w.s[lane]);
}

krvl_lanes4 KRVL_TEXTURE_INLINE set_lane_texel(krvl_lanes4 c, int lane, float4 texel) {
    krvl_lane_array x, y, z, w;
    x.v = c.x;
    y.v = c.y;
    z.v = c.z;
    w.v = c.w;
    x.s[lane] = texel.x;
    y.s[lane] = texel.y;
    z.s[lane] = texel.z;
    w.s[lane] = texel.w;
    return (krvl_lanes4){x.v, y.v, z.v, w.v};
}

/// n / d in every lane, as one float division rounds it: under the build's unsafe maths a float16
/// division becomes a reciprocal estimate, at times a unit in the last place off, where results
/// that feed a hash of their bits must be exact. The double quotient rounded to float is the
/// correctly rounded float quotient (53 bits hold more than twice 24 plus 2).
krvl_lanes KRVL_TEXTURE_INLINE lanes_divide(krvl_lanes n, float d) {
    return convert_float16(convert_double16(n) / (double)d);
}

/// Sixteen texels side by side, four vectors of four interleaved texels each, as one vector per
/// channel: constant shuffles (even and odd elements), which CPU compilers turn into a few
/// register permutations instead of one insertion per texel and channel.
#define KRVL_DEINTERLEAVE_LANES(type, v0, v1, v2, v3, x, y, z, w)                                    \
    do {                                                                                            \
        const type even01 = (type)((v0).even, (v1).even), even23 = (type)((v2).even, (v3).even);     \
        const type odd01 = (type)((v0).odd, (v1).odd), odd23 = (type)((v2).odd, (v3).odd);           \
        x = (type)(even01.even, even23.even);                                                       \
        z = (type)(even01.odd, even23.odd);                                                         \
        y = (type)(odd01.even, odd23.even);                                                         \
        w = (type)(odd01.odd, odd23.odd);                                                           \
    } while (0)

/// Sixteen float4 texels side by side, one per lane.
krvl_lanes4 KRVL_TEXTURE_INLINE krvl_lanes_of(__global const float4* t) {
    const float16 v0 = (float16)(t[0], t[1], t[2], t[3]), v1 = (float16)(t[4], t[5], t[6], t[7]);
    const float16 v2 = (float16)(t[8], t[9], t[10], t[11]), v3 = (float16)(t[12], t[13], t[14], t[15]);
    krvl_lanes4 c;
    KRVL_DEINTERLEAVE_LANES(float16, v0, v1, v2, v3, c.x, c.y, c.z, c.w);
    return c;
}

/// krvl_half_to_float of each lane's bits.
krvl_lanes KRVL_TEXTURE_INLINE krvl_half_lanes_to_float(ushort16 half_bits) {
#ifdef cl_khr_fp16
    return convert_float16(as_half16(half_bits));
#else
    const uint16 bits = convert_uint16(half_bits);
    const uint16 magnitude = bits & 0x7FFFu;
    const uint16 normal = (magnitude << 13) + ((127u - 15u) << 23);
    const uint16 subnormal = as_uint16(convert_float16(magnitude) * 0x1.0p-24f);
    uint16 result = select(normal, subnormal, magnitude < 0x400u);
    result = select(result, (magnitude << 13) | 0x7F800000u, magnitude >= 0x7C00u);
    return as_float16(result | ((bits & 0x8000u) << 16));
#endif
}

/// krvl_float_to_half of each lane.
ushort16 KRVL_TEXTURE_INLINE krvl_float_lanes_to_half(krvl_lanes value) {
    const uint16 bits = as_uint16(value);
    const uint16 sign = bits & 0x80000000u;
    const uint16 magnitude = bits ^ sign;
    const uint16 subnormal = as_uint16(as_float16(magnitude) + 0.5f) - 0x3F000000u;
    const uint16 normal = (magnitude + (((15u - 127u) << 23) + 0xFFFu) + ((magnitude >> 13) & 1u)) >> 13;
    uint16 result = select(normal, subnormal, magnitude < (113u << 23));
    result = select(result, select((uint16)(0x7C00u), (uint16)(0x7E00u), magnitude > 0x7F800000u),
                    magnitude >= (143u << 23));
    return convert_ushort16(result | (sign >> 16));
}

typedef union {
    ushort16 v;
    ushort s[KRVL_LANES];
} krvl_half_lane_array;

/// Sixteen half-float texels side by side, one per lane, converted a channel of all lanes at a time.
krvl_lanes4 KRVL_TEXTURE_INLINE krvl_half_lanes_of(__global const ushort4* t) {
    const ushort16 v0 = (ushort16)(t[0], t[1], t[2], t[3]), v1 = (ushort16)(t[4], t[5], t[6], t[7]);
    const ushort16 v2 = (ushort16)(t[8], t[9], t[10], t[11]), v3 = (ushort16)(t[12], t[13], t[14], t[15]);
    ushort16 x, y, z, w;
    KRVL_DEINTERLEAVE_LANES(ushort16, v0, v1, v2, v3, x, y, z, w);
    return (krvl_lanes4){krvl_half_lanes_to_float(x), krvl_half_lanes_to_float(y), krvl_half_lanes_to_float(z),
                         krvl_half_lanes_to_float(w)};
}

/// Texels x .. x + KRVL_LANES - 1 of the row that starts at texel `row` (a row of `width`
/// texels): clamped to the row's ends.
krvl_lanes4 KRVL_TEXTURE_INLINE krvl_read_lanes(__global const void* header, uint format, int row, int x, int width) {
    if (x >= 0 && x <= width - KRVL_LANES) {
        // The lanes' texels lie side by side: one run of memory, no clamping.
        __global const uchar* texels = (__global const uchar*)header + 16;
        if (format == KRVL_STORAGE_FLOAT32) return krvl_lanes_of((__global const float4*)texels + (row + x));
        if (format == KRVL_STORAGE_FLOAT16) return krvl_half_lanes_of((__global const ushort4*)texels + (row + x));
    }
    krvl_lanes4 c;
    c.x = c.y = c.z = c.w = (krvl_lanes)(0.0f);
#pragma unroll
    for (int k = 0; k < KRVL_LANES; ++k)
        c = set_lane_texel(c, k, krvl_texel_load(header, format, row + clamp(x + k, 0, width - 1)));
    return c;
}

/// The same texels written; those beyond the row's ends are not.
void KRVL_TEXTURE_INLINE krvl_write_lanes(__global void* header, uint format, int row, int x, int width,
                                          krvl_lanes4 c) {
    if (format == KRVL_STORAGE_FLOAT16 && x >= 0 && x <= width - KRVL_LANES) {
        __global ushort4* texels = (__global ushort4*)((__global uchar*)header + 16) + (row + x);
        krvl_half_lane_array r, g, b, a;
        r.v = krvl_float_lanes_to_half(c.x);
        g.v = krvl_float_lanes_to_half(c.y);
        b.v = krvl_float_lanes_to_half(c.z);
        a.v = krvl_float_lanes_to_half(c.w);
#pragma unroll
        for (int k = 0; k < KRVL_LANES; ++k) texels[k] = (ushort4)(r.s[k], g.s[k], b.s[k], a.s[k]);
        return;
    }
    if (format == KRVL_STORAGE_FLOAT32 && x >= 0 && x <= width - KRVL_LANES) {
        __global float4* texels = (__global float4*)((__global uchar*)header + 16) + (row + x);
        krvl_lane_array r, g, b, a;
        r.v = c.x;
        g.v = c.y;
        b.v = c.z;
        a.v = c.w;
#pragma unroll
        for (int k = 0; k < KRVL_LANES; ++k) texels[k] = (float4)(r.s[k], g.s[k], b.s[k], a.s[k]);
        return;
    }
#pragma unroll
    for (int k = 0; k < KRVL_LANES; ++k)
        if (x + k >= 0 && x + k < width) krvl_texel_store(header, format, row + x + k, lane_texel(c, k));
}

krvl_lanes4 KRVL_TEXTURE_API read_lanes(read_texture2d image, int2 p) {
    const int y = clamp(p.y, 0, texture_height(image) - 1);
    return krvl_read_lanes(image, image->format, y * texture_width(image), p.x, texture_width(image));
}
krvl_lanes4 KRVL_TEXTURE_API read_lanes(read_texture3d image, int3 p) {
    const int y = clamp(p.y, 0, texture_height(image) - 1), z = clamp(p.z, 0, texture_depth(image) - 1);
    return krvl_read_lanes(image, image->format, (z * texture_height(image) + y) * texture_width(image), p.x,
                           texture_width(image));
}

void KRVL_TEXTURE_API write_lanes(write_texture2d image, krvl_lanes4 c, int2 p) {
    if (p.y < 0 || p.y >= texture_height(image)) return;
    krvl_write_lanes(image, image->format, p.y * texture_width(image), p.x, texture_width(image), c);
}
void KRVL_TEXTURE_API write_lanes(write_texture3d image, krvl_lanes4 c, int3 p) {
    if (p.y < 0 || p.y >= texture_height(image) || p.z < 0 || p.z >= texture_depth(image)) return;
    krvl_write_lanes(image, image->format, (p.z * texture_height(image) + p.y) * texture_width(image), p.x,
                     texture_width(image), c);
}
krvl_lanes4 KRVL_TEXTURE_API read_lanes(read_write_texture2d image, int2 p) {
    return read_lanes((__global const krvl_read_texture2d*)image, p);
}
void KRVL_TEXTURE_API write_lanes(read_write_texture2d image, krvl_lanes4 c, int2 p) {
    write_lanes((__global krvl_write_texture2d*)image, c, p);
}

typedef union {
    krvl_int_lanes v;
    int s[KRVL_LANES];
} krvl_int_lane_array;

/// The texels at `index` (texel offsets past the header), one per lane, in any storage format:
/// float32 and half floats gathered and deinterleaved a channel at a time.
krvl_lanes4 KRVL_TEXTURE_INLINE krvl_lanes_gather_texels(__global const void* header, uint format,
                                                         krvl_int_lanes index) {
    __global const uchar* texels = (__global const uchar*)header + 16;
    krvl_int_lane_array i;
    i.v = index;
    if (format == KRVL_STORAGE_FLOAT32) {
        __global const float4* t = (__global const float4*)texels;
        const float16 v0 = (float16)(t[i.s[0]], t[i.s[1]], t[i.s[2]], t[i.s[3]]);
        const float16 v1 = (float16)(t[i.s[4]], t[i.s[5]], t[i.s[6]], t[i.s[7]]);
        const float16 v2 = (float16)(t[i.s[8]], t[i.s[9]], t[i.s[10]], t[i.s[11]]);
        const float16 v3 = (float16)(t[i.s[12]], t[i.s[13]], t[i.s[14]], t[i.s[15]]);
        krvl_lanes4 c;
        KRVL_DEINTERLEAVE_LANES(float16, v0, v1, v2, v3, c.x, c.y, c.z, c.w);
        return c;
    }
    if (format == KRVL_STORAGE_FLOAT16) {
        __global const ushort4* t = (__global const ushort4*)texels;
        const ushort16 v0 = (ushort16)(t[i.s[0]], t[i.s[1]], t[i.s[2]], t[i.s[3]]);
        const ushort16 v1 = (ushort16)(t[i.s[4]], t[i.s[5]], t[i.s[6]], t[i.s[7]]);
        const ushort16 v2 = (ushort16)(t[i.s[8]], t[i.s[9]], t[i.s[10]], t[i.s[11]]);
        const ushort16 v3 = (ushort16)(t[i.s[12]], t[i.s[13]], t[i.s[14]], t[i.s[15]]);
        ushort16 r, g, b, a;
        KRVL_DEINTERLEAVE_LANES(ushort16, v0, v1, v2, v3, r, g, b, a);
        return (krvl_lanes4){krvl_half_lanes_to_float(r), krvl_half_lanes_to_float(g), krvl_half_lanes_to_float(b),
                             krvl_half_lanes_to_float(a)};
    }
    krvl_lanes4 c;
    c.x = c.y = c.z = c.w = (krvl_lanes)(0.0f);
#pragma unroll
    for (int k = 0; k < KRVL_LANES; ++k) c = set_lane_texel(c, k, krvl_texel_load(header, format, i.s[k]));
    return c;
}

/// Each lane's texel (x, y), both clamped to the edge: the taps of a resampling read along a row.
/// Columns that follow each other inside the row are read as one run (as read_lanes).
krvl_lanes4 KRVL_TEXTURE_API read_lanes_at(read_texture2d image, krvl_int_lanes x, int y) {
    const int width = texture_width(image);
    const int row = clamp(y, 0, texture_height(image) - 1) * width;
    const krvl_int_lanes consecutive = x.s0 + (krvl_int_lanes)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    if (all(x == consecutive) && (image->format == KRVL_STORAGE_FLOAT32 || image->format == KRVL_STORAGE_FLOAT16))
        return krvl_read_lanes(image, image->format, row, x.s0, width);
    return krvl_lanes_gather_texels(image, image->format, row + clamp(x, 0, width - 1));
}

/// Lanes 1 .. 15 of v followed by `after`: a run of values moved one place along.
krvl_lanes KRVL_TEXTURE_INLINE krvl_lanes_shifted(krvl_lanes v, float after) {
    return (float16)(v.s1234, v.s5678, v.s9abc, v.sdef, after);
}

/// Each lane's texels (x, y) and (x + 1, y), clamped to the edge: the two columns of a bilinear
/// read. Columns that follow each other inside the row are one run of KRVL_LANES + 1 texels, the
/// second set the first shifted by one.
void KRVL_TEXTURE_API read_lanes_pair(read_texture2d image, krvl_int_lanes x, int y, krvl_lanes4* at,
                                      krvl_lanes4* next) {
    const int width = texture_width(image);
    const uint format = image->format;
    const krvl_int_lanes consecutive = x.s0 + (krvl_int_lanes)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    if (all(x == consecutive) && x.s0 >= 0 && x.s0 <= width - (KRVL_LANES + 1) &&
        (format == KRVL_STORAGE_FLOAT32 || format == KRVL_STORAGE_FLOAT16)) {
        const int row = clamp(y, 0, texture_height(image) - 1) * width;
        const krvl_lanes4 c = krvl_read_lanes(image, format, row, x.s0, width);
        const float4 last = krvl_texel_load(image, format, row + x.s0 + KRVL_LANES);
        *at = c;
        *next = (krvl_lanes4){krvl_lanes_shifted(c.x, last.x), krvl_lanes_shifted(c.y, last.y),
                              krvl_lanes_shifted(c.z, last.z), krvl_lanes_shifted(c.w, last.w)};
        return;
    }
    *at = read_lanes_at(image, x, y);
    *next = read_lanes_at(image, x + 1, y);
}

/// krvl_linear_taps of the normalised mirrored kind, lane by lane: the two indices (clamped into
/// the n texels) and the weight of the second.
void KRVL_TEXTURE_INLINE krvl_lanes_mirrored_taps(krvl_lanes s, int n, krvl_int_lanes* i0, krvl_int_lanes* i1,
                                                  krvl_lanes* weight) {
    const krvl_lanes u = fabs(s - 2.0f * rint(0.5f * s)) * (float)n;
    const krvl_lanes below = floor(u - 0.5f);
    *weight = (u - 0.5f) - below;
    const krvl_int_lanes i = convert_int_lanes(below);
    *i0 = clamp(i, 0, n - 1);
    *i1 = clamp(i + 1, 0, n - 1);
}

/// Weighted terms of four taps of one channel, in the order krvl_sample adds them (not
/// parenthesised, so that two of them make one sum of eight in that order).
#define KRVL_LANES_WEIGHTED(channel, w00, t00, w10, t10, w01, t01, w11, t11)                        \
    w00 * t00.channel + w10 * t10.channel + w01 * t01.channel + w11 * t11.channel

krvl_lanes4 KRVL_TEXTURE_API read_lanes_linear(read_texture2d image, krvl_lanes s, krvl_lanes t) {
    const int width = texture_width(image);
    krvl_int_lanes i0, i1, j0, j1;
    krvl_lanes a, b;
    krvl_lanes_mirrored_taps(s, width, &i0, &i1, &a);
    krvl_lanes_mirrored_taps(t, texture_height(image), &j0, &j1, &b);
    const uint format = image->format;
    const krvl_int_lanes row0 = j0 * width, row1 = j1 * width;
    const krvl_lanes4 t00 = krvl_lanes_gather_texels(image, format, row0 + i0);
    const krvl_lanes4 t10 = krvl_lanes_gather_texels(image, format, row0 + i1);
    const krvl_lanes4 t01 = krvl_lanes_gather_texels(image, format, row1 + i0);
    const krvl_lanes4 t11 = krvl_lanes_gather_texels(image, format, row1 + i1);
    const krvl_lanes w00 = (1.0f - a) * (1.0f - b), w10 = a * (1.0f - b), w01 = (1.0f - a) * b, w11 = a * b;
    return (krvl_lanes4){KRVL_LANES_WEIGHTED(x, w00, t00, w10, t10, w01, t01, w11, t11),
                         KRVL_LANES_WEIGHTED(y, w00, t00, w10, t10, w01, t01, w11, t11),
                         KRVL_LANES_WEIGHTED(z, w00, t00, w10, t10, w01, t01, w11, t11),
                         KRVL_LANES_WEIGHTED(w, w00, t00, w10, t10, w01, t01, w11, t11)};
}

krvl_lanes4 KRVL_TEXTURE_API read_lanes_linear(read_texture3d image, krvl_lanes s, krvl_lanes t, krvl_lanes r) {
    const int width = texture_width(image), height = texture_height(image);
    krvl_int_lanes i0, i1, j0, j1, k0, k1;
    krvl_lanes a, b, c;
    krvl_lanes_mirrored_taps(s, width, &i0, &i1, &a);
    krvl_lanes_mirrored_taps(t, height, &j0, &j1, &b);
    krvl_lanes_mirrored_taps(r, texture_depth(image), &k0, &k1, &c);
    const uint format = image->format;
    const krvl_int_lanes row00 = (k0 * height + j0) * width, row10 = (k0 * height + j1) * width;
    const krvl_int_lanes row01 = (k1 * height + j0) * width, row11 = (k1 * height + j1) * width;
    const krvl_lanes4 t000 = krvl_lanes_gather_texels(image, format, row00 + i0);
    const krvl_lanes4 t100 = krvl_lanes_gather_texels(image, format, row00 + i1);
    const krvl_lanes4 t010 = krvl_lanes_gather_texels(image, format, row10 + i0);
    const krvl_lanes4 t110 = krvl_lanes_gather_texels(image, format, row10 + i1);
    const krvl_lanes4 t001 = krvl_lanes_gather_texels(image, format, row01 + i0);
    const krvl_lanes4 t101 = krvl_lanes_gather_texels(image, format, row01 + i1);
    const krvl_lanes4 t011 = krvl_lanes_gather_texels(image, format, row11 + i0);
    const krvl_lanes4 t111 = krvl_lanes_gather_texels(image, format, row11 + i1);
    // (1 - a)(1 - b)(1 - c), a (1 - b)(1 - c), ... as krvl_sample multiplies them.
    const krvl_lanes w000 = (1.0f - a) * (1.0f - b) * (1.0f - c), w100 = a * (1.0f - b) * (1.0f - c);
    const krvl_lanes w010 = (1.0f - a) * b * (1.0f - c), w110 = a * b * (1.0f - c);
    const krvl_lanes w001 = (1.0f - a) * (1.0f - b) * c, w101 = a * (1.0f - b) * c;
    const krvl_lanes w011 = (1.0f - a) * b * c, w111 = a * b * c;
    return (krvl_lanes4){
        KRVL_LANES_WEIGHTED(x, w000, t000, w100, t100, w010, t010, w110, t110) +
            KRVL_LANES_WEIGHTED(x, w001, t001, w101, t101, w011, t011, w111, t111),
        KRVL_LANES_WEIGHTED(y, w000, t000, w100, t100, w010, t010, w110, t110) +
            KRVL_LANES_WEIGHTED(y, w001, t001, w101, t101, w011, t011, w111, t111),
        KRVL_LANES_WEIGHTED(z, w000, t000, w100, t100, w010, t010, w110, t110) +
            KRVL_LANES_WEIGHTED(z, w001, t001, w101, t101, w011, t011, w111, t111),
        KRVL_LANES_WEIGHTED(w, w000, t000, w100, t100, w010, t010, w110, t110) +
            KRVL_LANES_WEIGHTED(w, w001, t001, w101, t101, w011, t011, w111, t111)};
}
#undef KRVL_LANES_WEIGHTED

#endif

/// The first column of a lane-wise work item: work items step KRVL_LANES columns from the grid's
/// offset, which stays in columns.
#define krvl_lanes_x() ((int)(get_global_offset(0) + (get_global_id(0) - get_global_offset(0)) * KRVL_LANES))

/// (0, 1, ..., KRVL_LANES - 1): each lane's column after the first.
krvl_lanes KRVL_TEXTURE_INLINE krvl_lane_index(void) {
    krvl_lane_array index;
#pragma unroll
    for (int k = 0; k < KRVL_LANES; ++k) index.s[k] = (float)k;
    return index.v;
}

#endif
