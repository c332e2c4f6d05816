/* Our declarations of the OpenFX time-line suite (version 1). */
#ifndef KORVELL_OFX_API_TIMELINE_H
#define KORVELL_OFX_API_TIMELINE_H

#include "ofx/api/OfxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suite name fetched from the host to obtain OfxTimeLineSuiteV1. */
#define kOfxTimeLineSuite "OfxTimeLineSuite"

typedef struct OfxTimeLineSuiteV1 {
    /* instance is the effect instance; the time comes back through the pointer. */
    OfxStatus (*getTime)(void* instance, double* time);
    OfxStatus (*gotoTime)(void* instance, double time);
    /* Both ends of the time line come back through the two pointers. */
    OfxStatus (*getTimeBounds)(void* instance, double* firstTime, double* lastTime);
} OfxTimeLineSuiteV1;

#ifdef __cplusplus
}
#endif

#endif
