/*
 * Holds the process-wide host state: the OfxHost record, the suite pointers fetched from it and a
 * one-time description of the host's capabilities. setHost must run first. loadAction then counts
 * the Load and calls fetchSuitesAndDescription, which takes the mandatory suites, then the
 * optional ones, then fills the description through fetchHostDescription. The description's
 * overlay and custom-interact flags decide whether the interact suite is also required. The
 * accessors such as imageEffectSuite throw until the suites are present, and both tables live in
 * function-local statics shared by every caller.
 */
#include "ofx/support/HostSuites.h"

#include "ofx/support/ImageEffectHostDescription.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/Log.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/TextMaps.h"

#include <optional>

namespace OFX {

namespace {

// Pairs the description with a flag, so readers can tell a never-filled description from one whose
// fields all happen to be defaults.
struct host_description_record {
    ImageEffectHostDescription description;
    bool filled = false;
};

// Function-local static, built on first call, so it exists whatever the static initialisation
// order across files.
host_description_record& host_description() {
    static host_description_record record;
    return record;
}

bool ends_with(const std::string& text, const std::string& end) { return text.ends_with(end); }

// Maps the origin property to 1 for top-left, 2 for centre and 0 for any other text. Only when the
// property is empty does the host name decide: a name with the first matched suffix gives 1, the
// matched prefix or second suffix gives 2, and any other name gives 0.
int native_origin(const std::string& origin, const std::string& hostName) {
    if (!origin.empty()) {
        if (origin == kOfxImageEffectHostPropNativeOriginTopLeft) return 1;
        if (origin == kOfxImageEffectHostPropNativeOriginCenter) return 2;
        return 0;
    }
    // Hosts that predate the property: their names tell their origin.
    if (ends_with(hostName, "Fusion")) return 1;
    if (hostName.starts_with("Autodesk Toxik")) return 2;
    if (ends_with(hostName, "Toxik")) return 2;
    return 0;
}

// Appends one mapped entry per dimension of a string property. The list is not cleared first, and
// a property with zero dimensions leaves it unchanged.
template <typename Value, typename Map>
void read_list(const PropertySet& props, const char* name, std::vector<Value>& list, Map map) {
    const int count = props.propGetDimension(name);
    for (int i = 0; i < count; ++i) list.push_back(map(props.propGetString(name, i)));
}

// Tries each enum value from eContextGenerator to eContextRetimer by comparing its text form, so
// it relies on those values being contiguous. Text that matches none returns nullopt instead of
// throwing.
std::optional<ContextEnum> known_context(const std::string& text) {
    for (int value = eContextGenerator; value <= eContextRetimer; ++value)
        if (text == contextToString(static_cast<ContextEnum>(value))) return static_cast<ContextEnum>(value);
    return std::nullopt;
}

// Exact match only, so texts such as "True" or "1" count as false.
bool is_true_text(const std::string& text) { return text == "true"; }

} // namespace

// Returns null until fetchHostDescription has published a complete description; after that it
// points into the static record.
const ImageEffectHostDescription* getImageEffectHostDescription() {
    auto& record = host_description();
    return record.filled ? &record.description : nullptr;
}

namespace Private {

namespace {

// The host hands suites back as const void*; the const is cast away because HostSuites stores them
// as non-const pointers.
template <typename Suite>
Suite* fetch(const char* name, int version, bool optional) {
    return static_cast<Suite*>(const_cast<void*>(fetchSuite(name, version, optional)));
}

void fetchSuitesAndDescription(HostSuites& table) {
    // Kept in locals until all mandatory suites are there, so a failed Load leaves no half table.
    auto* imageEffect = fetch<OfxImageEffectSuiteV1>(kOfxImageEffectSuite, 1, false);
    auto* property = fetch<OfxPropertySuiteV1>(kOfxPropertySuite, 1, false);
    auto* parameter = fetch<OfxParameterSuiteV1>(kOfxParameterSuite, 1, false);
    auto* memory = fetch<OfxMemorySuiteV1>(kOfxMemorySuite, 1, false);
    auto* multiThread = fetch<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite, 1, false);
    auto* message = fetch<OfxMessageSuiteV1>(kOfxMessageSuite, 1, false);
    table.imageEffect = imageEffect;
    table.property = property;
    table.parameter = parameter;
    table.memory = memory;
    table.multiThread = multiThread;
    table.message = message;
    // Optional suites are fetched after the mandatory ones are stored, and each is null when the
    // host lacks it. Both progress versions are kept, so either may be used.
    table.progressV1 = fetch<OfxProgressSuiteV1>(kOfxProgressSuite, 1, true);
    table.progressV2 = fetch<OfxProgressSuiteV2>(kOfxProgressSuite, 2, true);
    table.timeLine = fetch<OfxTimeLineSuiteV1>(kOfxTimeLineSuite, 1, true);

    // The description must be read before the interact decision below, because the overlay and
    // custom-interact flags it sets decide whether that suite is required.
    fetchHostDescription(table.host);
    auto& description = host_description().description;
    // Set on every call, even when fetchHostDescription returned early with an already filled
    // description, so these two flags always follow the suites just fetched.
    description.supportsProgressSuite = table.progressV1 || table.progressV2;
    description.supportsTimeLineSuite = table.timeLine != nullptr;
    // Fetched as mandatory only when the host advertises interacts. A host that claims them but
    // lacks the suite makes the Load throw HostInadequate.
    if (description.supportsOverlays || description.supportsCustomInteract)
        table.interact = fetch<OfxInteractSuiteV1>(kOfxInteractSuite, 1, false);
}

} // namespace

// Single shared table, with every pointer null until setHost and the Load action write it.
HostSuites& suites() {
    static HostSuites table;
    return table;
}

OfxImageEffectSuiteV1& imageEffectSuite() {
    // The null check turns use before Load into kOfxStatErrBadHandle instead of a null
    // dereference; the next two accessors work the same way.
    if (!suites().imageEffect) throw Exception::Suite(kOfxStatErrBadHandle);
    return *suites().imageEffect;
}

OfxPropertySuiteV1& propertySuite() {
    if (!suites().property) throw Exception::Suite(kOfxStatErrBadHandle);
    return *suites().property;
}

OfxParameterSuiteV1& parameterSuite() {
    if (!suites().parameter) throw Exception::Suite(kOfxStatErrBadHandle);
    return *suites().parameter;
}

int& loadCount() {
    static int count = 0;
    return count;
}

void setHost(OfxHost* host) { suites().host = host; }

// A null host, or a host with no fetchSuite function, counts as the suite being absent. An
// optional absence logs a warning and returns null; a mandatory one logs an error and throws
// HostInadequate carrying the suite name.
const void* fetchSuite(const char* name, int version, bool optional) {
    OfxHost* host = suites().host;
    const void* suite = host && host->fetchSuite ? host->fetchSuite(host->host, name, version) : nullptr;
    if (suite) return suite;
    if (optional) {
        Log::warning(true, "Could not fetch the optional suite '%s' version %d.", name, version);
        return nullptr;
    }
    Log::error(true, "Could not fetch the mandatory suite '%s' version %d.", name, version);
    throw Exception::HostInadequate(name);
}

void loadAction() {
    // Counted before any other work, so the catch below can undo the increment whichever step
    // throws.
    ++loadCount();
    Log::print("Load action");
    try {
        auto& table = suites();
        // setHost must have been called first, since without a host no suite can be fetched.
        if (!table.host) {
            Log::error(true, "Host pointer has not been set.");
            throw Exception::Suite(kOfxStatErrBadHandle);
        }
        // A later Load that finds the image-effect suite and the description already there skips
        // the fetch; the first Load always fetches.
        if (loadCount() != 1 && table.imageEffect && getImageEffectHostDescription()) return;
        fetchSuitesAndDescription(table);
    } catch (...) {
        // A failed Load leaves the plug-in unloaded: hosts send no Unload for it, and the next
        // Load must start over.
        --loadCount();
        throw;
    }
}

// Returns at once when the description is already filled or the host is null, so a repeat call
// cannot overwrite a published description.
void fetchHostDescription(OfxHost* host) {
    auto& record = host_description();
    if (record.filled || !host) return;
    // Filled into a local and published only when complete: a host that fails half-way is read
    // again on its next Load instead of leaving a half description behind.
    ImageEffectHostDescription d;
    const PropertySet props(host->host);

    d.APIVersionMajor = props.propGetInt(kOfxPropAPIVersion, 0, false);
    // A host that reports major version 0 is taken as OpenFX 1.
    if (d.APIVersionMajor == 0) d.APIVersionMajor = 1;
    d.APIVersionMinor = props.propGetInt(kOfxPropAPIVersion, 1, false);
    d.hostName = props.propGetString(kOfxPropName);
    const std::string style = props.propGetString(kOfxImageEffectPropColourManagementStyle, 0, false);
    // Any non-empty style counts as colour management; the style text itself is only logged below.
    d.colourManagement = !style.empty();
    d.hostLabel = props.propGetString(kOfxPropLabel);
    d.versionMajor = props.propGetInt(kOfxPropVersion, 0, false);
    d.versionMinor = props.propGetInt(kOfxPropVersion, 1, false);
    d.versionMicro = props.propGetInt(kOfxPropVersion, 2, false);
    d.versionLabel = props.propGetString(kOfxPropVersionLabel, 0, false);
    d.hostIsBackground = props.propGetInt(kOfxImageEffectHostPropIsBackground) != 0;
    d.supportsOverlays = props.propGetInt(kOfxImageEffectPropSupportsOverlays) != 0;
    d.supportsMultiResolution = props.propGetInt(kOfxImageEffectPropSupportsMultiResolution) != 0;
    d.supportsTiles = props.propGetInt(kOfxImageEffectPropSupportsTiles) != 0;
    d.temporalClipAccess = props.propGetInt(kOfxImageEffectPropTemporalClipAccess) != 0;
    d.supportsMultipleClipDepths = props.propGetInt(kOfxImageEffectPropSupportsMultipleClipDepths) != 0;
    d.supportsMultipleClipPARs = props.propGetInt(kOfxImageEffectPropSupportsMultipleClipPARs) != 0;
    d.supportsSetableFrameRate = props.propGetInt(kOfxImageEffectPropSetableFrameRate) != 0;
    d.supportsSetableFielding = props.propGetInt(kOfxImageEffectPropSetableFielding) != 0;
    d.sequentialRender = props.propGetInt(kOfxImageEffectInstancePropSequentialRender, 0, false);
    d.supportsStringAnimation = props.propGetInt(kOfxParamHostPropSupportsStringAnimation) != 0;
    d.supportsCustomInteract = props.propGetInt(kOfxParamHostPropSupportsCustomInteract) != 0;
    d.supportsChoiceAnimation = props.propGetInt(kOfxParamHostPropSupportsChoiceAnimation) != 0;
    // Both arrived with string choices (OpenFX 1.5): older hosts have neither.
    d.supportsStrChoice = props.propGetInt(kOfxParamHostPropSupportsStrChoice, 0, false) != 0;
    d.supportsStrChoiceAnimation = props.propGetInt(kOfxParamHostPropSupportsStrChoiceAnimation, 0, false) != 0;
    d.supportsBooleanAnimation = props.propGetInt(kOfxParamHostPropSupportsBooleanAnimation) != 0;
    d.supportsCustomAnimation = props.propGetInt(kOfxParamHostPropSupportsCustomAnimation) != 0;
    d.osHandle = props.propGetPointer(kOfxPropHostOSHandle, 0, false);
    d.supportsParametricAnimation = props.propGetInt(kOfxParamHostPropSupportsParametricAnimation, 0, false) != 0;
    // These four GPU capabilities are read as strings, so only the exact text "true" enables each
    // one.
    d.supportsOpenCLRender = is_true_text(props.propGetString(kOfxImageEffectPropOpenCLRenderSupported, 0, false));
    d.supportsCudaRender = is_true_text(props.propGetString(kOfxImageEffectPropCudaRenderSupported, 0, false));
    d.supportsCudaStream = is_true_text(props.propGetString(kOfxImageEffectPropCudaStreamSupported, 0, false));
    d.supportsMetalRender = is_true_text(props.propGetString(kOfxImageEffectPropMetalRenderSupported, 0, false));
    d.supportsDraftRender = props.propGetInt(kOfxImageEffectPropRenderQualityDraft, 0, false) != 0;
    // The host name read above serves as the fallback when the origin property is empty.
    d.nativeOrigin = native_origin(props.propGetString(kOfxImageEffectHostPropNativeOrigin, 0, false), d.hostName);
    d.maxParameters = props.propGetInt(kOfxParamHostPropMaxParameters);
    d.maxPages = props.propGetInt(kOfxParamHostPropMaxPages);
    // One two-dimensional property gives both counts: index 0 is the row count and index 1 the
    // column count.
    d.pageRowCount = props.propGetInt(kOfxParamHostPropPageRowColumnCount, 0);
    d.pageColumnCount = props.propGetInt(kOfxParamHostPropPageRowColumnCount, 1);
    read_list(props, kOfxImageEffectPropSupportedComponents, d.supportedComponents, componentsFromString);
    // Contexts added to the standard after this code was written must not stop the plug-in
    // from loading: an unknown one is skipped with a warning.
    const int contexts = props.propGetDimension(kOfxImageEffectPropSupportedContexts);
    for (int i = 0; i < contexts; ++i) {
        const std::string text = props.propGetString(kOfxImageEffectPropSupportedContexts, i);
        if (const auto context = known_context(text)) d.supportedContexts.push_back(*context);
        else Log::warning(true, "Skipping unknown host context '%s'.", text.c_str());
    }
    read_list(props, kOfxImageEffectPropSupportedPixelDepths, d.supportedPixelDepths, bitDepthFromString);
    Log::print("Host name %s, Node type %s", d.hostName.c_str(), d.nodeType.c_str());
    Log::print("Colour management style %s", style.c_str());
    Log::print("Host %s version %d.%d.%d, OpenFX %d.%d, string choices %s, OpenCL render %s", d.hostLabel.c_str(),
               d.versionMajor, d.versionMinor, d.versionMicro, d.APIVersionMajor, d.APIVersionMinor,
               d.supportsStrChoice ? "yes" : "no (declared as choices)", d.supportsOpenCLRender ? "yes" : "no");
    // Published last, so readers see filled set only after the whole description has been moved
    // in.
    record.description = std::move(d);
    record.filled = true;
}

} // namespace Private
} // namespace OFX
