/*
 * Describes the plug-in to an OpenFX host and creates its instances. The constructor builds a user
 * container and an ownerless set of panels from the feature words, and describe sets the effect's
 * identity and render properties. describeInContext declares the Source and Output clips, then
 * each panel's parameters, then the common options page. createInstance gives every new instance
 * the same user container and feature words, while load prepares the kernel cache folder and the
 * processor settings. Each of these entry points takes one process-wide mutex, and register_plugin
 * builds the single factory on first use and catches every exception.
 */
#include "ofx/plugin/Factory.h"

#include "core/DebugLog.h"
#include "core/FileHelpers.h"
#include "framework/processor/Settings.h"
#include "gpu/runtime/KernelProgram.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/plugin/Plugin.h"
#include "ofx/plugin/PluginIdentity.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Log.h"
#include "platform/User.h"

#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7 {

namespace {

// A function-local static is built on its first call, so the mutex exists before the static
// factory's constructor locks it.
std::mutex& factory_mutex() {
    static std::mutex mutex;
    return mutex;
}

/// Flags of the user container: open the film, print and camera profile storages.
constexpr std::uint32_t user_flags = platform::User::read_only_film_and_print | platform::User::read_only_camera;

void define_common_params(OFX::ImageEffectDescriptor& desc, const ContextSet& contexts) {
    auto* page = desc.definePageParam("propertiesGroup");
    page->setLabels("Options", "Options", "Korvell Common Options");
    page->setHint("Options");

    // Quality defaults to "half" exactly when an input panel exists and its default state asks for
    // half precision; otherwise it defaults to "normal".
    auto* precision =
        define_str_choice_param(desc, "precisionComputation", "Quality", "Choose Precision Computation", page);
    precision->appendOption("half", "Normal - fast");
    precision->appendOption("normal", "High - slow");
    const bool half = contexts.input && contexts.input->default_state().input.precision_half;
    precision->setDefault(half ? "half" : "normal");

    auto* disable = desc.definePushButtonParam("allDisableButton");
    disable->setLabels("Disable All Tools", "Disable All Tools", "Disable All Tools");
    page->addChild(*disable);
}

} // namespace

Factory::Factory(const std::string& identifier, const std::string& label, const std::string& description,
                 const std::string& version_label, FeatureWords words)
    : OFX::FactoryMainEntryHelper<Factory>(identifier, identity::major_version, identity::minor_version) {
    // Construction runs inside register_plugin's function-local static; the lock serialises it
    // with the other entry points.
    const std::lock_guard lock(factory_mutex());
    identifier_ = identifier;
    label_ = label;
    description_ = description;
    version_label_ = version_label;
    words_ = words;
    debug_log_info("\n\n");
    debug_log_info("Factory: %s, id: %s", label_.c_str(), identifier_.c_str());
    user_ = std::make_shared<platform::User>(identifier_, user_flags);
    // The panels get no owner effect, so they serve only to declare parameters in
    // describeInContext.
    contexts_ = ContextSet::Make(words_, user_, nullptr);
    debug_log_info("Factory: created");
}

Factory::~Factory() = default;

void Factory::load() {
    const std::lock_guard lock(factory_mutex());
    debug_log_info("Factory::load loading ... ");
    if (user_) {
        // The kernel cache folder sits under the user container's root and is set even when the
        // folder cannot be made.
        const std::string folder = user_->get_root_path() + "/opencl_cache";
        set_kernel_cache_dir(folder);
        // A failed creation is not reported here: the program cache reports its own file errors.
        if (check_file_access(folder, 6)) (void)create_directories(folder);
    }
    debug_log_info("Factory::load getImageEffectHostDescription... ");
    // Process-wide processor settings are set anew on each load.
    processor::set_stream_input_mode(4);
    processor::set_camera_input_enabled(false);
    processor::set_false_colors_overlay_type(1000);
    processor::set_extended_inputs_enabled(false);
    debug_log_info("Factory::load loaded ");
}

// Only logs; the user container and panels stay until the static factory is destroyed at process
// exit.
void Factory::unload() {
    const std::lock_guard lock(factory_mutex());
    debug_log_info("Factory::unload %s unloading...", identifier_.c_str());
    debug_log_info("Factory::unload %s unloaded.", identifier_.c_str());
}

void Factory::describe(OFX::ImageEffectDescriptor& desc) {
    const std::lock_guard lock(factory_mutex());
    debug_log_info("Factory::describe: version: %d / db version: %d, version label: %s", identity::major_version,
                   identity::build_version, identifier_.c_str());
    desc.setVersion(identity::major_version, identity::minor_version, identity::micro_version,
                    identity::build_version, identifier_);
    const std::string name = identity::display_name(label_, identity::major_version, identity::minor_version,
                                                    identity::micro_version, identity::pre_release,
                                                    identity::build_number);
    desc.setLabels(name, name, name);
    debug_log_info("Factory::describe: plugin name: %s, title: %s", name.c_str(), name.c_str());
    desc.setPluginGrouping(identity::grouping);
    desc.setPluginDescription(description_);
    // Only the filter and general contexts and only 32-bit float pixels are offered.
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setSingleInstance(false);
    // The whole frame is one GPU job: host slices would each process the whole image and
    // advance the random curves once per slice.
    desc.setHostFrameThreading(false);
    desc.setTemporalClipAccess(false);
    desc.setRenderTwiceAlways(false);
    desc.setSupportsMultipleClipPARs(false);
    desc.setSupportsMultiResolution(false);
    desc.setSupportsTiles(false);
    // Instance-safe: the host may render different instances at once, but not one instance
    // concurrently.
    desc.setRenderThreadSafety(OFX::eRenderInstanceSafe);
    desc.setSupportsOpenCLRender(true);
    desc.setNoSpatialAwareness(false);
    debug_log_info("Factory::describe: done");
}

void Factory::describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) {
    const std::lock_guard lock(factory_mutex());
    debug_log_info("Factory::describeInContext... ");
    OFX::ClipDescriptor* source = desc.defineClip("Source");
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setTemporalClipAccess(false);
    source->setSupportsTiles(false);
    source->setIsMask(false);
    OFX::ClipDescriptor* output = desc.defineClip("Output");
    output->addSupportedComponent(OFX::ePixelComponentRGBA);
    output->setSupportsTiles(false);
    output->setTemporalClipAccess(false);
    output->setIsMask(false);
    // Panels declare their parameters in describe_order, and the common options page comes last.
    for (const auto& panel : contexts_.describe_order()) panel->define_params(desc, context);
    define_common_params(desc, contexts_);
    OFX::Log::print("Factory::describeInContext... done");
}

// Every instance shares the factory's user container; the context argument is not used.
OFX::ImageEffect* Factory::createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) {
    const std::lock_guard lock(factory_mutex());
    return new Plugin(handle, user_, words_);
}

void register_plugin(OFX::PluginFactoryArray& ids, FeatureWords words) {
    try {
        // The static is constructed once per process; if its constructor throws, the next call
        // tries again.
        static Factory factory(identity::identifier, identity::label, identity::description,
                               identity::version_label, words);
        debug_log_info(" **** OFX::Plugin::getPluginIDs = %s", factory.getID().c_str());
        debug_log_info(" **** OFX::Plugin lib path = %s", identity::kernel_library_path);
        // The same factory address is appended on every call, so repeated registration lists it
        // again.
        ids.push_back(&factory);
    } catch (const std::system_error& e) {
        debug_log_error(true, " **** OFX::Plugin::getPluginIDs system error: %s", e.what());
    } catch (const std::bad_alloc& e) {
        debug_log_error(true, " **** OFX::Plugin::getPluginIDs alloc error: %s", e.what());
    } catch (const std::runtime_error& e) {
        debug_log_error(true, " **** OFX::Plugin::getPluginIDs runtime error: %s", e.what());
    } catch (const std::exception& e) {
        debug_log_error(true, " **** OFX::Plugin::getPluginIDs exception: %s", e.what());
    } catch (...) {
        debug_log_error(true, " **** OFX::Plugin::getPluginIDs unknown error");
    }
}

} // namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7
