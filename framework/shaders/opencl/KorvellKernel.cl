// The one kernel translation unit. The build preprocesses it into the text embedded in the
// module (gpu/CMakeLists.txt); a new effect adds its header from framework/shaders/shared/ here.
#include "gpu/kernels/lib.h"
#include "gpu/kernels/blend_kernels.h"
#include "gpu/kernels/overlay_kernels.h"
#include "gpu/kernels/cmatrix_ops.h"
#include "gpu/kernels/gamma_kernels.h"
#include "gpu/kernels/clut_kernels.h"
#include "gpu/kernels/stream_kernels.h"

#include "framework/shaders/shared/RgbaStream.h"
#include "framework/shaders/shared/KernelUtils.h"
#include "framework/shaders/shared/FastBlur.h"
#include "framework/shaders/shared/EdgesDetector.h"
#include "framework/shaders/shared/CAReduction.h"
#include "framework/shaders/shared/spaces/ACEScct.h"
