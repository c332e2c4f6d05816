/* Our declarations of the OpenFX memory suite (version 1). */
#ifndef KORVELL_OFX_API_MEMORY_H
#define KORVELL_OFX_API_MEMORY_H

#include "ofx/api/OfxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suite name requested from the host to obtain OfxMemorySuiteV1. */
#define kOfxMemorySuite "OfxMemorySuite"

typedef struct OfxMemorySuiteV1 {
    /* The block comes back through allocatedData and is released with memoryFree. */
    OfxStatus (*memoryAlloc)(void* handle, size_t nBytes, void** allocatedData);
    OfxStatus (*memoryFree)(void* allocatedData);
} OfxMemorySuiteV1;

#ifdef __cplusplus
}
#endif

#endif
