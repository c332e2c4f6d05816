/*
 * Runs the plug-in instance. The constructor builds the panels from the feature words and seeds
 * both States. changedParam performs button actions before every panel sees the change.
 * update_render_state advances the render State through the panels and hands it to the working
 * State for the time curves. Every State access takes the recursive mutex, so render_state can
 * call update_render_state while holding it.
 */
#include "ofx/plugin/Interaction.h"

#include "framework/processor/FeatureState.h"
#include "framework/processor/IdleMemory.h"
#include "ofx/plugin/HelperPrograms.h"
#include "ofx/plugin/PluginIdentity.h"
#include "ofx/support/Log.h"
#include "ofx/support/Param.h"
#include "platform/User.h"
#include "os/BundlePath.h"

#include <atomic>
#include <cstddef>

namespace korvell::ofx {

namespace {

constexpr const char* precision_param = "precisionComputation";

// Shared by every instance in the process; live_instance raises it on construction and lowers it
// on destruction.
std::atomic<std::size_t> live_instances{0};

/// A helper program's failure, for the user: the text is message id and message.
void report_error(OFX::ImageEffect& effect, const std::string& text) {
    OFX::Log::print(" *** Interaction: %s", text.c_str());
    // A host without messages still has the line above; that must not fail the change.
    try {
        effect.sendMessage(OFX::Message::eMessageError, text, text);
    } catch (...) {
    }
}

} // namespace

Interaction::live_instance::live_instance() { live_instances.fetch_add(1); }

Interaction::live_instance::~live_instance() {
    // fetch_sub returns the count before the decrement, so only the instance taking it from 1 to 0
    // releases the idle memory.
    if (live_instances.fetch_sub(1) != 1) return;
    try {
        processor::release_idle_memory();
    } catch (...) {
        // The instance is gone either way; the memory stays for the next one.
    }
}

Interaction::Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::string label,
                         FeatureWords words)
    : OFX::ImageEffect(handle), words_(words), label_(std::move(label)), user_(std::move(user)) {
    display_name_ = identity::display_name(label_, identity::major_version, identity::minor_version,
                                           identity::micro_version, identity::pre_release, identity::build_number);
    // The order of context_list_ is the order every later panel loop applies.
    contexts_ = ContextSet::Make(words_, user_, this);
    processor::write_tool_present_flags(working_state_, static_cast<std::uint32_t>(words_.word1));
    context_list_ = contexts_.list();
    if (paramExists(precision_param)) precision_ = fetchStrChoiceParam(precision_param);
    output_clip_ = fetchClip("Output");
    source_clip_ = fetchClip("Source");
    working_state_.input.precision_half = precision_half();
    render_state_ = working_state_;
    update_render_state(OFX::RenderArguments{});
}

Interaction::~Interaction() {
    // The panels point into the parameter set of the OFX::ImageEffect part: they go first.
    user_.reset();
    context_list_.clear();
    contexts_.clear();
}

bool Interaction::precision_half() const {
    if (!precision_) return false;
    std::string value;
    precision_->getValue(value);
    return value == "half";
}

void Interaction::update_render_state(const OFX::RenderArguments& args) {
    const std::lock_guard lock(mutex_);
    // Each panel gets the State as the previous one left it, so later panels see earlier changes.
    for (const auto& context : context_list_)
        if (context) render_state_ = context->update_state(render_state_, args.time);
    // Edits to the working State since the last frame survive only because changedParam already
    // copied them into the render State.
    working_state_ = render_state_;
    time_curves_.apply_to_state(working_state_);
}

State Interaction::render_state(const OFX::RenderArguments& args, std::int32_t frame_size) {
    const std::lock_guard lock(mutex_);
    update_render_state(args);
    working_state_.frame_size = frame_size;
    return working_state_;
}

State Interaction::working_state() const {
    const std::lock_guard lock(mutex_);
    return working_state_;
}

State Interaction::current_render_state() const {
    const std::lock_guard lock(mutex_);
    return render_state_;
}

void Interaction::set_enabled_for_testing(bool enabled) {
    const std::lock_guard lock(mutex_);
    working_state_.enabled = enabled;
    render_state_.enabled = enabled;
}

void Interaction::set_film_failure_for_testing(std::function<void()> failure) {
    const std::lock_guard lock(mutex_);
    film_failure_ = std::move(failure);
}

std::function<void()> Interaction::film_failure_for_testing() const {
    const std::lock_guard lock(mutex_);
    return film_failure_;
}

void Interaction::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
    const std::lock_guard lock(mutex_);
    // The export launch returns only after the generator ends, and the mutex stays held meanwhile,
    // so renders of this instance wait.
    if (name == "exportButton") {
        open_lut_generator();
    } else if (name == "allDisableButton" && args.reason == OFX::eChangeUserEdit) {
        for (const auto& context : context_list_)
            if (context) working_state_ = context->disable(working_state_, args, name);
    } else if (name == "filmDownloadButton" || name == "printDownloadButton" || name == "cameraDownloadButton" ||
               name == "updateButton") {
        // The fetcher runs and the profile caches are emptied before the panels refresh their
        // profile lists.
        open_profile_fetcher();
        for (const auto& context : context_list_)
            if (context) working_state_ = context->refresh_profiles(working_state_, args, name);
    }
    // Every change rereads precision and passes through each panel; the render State then copies
    // the result so the next frame starts from it.
    working_state_.input.precision_half = precision_half();
    for (const auto& context : context_list_)
        if (context) working_state_ = context->changed_param(working_state_, args, name);
    render_state_ = working_state_;
}

void Interaction::open_lut_generator() {
    // Failures reach report_error, which logs them and sends this instance's host an error
    // message.
    launch_lut_generator(platform::bundle_path(), identity::kernel_library_path, preset_folder(), user_.get(),
                         working_state_, [this](const std::string& text) { report_error(*this, text); });
}

void Interaction::open_profile_fetcher() {
    launch_profile_fetcher(platform::bundle_path(), user_.get(), display_name_, words_.word1,
                           [this](const std::string& text) { report_error(*this, text); });
}

} // namespace korvell::ofx
