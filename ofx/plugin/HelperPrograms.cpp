#include "ofx/plugin/HelperPrograms.h"

#include "core/FileHelpers.h"
#include "ofx/contexts/ContextSet.h"
#include "ofx/support/Log.h"
#include "platform/Launcher.h"
#include "platform/StateExport.h"
#include "platform/User.h"
#include "os/Environment.h"
#include "os/PrivateFile.h"
#include "platform/profiles/ProfileCache.h"

#include <cstdlib>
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

    /// Starts the program and waits for it to end.
    void start(platform::Launcher& launcher) const {
        // Helper programs are Qt programs: the host's display scaling must not reach them. Only
        // the child's environment gets this; changing the host's would race with its threads.
        launcher.set_environment("QT_SCALE_FACTOR", "1");
        if (const Error error = launcher.launch()) fail(error.message());
    }
};

} // namespace

std::string lut_generator_program(const std::string& bundle) { return bundle + "/Contents/apps/Cubewright"; }

std::string profile_fetcher_program(const std::string& bundle) { return bundle + "/Contents/apps/Reelkeeper"; }

const std::string& preset_folder() { return preset_folder_at_load; }

void launch_lut_generator(const std::string& bundle, const std::string& library_path, const std::string& folder,
                          const platform::User* user, const State& state, const HelperReport& report) {
    const HelperLaunch helper{"LUT Generator: ", lut_generator_program(bundle), report};
    helper.run([&](platform::Launcher& launcher) {
        if (!user) {
            helper.fail("user container error");
            return;
        }
        if (const Error error = create_directories(folder)) helper.fail(error.message());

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
        helper.start(launcher);
    });
}

void launch_profile_fetcher(const std::string& bundle, const platform::User* user, const std::string& title,
                            std::int32_t feature_word1, const HelperReport& report) {
    const HelperLaunch helper{"Profile fetcher: ", profile_fetcher_program(bundle), report};
    helper.run([&](platform::Launcher& launcher) {
        if (!user) return;
        std::vector<std::string> arguments = {"--container", user->get_container_id(), "--title", title,
                                              "--scale-mode-off"};
        // The variable counts when it exists, even empty.
        if (std::getenv("KORVELL_TEST_MODE_PROFILES")) arguments.emplace_back("--published-mode");
        if (!feature::has(feature_word1, feature::print_media)) arguments.emplace_back("--disable-print-media");
        launcher.set_arguments(arguments);
        launcher.set_exit_handler([](int, int) { platform::clear_profile_caches(); });
        helper.start(launcher);
    });
}

} // namespace korvell::ofx
