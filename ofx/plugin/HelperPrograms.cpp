#include "ofx/plugin/HelperPrograms.h"

#include "core/FileHelpers.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/support/Log.h"
#include "platform/Launcher.h"
#include "platform/StateExport.h"
#include "platform/User.h"
#include "platform/os/Environment.h"
#include "platform/os/PrivateFile.h"
#include "platform/profiles/ProfileCache.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <sstream>
#include <vector>

namespace korvell::ofx {

namespace {

constexpr const char* lut_generator_prefix = "LUT Generator: ";
constexpr const char* profile_fetcher_prefix = "Profile fetcher: ";

// Fixed when the module is loaded.
const std::string preset_folder_at_load = platform::temp_folder();

/// A failure with the program it concerns, as the user sees it.
std::string failure_text(const char* prefix, const std::string& text, const std::string& program) {
    return prefix + text + " \n\nKorvell installation path: " + program + " \n\n";
}

/// Runs `launch`; an exception becomes a report with the prefix.
template <typename Launch>
void reporting_exceptions(const char* prefix, const HelperReport& report, Launch&& launch) {
    try {
        launch();
    } catch (const std::exception& e) {
        report(prefix + std::string(e.what()));
    } catch (...) {
        report(prefix + std::string("unknown error"));
    }
}

/// Helper programs are Qt programs: the host's display scaling must not reach them. Only the
/// child's environment gets this; changing the host's would race with its threads.
void unscaled(platform::Launcher& launcher) { launcher.set_environment("QT_SCALE_FACTOR", "1"); }

} // namespace

std::string lut_generator_program(const std::string& bundle) { return bundle + "/Contents/apps/Cubewright"; }

std::string profile_fetcher_program(const std::string& bundle) { return bundle + "/Contents/apps/Reelkeeper"; }

const std::string& preset_folder() { return preset_folder_at_load; }

void launch_lut_generator(const std::string& bundle, const std::string& library_path, const std::string& folder,
                          const platform::User* user, const State& state, const HelperReport& report) {
    const std::string program = lut_generator_program(bundle);
    reporting_exceptions(lut_generator_prefix, report, [&] {
        platform::Launcher launcher;
        if (const Error error = launcher.set_executable(program)) {
            report(failure_text(lut_generator_prefix, error.message(), program));
            return;
        }
        if (!user) {
            report(failure_text(lut_generator_prefix, "user container error", program));
            return;
        }
        if (const Error error = create_directories(folder))
            report(failure_text(lut_generator_prefix, error.message(), program));

        // Made exclusively: two instances exporting in the same second get a file each, and
        // nothing that already lies under the name is opened or later deleted.
        const std::string& container = user->get_container_id();
        platform::PrivateFile preset(folder + "/" + container + "_" + std::to_string(std::time(nullptr)),
                                     ".kvpreset");
        bool written = false;
        if (preset.created()) {
            std::ostringstream document;
            // A failed export still starts the generator; it reads what was written.
            static_cast<void>(platform::export_state(state, document, *user));
            written = preset.write(document.str());
        }
        if (!written)
            OFX::Log::print(" *** Interaction::open_lut_generator: the preset file %s was not written",
                            preset.path().c_str());

        launcher.set_arguments({"-c", container, "--title", "Korvell LUT Generator", "--gpu-lib-path", library_path,
                                "--installation-path", bundle, "--profile-state-file", preset.path(),
                                "--scale-mode-off"});
        launcher.set_exit_handler([&preset](int, int) { preset.remove(); });
        unscaled(launcher);
        if (const Error error = launcher.launch())
            report(failure_text(lut_generator_prefix, error.message(), program));
    });
}

void launch_profile_fetcher(const std::string& bundle, const platform::User* user, const std::string& title,
                            std::int32_t feature_word1, const HelperReport& report) {
    const std::string program = profile_fetcher_program(bundle);
    reporting_exceptions(profile_fetcher_prefix, report, [&] {
        platform::Launcher launcher;
        if (const Error error = launcher.set_executable(program)) {
            report(failure_text(profile_fetcher_prefix, error.message(), program));
            return;
        }
        if (!user) return;

        std::vector<std::string> arguments = {"--container", user->get_container_id(), "--title", title,
                                              "--scale-mode-off"};
        // The variable counts when it exists, even empty.
        if (std::getenv("KORVELL_TEST_MODE_PROFILES")) arguments.emplace_back("--published-mode");
        if (!feature::has(feature_word1, feature::print_media)) arguments.emplace_back("--disable-print-media");
        launcher.set_arguments(arguments);
        launcher.set_exit_handler([](int, int) { platform::clear_profile_caches(); });
        unscaled(launcher);
        if (const Error error = launcher.launch())
            report(failure_text(profile_fetcher_prefix, error.message(), program));
    });
}

} // namespace korvell::ofx
