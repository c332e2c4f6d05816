#pragma once

#include "ofx/support/TextMaps.h"

#include <string>
#include <vector>

namespace OFX {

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
    bool supportsStrChoice = false; ///< false: string choices are declared as plain choices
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

} // namespace OFX
