#include "ofx/plugin/HelperPrograms.h"

#include "core/DebugLog.h"
#include "core/Expected.h"
#include "core/FileHelpers.h"
#include "ofx/contexts/ContextSet.h"
#include "platform/Launcher.h"
#include "platform/StateExport.h"
#include "platform/User.h"
#include "os/Environment.h"
#include "os/PrivateFile.h"
#include "platform/profiles/ProfileCache.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <sstream>
#include <vector>

namespace korvell::ofx {

namespace {

// Fixed when the module is loaded.
const std::string preset_folder_at_load = platform::temp_folder();

/// One launch of a helper program; its failures go to the host with the program's prefix.
struct HelperLaunch {
    const char* prefix;
    /// Where a helper's own failure is logged from.
    const char* origin;
    std::string program;
    const HelperReport& report;

    /// A failure with the program it concerns, as the user sees it.
    void fail(const std::string& text) const {
        report(prefix + text + " \n\nKorvell installation path: " + program + " \n\n");
    }

    /// Runs `steps` with a launcher set to the program: a missing program is reported and
    /// nothing else happens; an exception is reported with the prefix and goes no further.
    template <typename Steps>
    void run(Steps&& steps) const {
        try {
            platform::Launcher launcher;
            if (const Error error = launcher.set_executable(program)) {
                fail(error.message());
                return;
            }
            steps(launcher);
        } catch (const std::exception& e) {
            report(prefix + std::string(e.what()));
        } catch (...) {
            report(prefix + std::string("unknown error"));
        }
    }

    /// Starts the program, waits for it to end and then runs `ended`. A program that ran but
    /// failed is no failure of ours to show the user (it speaks for itself); it is logged.
    template <typename Ended>
    void start(platform::Launcher& launcher, Ended ended) const {
        launcher.set_exit_handler([this, ended](int process, int status) {
            ended();
            if (process == -1) return; // not started: launch() reports that
            if (status == -1)
                debug_log_error(true, "%s: %s (process %d) ended, its exit status is unknown", origin,
                                program.c_str(), process);
            else if (status != 0)
                debug_log_error(true, "%s: %s (process %d) ended with exit status %d", origin, program.c_str(),
                                process, status);
        });
        // Helper programs are Qt programs: the host's display scaling must not reach them. Only
        // the child's environment gets this; changing the host's would race with its threads.
        launcher.set_environment("QT_SCALE_FACTOR", "1");
        if (const Error error = launcher.launch()) fail(error.message());
    }
};

/// The preset document of `state`, or the reason it could not be made.
expected<std::string, Error> preset_document(const State& state, const platform::User& user) {
    std::ostringstream document;
    if (const Error error = platform::export_state(state, document, user)) return unexpected<Error>(error);
    return std::move(document).str();
}

} // namespace

std::string lut_generator_program(const std::string& bundle) { return bundle + "/Contents/apps/Cubewright"; }

std::string profile_fetcher_program(const std::string& bundle) { return bundle + "/Contents/apps/Reelkeeper"; }

const std::string& preset_folder() { return preset_folder_at_load; }

void launch_lut_generator(const std::string& bundle, const std::string& library_path, const std::string& folder,
                          const platform::User* user, const State& state, const HelperReport& report) {
    const HelperLaunch helper{"LUT Generator: ", "Interaction::open_lut_generator", lut_generator_program(bundle),
                              report};
    helper.run([&](platform::Launcher& launcher) {
        if (!user) {
            helper.fail("user container error");
            return;
        }
        // The generator is only worth starting on a whole preset: on part of one it would make a
        // LUT of some other look, and the user would not know.
        if (const Error error = create_directories(folder)) {
            helper.fail(error.message());
            return;
        }
        const auto document = preset_document(state, *user);
        if (!document) {
            helper.fail(document.error().message());
            return;
        }
        // Made exclusively: two instances exporting in the same second get a file each, and
        // nothing that already lies under the name is opened or later deleted.
        const std::string& container = user->get_container_id();
        platform::PrivateFile preset(folder + "/" + container + "_" + std::to_string(std::time(nullptr)),
                                     ".kvpreset");
        if (!preset.created()) {
            helper.fail("the preset file " + preset.path() + " could not be made: " + std::strerror(preset.error()));
            return;
        }
        if (!preset.write(*document)) {
            helper.fail("the preset file " + preset.path() + " could not be written completely");
            return;
        }

        launcher.set_arguments({"-c", container, "--title", "Korvell LUT Generator", "--gpu-lib-path", library_path,
                                "--installation-path", bundle, "--profile-state-file", preset.path(),
                                "--scale-mode-off"});
        helper.start(launcher, [&preset] { preset.remove(); });
    });
}

void launch_profile_fetcher(const std::string& bundle, const platform::User* user, const std::string& title,
                            std::int32_t feature_word1, const HelperReport& report) {
    const HelperLaunch helper{"Profile fetcher: ", "Interaction::open_profile_fetcher",
                              profile_fetcher_program(bundle), report};
    helper.run([&](platform::Launcher& launcher) {
        if (!user) return;
        std::vector<std::string> arguments = {"--container", user->get_container_id(), "--title", title,
                                              "--scale-mode-off"};
        // The variable counts when it exists, even empty.
        if (std::getenv("KORVELL_TEST_MODE_PROFILES")) arguments.emplace_back("--published-mode");
        if (!feature::has(feature_word1, feature::print_media)) arguments.emplace_back("--disable-print-media");
        launcher.set_arguments(arguments);
        helper.start(launcher, [] { platform::clear_profile_caches(); });
    });
}

} // namespace korvell::ofx
