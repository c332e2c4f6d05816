// Types, constants, math helpers, image access and the standard kernels.
#ifndef KORVELL_KERNELS_OPENCL_OPENCL_H
#define KORVELL_KERNELS_OPENCL_OPENCL_H

#include "gpu/kernels/constants.h"
#include "gpu/kernels/cmath.h"
#include "gpu/kernels/opencl/common.h"
#include "gpu/kernels/opencl/std_kernels.h"

#endif
