#pragma once

// The one include of the OpenCL C API; only files inside gpu/ (and its tests) include it.
#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 300
#endif
// Queues are made with clCreateCommandQueue, which every 1.2 and later runtime has.
#ifndef CL_USE_DEPRECATED_OPENCL_1_2_APIS
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#endif
#include <CL/cl.h>
