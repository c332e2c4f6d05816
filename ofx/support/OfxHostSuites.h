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

#include <string>
#include <vector>

namespace OFX {

enum ContextEnum : int;
enum PixelComponentEnum : int;
enum BitDepthEnum : int;

/// What the host told about itself at the first Load; read once per process.
struct ImageEffectHostDescription {
    int APIVersionMajor = 0;
    int APIVersionMinor = 0;
    std::string hostName;
    bool colourManagement = false;
    std::string hostLabel;
    int versionMajor = 0, versionMinor = 0, versionMicro = 0;
    std::string versionLabel;
    bool hostIsBackground = false;
    bool supportsOverlays = false;
    bool supportsMultiResolution = false;
    bool supportsTiles = false;
    bool temporalClipAccess = false;
    bool supportsMultipleClipDepths = false;
    bool supportsMultipleClipPARs = false;
    bool supportsSetableFrameRate = false;
    bool supportsSetableFielding = false;
    int sequentialRender = 0;
    bool supportsStringAnimation = false;
    bool supportsCustomInteract = false;
    bool supportsChoiceAnimation = false;
    bool supportsStrChoiceAnimation = false;
    bool supportsBooleanAnimation = false;
    bool supportsCustomAnimation = false;
    void* osHandle = nullptr;
    bool supportsParametricAnimation = false;
    bool supportsOpenCLRender = false;
    bool supportsCudaRender = false;
    bool supportsCudaStream = false;
    bool supportsMetalRender = false;
    bool supportsDraftRender = false;
    int nativeOrigin = 0; ///< 0 bottom left, 1 top left, 2 centre
    int maxParameters = 0;
    int maxPages = 0;
    int pageRowCount = 0;
    int pageColumnCount = 0;
    std::vector<PixelComponentEnum> supportedComponents;
    std::vector<ContextEnum> supportedContexts;
    std::vector<BitDepthEnum> supportedPixelDepths;
    bool supportsProgressSuite = false;
    bool supportsTimeLineSuite = false;
    std::string nodeType;
};

/// The description, or null until a Load has read it.
const ImageEffectHostDescription* getImageEffectHostDescription();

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

/// Number of Load actions minus Unload actions.
int& loadCount();

void setHost(OfxHost* host);
const void* fetchSuite(const char* name, int version, bool optional);
/// Counts the Load, fetches the suites and reads the host description (first Load only).
void loadAction();
void fetchHostDescription(OfxHost* host);

} // namespace Private
} // namespace OFX
