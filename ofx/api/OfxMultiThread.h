/* Our declarations of the OpenFX multi-thread suite (version 1). */
#ifndef KORVELL_OFX_API_MULTITHREAD_H
#define KORVELL_OFX_API_MULTITHREAD_H

#include "ofx/api/OfxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suite name fetched from the host to obtain OfxMultiThreadSuiteV1. */
#define kOfxMultiThreadSuite "OfxMultiThreadSuite"

/* Opaque mutex handle created by mutexCreate and passed to the lock calls. */
typedef struct OfxMutex* OfxMutexHandle;
/* Body run on each spawned thread; threadIndex counts from 0 up to threadMax minus 1. */
typedef void(OfxThreadFunctionV1)(unsigned int threadIndex, unsigned int threadMax, void* customArg);

typedef struct OfxMultiThreadSuiteV1 {
    OfxStatus (*multiThread)(OfxThreadFunctionV1 func, unsigned int nThreads, void* customArg);
    OfxStatus (*multiThreadNumCPUs)(unsigned int* nCPUs);
    OfxStatus (*multiThreadIndex)(unsigned int* threadIndex);
    int (*multiThreadIsSpawnedThread)(void);
    /* lockCount gives how many locks the new mutex starts with; pair each lock with a mutexUnLock. */
    OfxStatus (*mutexCreate)(OfxMutexHandle* mutex, int lockCount);
    OfxStatus (*mutexDestroy)(const OfxMutexHandle mutex);
    OfxStatus (*mutexLock)(const OfxMutexHandle mutex);
    OfxStatus (*mutexUnLock)(const OfxMutexHandle mutex);
    OfxStatus (*mutexTryLock)(const OfxMutexHandle mutex);
} OfxMultiThreadSuiteV1;

#ifdef __cplusplus
}
#endif

#endif
