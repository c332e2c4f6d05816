/*
 * Builds the property schemas the host gives each kind of object: the host itself, effect and clip
 * descriptors and instances, parameter sets and parameters, and images. Four helpers each make one
 * PropertyDef and fit its value list to its dimension. The schema functions list those defs with
 * their starting values, and a PropertySet built from a schema has exactly those properties and
 * resets them to those values. Read-only entries answer a plug-in's write with an error, while the
 * others a plug-in may set as it describes itself.
 */
#include "tools/ofx-host/Schemas.h"

#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxParam.h"

namespace korvell::ofx::host {

// With a fixed dimension the values are padded with zeros or cut to fit: dimension 4 with {} gives
// four zeros, and dimension 1 with {1, 2} keeps only 1. Dimension 0 keeps the list as given, at
// any length.
PropertyDef int_prop(std::string name, int dimension, std::vector<int> values, bool read_only) {
    if (dimension > 0) values.resize(static_cast<std::size_t>(dimension));
    return {.name = std::move(name), .type = PropertyType::Int, .dimension = dimension, .ints = std::move(values),
            .read_only = read_only};
}

// Sized as in int_prop, padding with 0.0.
PropertyDef double_prop(std::string name, int dimension, std::vector<double> values, bool read_only) {
    if (dimension > 0) values.resize(static_cast<std::size_t>(dimension));
    return {.name = std::move(name), .type = PropertyType::Double, .dimension = dimension,
            .doubles = std::move(values), .read_only = read_only};
}

// Sized as in int_prop, padding with empty strings.
PropertyDef string_prop(std::string name, int dimension, std::vector<std::string> values, bool read_only) {
    if (dimension > 0) values.resize(static_cast<std::size_t>(dimension));
    return {.name = std::move(name), .type = PropertyType::String, .dimension = dimension,
            .strings = std::move(values), .read_only = read_only};
}

// Starts with as many null pointers as the dimension, or with none when the dimension is 0.
PropertyDef pointer_prop(std::string name, int dimension, bool read_only) {
    return {.name = std::move(name), .type = PropertyType::Pointer, .dimension = dimension,
            .pointers = std::vector<void*>(static_cast<std::size_t>(dimension > 0 ? dimension : 0)),
            .read_only = read_only};
}

// Every entry is read-only, so a plug-in can only read what the host states about itself. The API
// version has an open dimension and holds 1 and the profile's minor version. Support flags for GPU
// render are strings, with only OpenCL set to "true". Supported components, contexts and pixel
// depths are open-dimension lists.
PropertySchema host_schema(HostProfile profile) {
    return {
        string_prop(kOfxPropType, 1, {kOfxTypeImageEffectHost}, true),
        int_prop(kOfxPropAPIVersion, 0, {1, api_minor_version(profile)}, true),
        string_prop(kOfxPropName, 1, {"org.korvell.ofxhost"}, true),
        string_prop(kOfxPropLabel, 1, {"Korvell Test Host"}, true),
        int_prop(kOfxPropVersion, 0, {1, 0, 0}, true),
        string_prop(kOfxPropVersionLabel, 1, {"1.0"}, true),
        string_prop(kOfxImageEffectPropColourManagementStyle, 1, {""}, true),
        int_prop(kOfxImageEffectHostPropIsBackground, 1, {0}, true),
        int_prop(kOfxImageEffectPropSupportsOverlays, 1, {0}, true),
        int_prop(kOfxImageEffectPropSupportsMultiResolution, 1, {1}, true),
        int_prop(kOfxImageEffectPropSupportsTiles, 1, {1}, true),
        int_prop(kOfxImageEffectPropTemporalClipAccess, 1, {1}, true),
        int_prop(kOfxImageEffectPropSupportsMultipleClipDepths, 1, {0}, true),
        int_prop(kOfxImageEffectPropSupportsMultipleClipPARs, 1, {0}, true),
        int_prop(kOfxImageEffectPropSetableFrameRate, 1, {0}, true),
        int_prop(kOfxImageEffectPropSetableFielding, 1, {0}, true),
        int_prop(kOfxImageEffectInstancePropSequentialRender, 1, {0}, true),
        int_prop(kOfxParamHostPropSupportsStringAnimation, 1, {0}, true),
        int_prop(kOfxParamHostPropSupportsCustomInteract, 1, {0}, true),
        int_prop(kOfxParamHostPropSupportsChoiceAnimation, 1, {1}, true),
        int_prop(kOfxParamHostPropSupportsStrChoice, 1, {1}, true),
        int_prop(kOfxParamHostPropSupportsStrChoiceAnimation, 1, {0}, true),
        int_prop(kOfxParamHostPropSupportsBooleanAnimation, 1, {1}, true),
        int_prop(kOfxParamHostPropSupportsCustomAnimation, 1, {0}, true),
        int_prop(kOfxParamHostPropSupportsParametricAnimation, 1, {0}, true),
        pointer_prop(kOfxPropHostOSHandle, 1, true),
        string_prop(kOfxImageEffectPropOpenCLRenderSupported, 1, {"true"}, true),
        string_prop(kOfxImageEffectPropCudaRenderSupported, 1, {"false"}, true),
        string_prop(kOfxImageEffectPropCudaStreamSupported, 1, {"false"}, true),
        string_prop(kOfxImageEffectPropMetalRenderSupported, 1, {"false"}, true),
        int_prop(kOfxImageEffectPropRenderQualityDraft, 1, {0}, true),
        string_prop(kOfxImageEffectHostPropNativeOrigin, 1, {kOfxImageEffectHostPropNativeOriginBottomLeft}, true),
        int_prop(kOfxParamHostPropMaxParameters, 1, {-1}, true),
        int_prop(kOfxParamHostPropMaxPages, 1, {0}, true),
        int_prop(kOfxParamHostPropPageRowColumnCount, 2, {0, 0}, true),
        string_prop(kOfxImageEffectPropSupportedComponents, 0, {kOfxImageComponentRGBA, kOfxImageComponentAlpha}, true),
        string_prop(kOfxImageEffectPropSupportedContexts, 0, {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}, true),
        string_prop(kOfxImageEffectPropSupportedPixelDepths, 0, {kOfxBitDepthFloat}, true),
    };
}

// Most entries are writable because the plug-in fills them in while it describes itself, and only
// the type and the file path are read-only. The version and the lists of contexts, pixel depths
// and slave parameters start empty with an open dimension, so the plug-in sets as many values as
// it needs. The thread-safety string starts instance-safe, which declared_thread_safety then
// reads.
PropertySchema effect_descriptor_schema() {
    return {
        string_prop(kOfxPropType, 1, {kOfxTypeImageEffect}, true),
        string_prop(kOfxPropLabel, 1, {""}),
        string_prop(kOfxPropShortLabel, 1, {""}),
        string_prop(kOfxPropLongLabel, 1, {""}),
        int_prop(kOfxPropVersion, 0, {}),
        string_prop(kOfxPropVersionLabel, 1, {""}),
        string_prop(kOfxPropPluginDescription, 1, {""}),
        string_prop(kOfxImageEffectPropSupportedContexts, 0, {}),
        string_prop(kOfxImageEffectPluginPropGrouping, 1, {""}),
        int_prop(kOfxImageEffectPluginPropSingleInstance, 1, {0}),
        string_prop(kOfxImageEffectPluginRenderThreadSafety, 1, {kOfxImageEffectRenderInstanceSafe}),
        int_prop(kOfxImageEffectPluginPropHostFrameThreading, 1, {1}),
        int_prop(kOfxImageEffectInstancePropSequentialRender, 1, {0}),
        pointer_prop(kOfxImageEffectPluginPropOverlayInteractV1, 1),
        int_prop(kOfxImageEffectPropSupportsMultiResolution, 1, {1}),
        int_prop(kOfxImageEffectPropSupportsTiles, 1, {1}),
        int_prop(kOfxImageEffectPropTemporalClipAccess, 1, {0}),
        string_prop(kOfxImageEffectPropSupportedPixelDepths, 0, {}),
        int_prop(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 1, {1}),
        int_prop(kOfxImageEffectPropSupportsMultipleClipDepths, 1, {0}),
        int_prop(kOfxImageEffectPropSupportsMultipleClipPARs, 1, {0}),
        string_prop(kOfxImageEffectPropOpenCLRenderSupported, 1, {"false"}),
        string_prop(kOfxImageEffectPropNoSpatialAwareness, 1, {"false"}),
        string_prop(kOfxImageEffectPropClipPreferencesSlaveParam, 0, {}),
        string_prop(kOfxPluginPropFilePath, 1, {""}, true),
    };
}

// The context passed in becomes the read-only context value. The project size, offset and extent
// start at zeros, and the aspect ratio and duration at 1. Sequential render, tiles and OpenCL
// support stay writable so an instance can declare its own.
PropertySchema effect_instance_schema(const std::string& context) {
    return {
        string_prop(kOfxPropType, 1, {kOfxTypeImageEffectInstance}, true),
        string_prop(kOfxImageEffectPropContext, 1, {context}, true),
        pointer_prop(kOfxPropInstanceData, 1),
        double_prop(kOfxImageEffectPropProjectSize, 2, {0, 0}, true),
        double_prop(kOfxImageEffectPropProjectOffset, 2, {0, 0}, true),
        double_prop(kOfxImageEffectPropProjectExtent, 2, {0, 0}, true),
        double_prop(kOfxImageEffectPropProjectPixelAspectRatio, 1, {1.0}, true),
        double_prop(kOfxImageEffectInstancePropEffectDuration, 1, {1.0}, true),
        int_prop(kOfxImageEffectInstancePropSequentialRender, 1, {0}),
        int_prop(kOfxImageEffectPropSupportsTiles, 1, {1}),
        string_prop(kOfxImageEffectPropOpenCLRenderSupported, 1, {"false"}),
        double_prop(kOfxImageEffectPropFrameRate, 1, {24.0}, true),
        int_prop(kOfxPropIsInteractive, 1, {0}, true),
    };
}

// Every label starts as the clip's name, and supported components start empty with an open
// dimension.
PropertySchema clip_descriptor_schema(const std::string& name) {
    return {
        string_prop(kOfxPropType, 1, {kOfxTypeClip}, true),
        string_prop(kOfxPropName, 1, {name}, true),
        string_prop(kOfxPropLabel, 1, {name}),
        string_prop(kOfxPropShortLabel, 1, {name}),
        string_prop(kOfxPropLongLabel, 1, {name}),
        string_prop(kOfxImageEffectPropSupportedComponents, 0, {}),
        int_prop(kOfxImageEffectPropTemporalClipAccess, 1, {0}),
        int_prop(kOfxImageClipPropOptional, 1, {0}),
        string_prop(kOfxImageClipPropFieldExtraction, 1, {kOfxImageFieldDoubled}),
        int_prop(kOfxImageClipPropIsMask, 1, {0}),
        int_prop(kOfxImageEffectPropSupportsTiles, 1, {1}),
    };
}

// Starts from the descriptor schema, then adds what the host states about the clip instance:
// depth, components, premultiplication, aspect ratio, rates, ranges, field order and connection,
// all read-only.
PropertySchema clip_instance_schema(const std::string& name) {
    auto schema = clip_descriptor_schema(name);
    // Every descriptor entry becomes read-only here, so a plug-in cannot change labels or
    // supported components on a clip instance.
    for (auto& def : schema) def.read_only = true;
    schema.push_back(string_prop(kOfxImageEffectPropPixelDepth, 1, {kOfxBitDepthFloat}, true));
    schema.push_back(string_prop(kOfxImageEffectPropComponents, 1, {kOfxImageComponentRGBA}, true));
    schema.push_back(string_prop(kOfxImageClipPropUnmappedPixelDepth, 1, {kOfxBitDepthFloat}, true));
    schema.push_back(string_prop(kOfxImageClipPropUnmappedComponents, 1, {kOfxImageComponentRGBA}, true));
    schema.push_back(string_prop(kOfxImageEffectPropPreMultiplication, 1, {kOfxImageUnPreMultiplied}, true));
    schema.push_back(double_prop(kOfxImagePropPixelAspectRatio, 1, {1.0}, true));
    schema.push_back(double_prop(kOfxImageEffectPropFrameRate, 1, {24.0}, true));
    schema.push_back(double_prop(kOfxImageEffectPropFrameRange, 2, {0, 0}, true));
    schema.push_back(string_prop(kOfxImageClipPropFieldOrder, 1, {kOfxImageFieldNone}, true));
    schema.push_back(int_prop(kOfxImageClipPropConnected, 1, {1}, true));
    schema.push_back(double_prop(kOfxImageEffectPropUnmappedFrameRange, 2, {0, 0}, true));
    schema.push_back(double_prop(kOfxImageEffectPropUnmappedFrameRate, 1, {24.0}, true));
    schema.push_back(int_prop(kOfxImageClipPropContinuousSamples, 1, {0}, true));
    return schema;
}

// Holds only a read-only type entry.
PropertySchema param_set_schema() { return {string_prop(kOfxPropType, 1, {"OfxTypeParameterSet"}, true)}; }

// Every parameter gets the first twelve entries, and the rest depend on the type.
PropertySchema param_descriptor_schema(const std::string& type, const std::string& name) {
    PropertySchema schema{
        string_prop(kOfxPropType, 1, {kOfxTypeParameter}, true),
        string_prop(kOfxPropName, 1, {name}, true),
        string_prop(kOfxParamPropType, 1, {type}, true),
        string_prop(kOfxPropLabel, 1, {name}),
        string_prop(kOfxPropShortLabel, 1, {name}),
        string_prop(kOfxPropLongLabel, 1, {name}),
        string_prop(kOfxParamPropScriptName, 1, {name}),
        int_prop(kOfxParamPropSecret, 1, {0}),
        int_prop(kOfxParamPropEnabled, 1, {1}),
        string_prop(kOfxParamPropHint, 1, {""}),
        string_prop(kOfxParamPropParent, 1, {""}),
        pointer_prop(kOfxPropInstanceData, 1),
    };
    // Page, push button and group hold no value, so they get no animation, persistence, write or
    // cache entries.
    const bool is_value = type != kOfxParamTypePage && type != kOfxParamTypePushButton && type != kOfxParamTypeGroup;
    if (is_value) {
        schema.push_back(int_prop(kOfxParamPropAnimates, 1, {1}));
        schema.push_back(int_prop(kOfxParamPropIsAnimating, 1, {0}, true));
        schema.push_back(int_prop(kOfxParamPropIsAutoKeying, 1, {0}, true));
        schema.push_back(int_prop(kOfxParamPropPersistant, 1, {1}));
        schema.push_back(int_prop(kOfxParamPropEvaluateOnChange, 1, {1}));
        schema.push_back(int_prop(kOfxParamPropPluginMayWrite, 1, {0}));
        schema.push_back(string_prop(kOfxParamPropCacheInvalidation, 1, {"OfxParamInvalidateValueChange"}));
    }
    // Choice and boolean defaults are integers, while a string choice gets a string default
    // further down.
    if (type == kOfxParamTypeInteger || type == kOfxParamTypeChoice || type == kOfxParamTypeBoolean) {
        schema.push_back(int_prop(kOfxParamPropDefault, 1, {0}));
    }
    if (type == kOfxParamTypeInteger) {
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int; with the
        // max the pair spans the whole int range.
        schema.push_back(int_prop(kOfxParamPropMin, 1, {-2147483647 - 1}));
        schema.push_back(int_prop(kOfxParamPropMax, 1, {2147483647}));
        schema.push_back(int_prop(kOfxParamPropDisplayMin, 1, {-2147483647 - 1}));
        schema.push_back(int_prop(kOfxParamPropDisplayMax, 1, {2147483647}));
    }
    if (type == kOfxParamTypeDouble || type == kOfxParamTypeDouble2D) {
        // n is the value count, 1 for a plain double and 2 for Double2D; the default starts as n
        // zeros because its empty list is padded.
        const int n = type == kOfxParamTypeDouble ? 1 : 2;
        schema.push_back(double_prop(kOfxParamPropDefault, n, {}));
        // Bounds of -1e300 and 1e300 in each of the n values.
        schema.push_back(double_prop(kOfxParamPropMin, n, std::vector<double>(static_cast<std::size_t>(n), -1e300)));
        schema.push_back(double_prop(kOfxParamPropMax, n, std::vector<double>(static_cast<std::size_t>(n), 1e300)));
        schema.push_back(double_prop(kOfxParamPropDisplayMin, n, std::vector<double>(static_cast<std::size_t>(n), -1e300)));
        schema.push_back(double_prop(kOfxParamPropDisplayMax, n, std::vector<double>(static_cast<std::size_t>(n), 1e300)));
        // Increment and digits stay single values, even for Double2D.
        schema.push_back(double_prop(kOfxParamPropIncrement, 1, {1.0}));
        schema.push_back(int_prop(kOfxParamPropDigits, 1, {2}));
        schema.push_back(string_prop(kOfxParamPropDoubleType, 1, {kOfxParamDoubleTypePlain}));
    }
    // The options start empty with an open dimension.
    if (type == kOfxParamTypeChoice || type == kOfxParamTypeStrChoice)
        schema.push_back(string_prop(kOfxParamPropChoiceOption, 0, {}));
    // A string choice gets both an option list and an enum list.
    if (type == kOfxParamTypeStrChoice) schema.push_back(string_prop(kOfxParamPropChoiceEnum, 0, {}));
    if (type == kOfxParamTypeString || type == kOfxParamTypeStrChoice) {
        schema.push_back(string_prop(kOfxParamPropDefault, 1, {""}));
        schema.push_back(string_prop(kOfxParamPropStringMode, 1, {"OfxParamStringIsSingleLine"}));
    }
    // A page's child list starts empty with an open dimension.
    if (type == kOfxParamTypePage) schema.push_back(string_prop(kOfxParamPropPageChild, 0, {}));
    if (type == kOfxParamTypeDouble2D || type == kOfxParamTypeDouble) {
        // Only doubles get these: the has-handle flag is read-only, while the use-handle flag
        // stays writable for the plug-in.
        schema.push_back(int_prop(kOfxParamPropHasHostOverlayHandle, 1, {0}, true));
        schema.push_back(int_prop(kOfxParamPropUseHostOverlayHandle, 1, {0}));
    }
    return schema;
}

// Bounds and region of definition are four ints that start as zeros, the data pointer starts null
// and the row bytes start at 0.
PropertySchema image_schema() {
    return {
        string_prop(kOfxPropType, 1, {kOfxTypeImage}, true),
        string_prop(kOfxImageEffectPropPixelDepth, 1, {kOfxBitDepthFloat}, true),
        string_prop(kOfxImageEffectPropComponents, 1, {kOfxImageComponentRGBA}, true),
        string_prop(kOfxImageEffectPropPreMultiplication, 1, {kOfxImageUnPreMultiplied}, true),
        double_prop(kOfxImageEffectPropRenderScale, 2, {1.0, 1.0}, true),
        double_prop(kOfxImagePropPixelAspectRatio, 1, {1.0}, true),
        pointer_prop(kOfxImagePropData, 1, true),
        int_prop(kOfxImagePropBounds, 4, {}, true),
        int_prop(kOfxImagePropRegionOfDefinition, 4, {}, true),
        int_prop(kOfxImagePropRowBytes, 1, {0}, true),
        string_prop(kOfxImagePropField, 1, {kOfxImageFieldNone}, true),
        string_prop(kOfxImagePropUniqueIdentifier, 1, {""}, true),
    };
}

} // namespace korvell::ofx::host
