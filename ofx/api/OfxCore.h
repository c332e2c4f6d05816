/* Our declarations of the OpenFX core ABI: handles, host and plug-in records, status codes and
 * the generic action and property names. Layouts and texts follow the public OpenFX standard;
 * hosts rely on them byte for byte. */
#ifndef KORVELL_OFX_API_CORE_H
#define KORVELL_OFX_API_CORE_H

#include <stddef.h>

#ifdef __cplusplus
/* In C++ entry points get C linkage, so their symbol names are not mangled. Both forms keep them
   visible when symbols are hidden by default. */
#define OfxExport extern "C" __attribute__((visibility("default")))
extern "C" {
#else
/* Plain C has no linkage to set, so only visibility is given. */
#define OfxExport __attribute__((visibility("default")))
#endif

/* A pointer to a struct never defined here, so only the host can look inside a property set. */
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
/* Status codes are plain ints with the values defined below. */
typedef int OfxStatus;
typedef double OfxTime;

/* The host record: its own property set, and fetchSuite, which returns a suite's function table by
   name and version as an untyped pointer to be cast. */
typedef struct OfxHost {
    OfxPropertySetHandle host;
    const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

/* One function serves every action. It gets the action name, the handle the action concerns, and
   property sets for input and output arguments. */
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

/* The plug-in record is read by layout, so fields keep this order and these types. */
typedef struct OfxPlugin {
    const char* pluginApi;
    int apiVersion;
    const char* pluginIdentifier;
    unsigned int pluginVersionMajor;
    unsigned int pluginVersionMinor;
    void (*setHost)(OfxHost* host);
    OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

/* Integer and double variants; a rectangle is given by its two corners (x1, y1) and (x2, y2), not
   by an origin and a size. */
typedef struct OfxRangeI { int min, max; } OfxRangeI;
typedef struct OfxRangeD { double min, max; } OfxRangeD;
typedef struct OfxPointI { int x, y; } OfxPointI;
typedef struct OfxPointD { double x, y; } OfxPointD;
typedef struct OfxRectI { int x1, y1, x2, y2; } OfxRectI;
typedef struct OfxRectD { double x1, y1, x2, y2; } OfxRectD;

/* Status codes */
#define kOfxStatOK 0
/* Every code but kOfxStatOK is a distinct int from 1 to 14, cast to int so each macro has int
   type. */
#define kOfxStatFailed ((int)1)
#define kOfxStatErrFatal ((int)2)
#define kOfxStatErrUnknown ((int)3)
#define kOfxStatErrMissingHostFeature ((int)4)
#define kOfxStatErrUnsupported ((int)5)
#define kOfxStatErrExists ((int)6)
#define kOfxStatErrFormat ((int)7)
#define kOfxStatErrMemory ((int)8)
#define kOfxStatErrBadHandle ((int)9)
#define kOfxStatErrBadIndex ((int)10)
#define kOfxStatErrValue ((int)11)
/* By their names, codes 12 to 14 are answers rather than failures. */
#define kOfxStatReplyYes ((int)12)
#define kOfxStatReplyNo ((int)13)
#define kOfxStatReplyDefault ((int)14)

/* Generic actions */
#define kOfxActionLoad "OfxActionLoad"
/* Actions arrive as strings in the entry point's action argument, so the string value, not the
   macro name, is what gets compared. */
#define kOfxActionDescribe "OfxActionDescribe"
#define kOfxActionUnload "OfxActionUnload"
#define kOfxActionPurgeCaches "OfxActionPurgeCaches"
#define kOfxActionSyncPrivateData "OfxActionSyncPrivateData"
#define kOfxActionCreateInstance "OfxActionCreateInstance"
#define kOfxActionDestroyInstance "OfxActionDestroyInstance"
#define kOfxActionInstanceChanged "OfxActionInstanceChanged"
#define kOfxActionBeginInstanceChanged "OfxActionBeginInstanceChanged"
#define kOfxActionEndInstanceChanged "OfxActionEndInstanceChanged"
#define kOfxActionBeginInstanceEdit "OfxActionBeginInstanceEdit"
#define kOfxActionEndInstanceEdit "OfxActionEndInstanceEdit"

/* Generic properties */
#define kOfxPropAPIVersion "OfxPropAPIVersion"
/* Keys into property sets; the value type behind each key is not given here. */
#define kOfxPropTime "OfxPropTime"
#define kOfxPropIsInteractive "OfxPropIsInteractive"
#define kOfxPluginPropFilePath "OfxPluginPropFilePath"
#define kOfxPropInstanceData "OfxPropInstanceData"
#define kOfxPropType "OfxPropType"
#define kOfxPropName "OfxPropName"
#define kOfxPropVersion "OfxPropVersion"
#define kOfxPropVersionLabel "OfxPropVersionLabel"
#define kOfxPropPluginDescription "OfxPropPluginDescription"
#define kOfxPropLabel "OfxPropLabel"
#define kOfxPropIcon "OfxPropIcon"
#define kOfxPropShortLabel "OfxPropShortLabel"
#define kOfxPropLongLabel "OfxPropLongLabel"
#define kOfxPropChangeReason "OfxPropChangeReason"
#define kOfxPropEffectInstance "OfxPropEffectInstance"
#define kOfxPropHostOSHandle "OfxPropHostOSHandle"

/* Object types */
#define kOfxTypeImageEffectHost "OfxTypeImageEffectHost"
/* Values of kOfxPropType that tell which kind of object a property set belongs to. */
#define kOfxTypeImageEffect "OfxTypeImageEffect"
#define kOfxTypeImageEffectInstance "OfxTypeImageEffectInstance"
#define kOfxTypeParameter "OfxTypeParameter"
#define kOfxTypeParameterInstance "OfxTypeParameterInstance"
#define kOfxTypeClip "OfxTypeClip"
#define kOfxTypeImage "OfxTypeImage"

/* Change reasons */
#define kOfxChangeUserEdited "OfxChangeUserEdited"
/* Values of kOfxPropChangeReason, naming what caused an instance change. */
#define kOfxChangePluginEdited "OfxChangePluginEdited"
#define kOfxChangeTime "OfxChangeTime"

#ifdef __cplusplus
}
#endif

#endif
