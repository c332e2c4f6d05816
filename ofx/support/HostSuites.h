#pragma once

#include "ofx/api/OfxCore.h"
#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxInteract.h"
#include "ofx/api/OfxMemory.h"
#include "ofx/api/OfxMessage.h"
#include "ofx/api/OfxMultiThread.h"
#include "ofx/api/OfxParam.h"
#include "ofx/api/OfxProgress.h"
#include "ofx/api/OfxProperty.h"
#include "ofx/api/OfxTimeLine.h"


namespace OFX {

namespace Private {

/// The host record and the suites fetched from it. Written only by the Load action, before any
/// instance exists; read freely afterwards.
struct HostSuites {
    OfxHost* host = nullptr;
    OfxImageEffectSuiteV1* imageEffect = nullptr;
    OfxPropertySuiteV1* property = nullptr;
    OfxParameterSuiteV1* parameter = nullptr;
    OfxMemorySuiteV1* memory = nullptr;
    OfxMultiThreadSuiteV1* multiThread = nullptr;
    OfxMessageSuiteV1* message = nullptr;
    OfxProgressSuiteV1* progressV1 = nullptr;
    OfxProgressSuiteV2* progressV2 = nullptr;
    OfxTimeLineSuiteV1* timeLine = nullptr;
    OfxInteractSuiteV1* interact = nullptr;
};
HostSuites& suites();

/// The suites every part of the layer needs; raise Exception::Suite(kOfxStatErrBadHandle) when the
/// host has not been loaded (a plug-in must not touch the host before its Load action).
OfxImageEffectSuiteV1& imageEffectSuite();
OfxPropertySuiteV1& propertySuite();
OfxParameterSuiteV1& parameterSuite();

/// Number of Load actions minus Unload actions.
int& loadCount();

void setHost(OfxHost* host);
const void* fetchSuite(const char* name, int version, bool optional);
/// Counts the Load, fetches the suites and reads the host description (first Load only).
void loadAction();
void fetchHostDescription(OfxHost* host);

} // namespace Private
} // namespace OFX
