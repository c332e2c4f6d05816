// Kernel-side records of the thread convention and launch geometry.
#ifndef KORVELL_KERNELS_OPENCL_OPENCL_TYPES_H
#define KORVELL_KERNELS_OPENCL_OPENCL_TYPES_H

/// A work item's position and the size of the image it works on.
typedef struct { int gid; int size; } Texel1d;
typedef struct { int2 gid; int2 size; } Texel2d;
typedef struct { int3 gid; int3 size; } Texel3d;

typedef struct { int width; int height; int depth; } Size;
/// The kernel-side view of the host's launch geometry (CommandEncoder::ComputeSize).
typedef struct { Size grid; Size block; int threads_in_grid; } ComputeSize;

/// Three rows of float3; each row takes 16 bytes.
typedef struct { float3 v[3]; } float3x3;

#endif
