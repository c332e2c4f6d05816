/* Our declarations of the OpenFX interact suite (version 1). */
#ifndef KORVELL_OFX_API_INTERACT_H
#define KORVELL_OFX_API_INTERACT_H

#include "ofx/api/OfxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suite name the host's fetch function is asked for, together with version 1, to get the struct
   below. */
#define kOfxInteractSuite "OfxInteractSuite"

/* Opaque: the struct is never defined, so code can only pass the pointer along. */
typedef struct OfxInteract* OfxInteractHandle;

typedef struct OfxInteractSuiteV1 {
    OfxStatus (*interactSwapBuffers)(OfxInteractHandle interactInstance);
    OfxStatus (*interactRedraw)(OfxInteractHandle interactInstance);
    OfxStatus (*interactGetPropertySet)(OfxInteractHandle interactInstance, OfxPropertySetHandle* property);
} OfxInteractSuiteV1;

#ifdef __cplusplus
}
#endif

#endif
