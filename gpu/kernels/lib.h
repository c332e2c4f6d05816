// The GPU library's kernel headers; the kernel translation unit includes this first.
#ifndef KORVELL_KERNELS_LIB_H
#define KORVELL_KERNELS_LIB_H

#include "gpu/kernels/common.h"
#include "gpu/kernels/resample_kernels.h"

#endif
