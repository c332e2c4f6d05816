/* Our declarations of the OpenFX message suite (versions 1 and 2). */
#ifndef KORVELL_OFX_API_MESSAGE_H
#define KORVELL_OFX_API_MESSAGE_H

#include "ofx/api/OfxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suite name fetched from the host; V1 and V2 share it and are told apart by the version number
   asked for. */
#define kOfxMessageSuite "OfxMessageSuite"

/* Values passed as messageType to the suite functions below. */
#define kOfxMessageFatal "OfxMessageFatal"
#define kOfxMessageError "OfxMessageError"
#define kOfxMessageWarning "OfxMessageWarning"
#define kOfxMessageMessage "OfxMessageMessage"
#define kOfxMessageLog "OfxMessageLog"
#define kOfxMessageQuestion "OfxMessageQuestion"

typedef struct OfxMessageSuiteV1 {
    /* Printf-style: format and the trailing arguments are formatted together, so their types must
       match. */
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format, ...);
} OfxMessageSuiteV1;

/* V2 keeps V1's message as its first member and adds a message that stays shown until cleared. */
typedef struct OfxMessageSuiteV2 {
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format, ...);
    OfxStatus (*setPersistentMessage)(void* handle, const char* messageType, const char* messageId,
                                      const char* format, ...);
    OfxStatus (*clearPersistentMessage)(void* handle);
} OfxMessageSuiteV2;

#ifdef __cplusplus
}
#endif

#endif
