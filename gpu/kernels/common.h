#ifndef KORVELL_KERNELS_COMMON_H
#define KORVELL_KERNELS_COMMON_H

#include "gpu/kernels/opencl/opencl.h"

#endif
