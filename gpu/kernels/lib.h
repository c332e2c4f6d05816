// The GPU library's kernel headers; the kernel translation unit includes this first.
#ifndef KORVELL_KERNELS_LIB_H
#define KORVELL_KERNELS_LIB_H

#include "gpu/kernels/common.h"
#include "gpu/kernels/resample_kernels.h"
#include "gpu/kernels/blur_kernels.h"
#include "gpu/kernels/channel_utils.h"
#include "gpu/kernels/morphology.h"
#include "gpu/kernels/lanes.h"

#endif
