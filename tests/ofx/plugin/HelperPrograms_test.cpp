// The export and profile download buttons start the helper programs of the bundle: stand-ins in
// a test bundle record what they were given. Through the test host (this build's module, and the
// module with every panel for feature bit 0x40), and in this process for what no host reaches.
#include "ofx/api/OfxMessage.h"
#include "ofx/plugin/HelperPrograms.h"
#include "ofx/plugin/PluginIdentity.h"
#include "platform/User.h"
#include "tests/ofx/plugin/HelperStandIns.h"
#include "tests/ofx/plugin/PluginHost.h"
#include "tests/support/LogTail.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>

namespace korvell::test {
namespace {

namespace fs = std::filesystem;

// Bundle names the test host uses for KORVELL_PLUGIN_MODULE and KORVELL_ALL_PANELS_MODULE.
constexpr const char* this_build = "KorvellVarmontBreathOpenCL_x86_64_v7";
constexpr const char* all_panels = "KorvellTestAllPanels";
// The identifier is both a command-line argument of the helpers and the prefix of every preset
// file name.
const std::string container = ofx::identity::identifier;

/// The preset files in a folder (the test host's own folder lies in the same temporary folder).
std::vector<std::string> presets_in(const fs::path& folder) {
    // Matches by extension only, so the host's own folder and other files in the same temporary
    // folder are skipped.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".kvpreset") names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so names are sorted before lists are compared.
    std::sort(names.begin(), names.end());
    return names;
}

/// Files this process writes stop growing at `bytes`, as on a full disk: a write past it fails
/// instead of raising SIGXFSZ. Undone on destruction.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with an
    // error instead of killing the test process.
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Only the soft limit drops to bytes; the hard limit is kept, so the destructor may raise
        // the soft limit again.
        const rlimit limited{bytes, previous_.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("setrlimit");
    }
    // Restores the limit first and then the signal handler, the reverse of the constructor.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, signal_);
    }
    // Not copyable, since each copy would restore the limit and the handler on its own
    // destruction.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*signal_)(int);
};

/// One test bundle with stand-ins of both programs, an instance, and a temporary folder of its
/// own for the preset files (the module reads TEMP when it is loaded), or `temp_folder` instead.
class Helpers {
public:
    // Members start in declaration order: TMPDIR, the TempDir, TEMP, the cleared variables and
    // only then the host; TEMP must be set before PluginHost loads the module, which reads it on
    // load.
    Helpers(const std::string& module, const std::string& name, bool with_programs = true,
            std::optional<std::string> temp_folder = std::nullopt)
        : temp_env("TEMP", temp_folder.value_or(temp.str())), t(module, name),
          bundle(fs::canonical(t.dir().path() / (name + ".ofx.bundle"))) {
        // Without the programs Contents/apps stays empty, which the missing-program tests need.
        if (with_programs) {
            install_stand_in(bundle, lut_generator);
            install_stand_in(bundle, profile_fetcher);
        }
        // A constructor cannot use ASSERT, so a failed instance throws and fails the test that
        // way.
        instance = t.instance(position_frame(16, 8));
        if (!instance) throw std::runtime_error("no instance");
    }

    // Sends the instance-changed action for the named parameter, as a host does on a button press;
    // returns the action's status.
    OfxStatus press(const std::string& button, const char* reason = kOfxChangeUserEdited) {
        return instance->instance_changed(button, kOfxTypeParameter, reason);
    }

    /// The test's own folders stay in the system's temporary folder whatever TEMP says.
    ScopedEnv own_temp{"TMPDIR", fs::temp_directory_path().string()};
    // Created while TMPDIR names the system folder, so it never lands in a folder that TEMP
    // redirects.
    TempDir temp;
    ScopedEnv temp_env;
    // Cleared in this process, so a value the helper sees can only come from the child environment
    // the plug-in builds.
    ScopedEnv no_scaling{"QT_SCALE_FACTOR", std::nullopt};
    ScopedEnv no_test_mode{"KORVELL_TEST_MODE_PROFILES", std::nullopt};
    PluginHost t;
    fs::path bundle;
    std::unique_ptr<ofx::host::Instance> instance;
};

TEST(LutGenerator, ElevenArgumentsAndAPrivatePresetFileThatIsGoneAfterwards) {
    Helpers h(KORVELL_PLUGIN_MODULE, this_build);
    // The two times bracket the press; the seconds in the preset file name must fall between them.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(h.press("exportButton"), kOfxStatReplyDefault);
    const std::time_t after = std::time(nullptr);

    const StandInRun run = take_stand_in_run(h.bundle, lut_generator);
    ASSERT_TRUE(run.ran);
    ASSERT_EQ(run.arguments.size(), 11u);
    // Index 9 follows --profile-state-file at index 8; the path is read first so the full list can
    // be compared with it.
    const std::string preset = run.arguments[9];
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"-c", container, "--title", "Korvell LUT Generator",
                                                       "--gpu-lib-path", "", "--installation-path",
                                                       h.bundle.string(), "--profile-state-file", preset,
                                                       "--scale-mode-off"}))
        << "the empty kernel library path is an argument of its own";

    EXPECT_EQ(fs::path(preset).parent_path(), h.temp.path());
    const std::string name = fs::path(preset).filename().string();
    const std::string prefix = container + "_";
    ASSERT_TRUE(name.starts_with(prefix) && name.ends_with(".kvpreset")) << name;
    // The seconds sit between the prefix and the 9 characters of ".kvpreset":
    // "<identifier>_123.kvpreset" gives 123.
    const long long seconds = std::stoll(name.substr(prefix.size(), name.size() - prefix.size() - 9));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);

    // The recording script copied the file while it ran; its mode 600 leaves it readable by its
    // owner alone.
    ASSERT_TRUE(run.preset.has_value()) << "the file existed while the generator ran";
    EXPECT_EQ(run.preset_mode, "600");
    const auto document = nlohmann::json::parse(*run.preset);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document.size(), 1u);
    ASSERT_TRUE(document.contains("state"));
    EXPECT_TRUE(document["state"].contains("export_options"));
    // Checked right after the press returned, so the file is already gone by the time the action
    // returns.
    EXPECT_TRUE(presets_in(h.temp.path()).empty()) << "the preset file is removed when the generator has ended";

    EXPECT_EQ(run.environment.at("QT_SCALE_FACTOR"), "1");
    EXPECT_EQ(std::getenv("QT_SCALE_FACTOR"), nullptr) << "the host's own environment is left alone";
    EXPECT_TRUE(h.t.host().messages().empty());
    EXPECT_FALSE(take_stand_in_run(h.bundle, profile_fetcher).ran);
}

TEST(LutGenerator, TakenPresetNamesGetACounterAndStayUntouched) {
    Helpers h(KORVELL_PLUGIN_MODULE, this_build);
    // Files of another export (or anyone else) under every name of the next few seconds.
    const std::time_t now = std::time(nullptr);
    // A file for every second from now to now + 29, so any timestamp the press takes is already in
    // use.
    for (std::time_t s = now; s < now + 30; ++s)
        std::ofstream(h.temp / (container + "_" + std::to_string(s) + ".kvpreset")) << "not ours";
    const auto before = presets_in(h.temp.path());

    ASSERT_EQ(h.press("exportButton"), kOfxStatReplyDefault);
    const StandInRun run = take_stand_in_run(h.bundle, lut_generator);
    ASSERT_TRUE(run.ran);
    // The first free name gets the counter _1 appended after the seconds.
    EXPECT_TRUE(run.arguments[9].ends_with("_1.kvpreset")) << run.arguments[9];
    ASSERT_TRUE(run.preset.has_value());
    EXPECT_TRUE(nlohmann::json::parse(*run.preset).contains("state"));

    // The other files keep both their names and their "not ours" content.
    EXPECT_EQ(presets_in(h.temp.path()), before) << "only our own file is removed";
    for (const auto& name : before) EXPECT_EQ(read_text(h.temp.path() / name), "not ours") << name;
}

TEST(LutGenerator, PresetThatCannotBeWrittenIsOneMessageAndStartsNothing) {
    struct row {
        const char* name;
        /// The preset folder, when not a fresh one of the test's.
        std::optional<std::string> folder;
        /// What goes wrong while the button is pressed.
        std::function<std::unique_ptr<FileSizeLimit>()> during;
        const char* reason;
    };
    const row rows[] = {
        // The kernel lets no one create files there, root included.
        {"temporary folder no one may write to", "/sys", [] { return nullptr; }, " could not be made: "},
        {"disk full while writing", std::nullopt, [] { return std::make_unique<FileSizeLimit>(256); },
         " could not be written completely"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // r.folder becomes TEMP for this instance, or the test's own folder when it is absent.
        Helpers h(KORVELL_PLUGIN_MODULE, this_build, true, r.folder);
        const std::string folder = r.folder.value_or(h.temp.str());
        {
            const auto failure = r.during();
            ASSERT_EQ(h.press("exportButton"), kOfxStatReplyDefault) << "the change itself succeeds";
        }
        EXPECT_FALSE(take_stand_in_run(h.bundle, lut_generator).ran) << "no generator on a partial preset";
        const auto messages = h.t.host().messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, kOfxMessageError);
        const std::string& text = messages[0].text;
        // The error names the preset path: folder, then "/", then the identifier and "_".
        EXPECT_TRUE(text.starts_with("LUT Generator: the preset file " + folder + "/" + container + "_")) << text;
        EXPECT_NE(text.find(std::string(".kvpreset") + r.reason), std::string::npos) << text;
        // Every helper error ends with the program's full path inside the bundle.
        EXPECT_TRUE(text.ends_with(" \n\nKorvell installation path: " + h.bundle.string() + "/Contents/apps/" +
                                   lut_generator + " \n\n"))
            << text;
        EXPECT_TRUE(presets_in(folder).empty()) << "nothing is left behind";
    }
}

TEST(HelperPrograms, HelperThatExitsNonZeroIsLoggedAndCleanedUpAfter) {
    // One instance for every row; the exit status file persists, so the later rows set 0 again.
    Helpers h(KORVELL_PLUGIN_MODULE, this_build);
    struct row {
        const char* button;
        const char* program;
        const char* origin;
        int status;
    };
    const row rows[] = {
        {"exportButton", lut_generator, "Interaction::open_lut_generator", 3},
        {"cameraDownloadButton", profile_fetcher, "Interaction::open_profile_fetcher", 1},
        {"exportButton", lut_generator, "Interaction::open_lut_generator", 0},
        {"updateButton", profile_fetcher, "Interaction::open_profile_fetcher", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.program) + " exits with " + std::to_string(r.status));
        set_stand_in_exit(h.bundle, r.program, r.status);
        // Made per row before the press, so the counts see only log lines written by this press.
        const LogTail log;
        ASSERT_EQ(h.press(r.button), kOfxStatReplyDefault);
        ASSERT_TRUE(take_stand_in_run(h.bundle, r.program).ran);
        const std::string program = h.bundle.string() + "/Contents/apps/" + r.program;
        // A non-zero status gives exactly one error line naming the calling function and the
        // program path; status 0 gives none.
        EXPECT_EQ(log.count(std::string("ERROR : ") + r.origin + ": " + program + " (process "), r.status ? 1 : 0)
            << log.text();
        EXPECT_EQ(log.count(" ended with exit status " + std::to_string(r.status) + "\n"), r.status ? 1 : 0)
            << log.text();
        // A failing helper only writes to the log; the host gets no message.
        EXPECT_TRUE(h.t.host().messages().empty()) << "the helper speaks for itself";
        EXPECT_TRUE(presets_in(h.temp.path()).empty()) << "the preset file is removed all the same";
    }
}

TEST(ProfileFetcher, ArgumentsFollowTheTestModeVariableAndEveryDownloadButtonStartsIt) {
    Helpers h(KORVELL_PLUGIN_MODULE, this_build);
    const std::vector<std::string> fixed = {"--container", container, "--title", ofx::identity::display_name(),
                                            "--scale-mode-off"};
    // Appends a tail to the five fixed arguments.
    auto with = [&](std::initializer_list<const char*> tail) {
        auto arguments = fixed;
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        return arguments;
    };
    struct row {
        const char* name;
        std::optional<std::string> test_mode;
        const char* button;
        std::vector<std::string> expected;
    };
    // This build's word 1 lacks the print-media bit.
    const row rows[] = {
        {"variable absent", std::nullopt, "updateButton", with({"--disable-print-media"})},
        {"variable empty", "", "filmDownloadButton", with({"--published-mode", "--disable-print-media"})},
        {"variable set", "1", "printDownloadButton", with({"--published-mode", "--disable-print-media"})},
        {"camera button", std::nullopt, "cameraDownloadButton", with({"--disable-print-media"})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Unset in the rows with nullopt; every row also restores the previous value when it ends.
        ScopedEnv mode("KORVELL_TEST_MODE_PROFILES", r.test_mode);
        ASSERT_EQ(h.press(r.button), kOfxStatReplyDefault);
        const StandInRun run = take_stand_in_run(h.bundle, profile_fetcher);
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.arguments, r.expected);
        EXPECT_EQ(run.environment.at("QT_SCALE_FACTOR"), "1");
        EXPECT_EQ(std::getenv("QT_SCALE_FACTOR"), nullptr);
    }
    // No download button ever started the generator.
    EXPECT_FALSE(take_stand_in_run(h.bundle, lut_generator).ran);
    EXPECT_TRUE(h.t.host().messages().empty());
}

TEST(ProfileFetcher, PrintMediaBitKeepsThePrintMedia) {
    // The module with every panel has the print-media bit, so --disable-print-media is never
    // passed.
    Helpers h(KORVELL_ALL_PANELS_MODULE, all_panels);
    for (const std::optional<std::string>& test_mode : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(test_mode ? "test mode" : "no test mode");
        ScopedEnv mode("KORVELL_TEST_MODE_PROFILES", test_mode);
        ASSERT_EQ(h.press("updateButton"), kOfxStatReplyDefault);
        const StandInRun run = take_stand_in_run(h.bundle, profile_fetcher);
        ASSERT_TRUE(run.ran);
        std::vector<std::string> expected = {"--container", container, "--title", ofx::identity::display_name(),
                                             "--scale-mode-off"};
        // Set but empty still counts as test mode here.
        if (test_mode) expected.push_back("--published-mode");
        EXPECT_EQ(run.arguments, expected);
    }
}

TEST(HelperPrograms, ButtonsReactByNameWhateverTheReason) {
    Helpers h(KORVELL_PLUGIN_MODULE, this_build);
    // This build has no export or download panel: the names alone start the programs.
    const auto* params = &h.t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params;
    // None of these names are parameters of this build, yet pressing them still starts the
    // programs.
    for (const char* name : {"exportButton", "updateButton", "filmDownloadButton"}) EXPECT_EQ(params->find(name), nullptr);

    struct row {
        const char* name;
        const char* reason;
        bool generator;
        bool fetcher;
    };
    // The reason is ignored: plug-in edits and time changes also start the programs; the
    // comparison is case-sensitive, so "exportbutton" starts nothing.
    const row rows[] = {
        {"exportButton", kOfxChangePluginEdited, true, false},
        {"updateButton", kOfxChangeTime, false, true},
        {"precisionComputation", kOfxChangeUserEdited, false, false},
        {"allDisableButton", kOfxChangeUserEdited, false, false},
        {"exportbutton", kOfxChangeUserEdited, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.reason);
        ASSERT_EQ(h.press(r.name, r.reason), kOfxStatReplyDefault);
        EXPECT_EQ(take_stand_in_run(h.bundle, lut_generator).ran, r.generator);
        EXPECT_EQ(take_stand_in_run(h.bundle, profile_fetcher).ran, r.fetcher);
    }
}

TEST(HelperPrograms, MissingProgramGivesOneMessageAndNoFile) {
    // With no programs installed, each button must report and leave no preset.
    Helpers h(KORVELL_PLUGIN_MODULE, this_build, false);
    struct row {
        const char* button;
        std::string expected;
    };
    const std::string apps = h.bundle.string() + "/Contents/apps/";
    const row rows[] = {
        {"exportButton", "LUT Generator: Unknown error \n\nKorvell installation path: " + apps + "Cubewright \n\n"},
        {"cameraDownloadButton",
         "Profile fetcher: Unknown error \n\nKorvell installation path: " + apps + "Reelkeeper \n\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.button);
        // The host is shared by both rows, so messages are cleared before each press.
        h.t.host().clear_messages();
        ASSERT_EQ(h.press(r.button), kOfxStatReplyDefault) << "the change itself succeeds";
        const auto messages = h.t.host().messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, kOfxMessageError);
        EXPECT_EQ(messages[0].text, r.expected);
        // The message id is the full message text as well.
        EXPECT_EQ(messages[0].id, r.expected);
        EXPECT_TRUE(presets_in(h.temp.path()).empty());
    }
}

TEST(HelperPrograms, ProgramThatCannotStartIsReportedAndItsPresetRemoved) {
    Helpers h(KORVELL_PLUGIN_MODULE, this_build, false);
    // Passes the check for a readable program, but the system cannot run it.
    const fs::path apps = h.bundle / "Contents" / "apps";
    fs::create_directories(apps);
    // The script is readable and executable, so it passes the readable-program check, but exec
    // fails because its interpreter does not exist.
    std::ofstream(apps / "Cubewright") << "#!/nonexistent/interpreter\n";
    ::chmod((apps / "Cubewright").c_str(), 0755);

    ASSERT_EQ(h.press("exportButton"), kOfxStatReplyDefault);
    const auto messages = h.t.host().messages();
    ASSERT_EQ(messages.size(), 1u);
    // The message quotes each argument of the failed command line; the preset path between them
    // changes each run, so only the start and end are compared.
    const std::string start = "LUT Generator: Korvell error: CreateProcess failed for " + (apps / "Cubewright").string() +
                              " \"-c\" \"" + container + "\" \"--title\" \"Korvell LUT Generator\" \"--gpu-lib-path\" \"\" ";
    EXPECT_TRUE(messages[0].text.starts_with(start)) << messages[0].text;
    EXPECT_TRUE(messages[0].text.ends_with("\"--scale-mode-off\" \n\nKorvell installation path: " +
                                           (apps / "Cubewright").string() + " \n\n"))
        << messages[0].text;
    // The preset written before the failed start is removed as well.
    EXPECT_TRUE(presets_in(h.temp.path()).empty());
}

// In this process, without a host: what the instance never meets with the factory's container.
class WithoutHost : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bundle.path() / "Contents" / "apps");
        install_stand_in(bundle.path(), lut_generator);
        install_stand_in(bundle.path(), profile_fetcher);
    }
    // Collects each report text in reports, in call order.
    ofx::HelperReport recorder() {
        return [this](const std::string& text) { reports.push_back(text); };
    }

    TempDir bundle;
    TempDir temp;
    ScopedEnv no_scaling{"QT_SCALE_FACTOR", std::nullopt};
    // An empty log file name is set, so the launches in these tests write no log file.
    ScopedEnv quiet_log{"OFX_PLUGIN_LOGFILE", ""};
    std::vector<std::string> reports;
};

TEST_F(WithoutHost, WithoutUserContainerTheGeneratorComplainsAndTheFetcherKeepsQuiet) {
    // A null user means no container: the generator reports it, while the fetcher returns without
    // a report.
    ofx::launch_lut_generator(bundle.str(), "", temp.str(), nullptr, State{}, recorder());
    ofx::launch_profile_fetcher(bundle.str(), nullptr, "title", 0, recorder());
    EXPECT_EQ(reports, (std::vector<std::string>{"LUT Generator: user container error \n\nKorvell installation path: " +
                                                 bundle.str() + "/Contents/apps/Cubewright \n\n"}));
    EXPECT_FALSE(take_stand_in_run(bundle.path(), lut_generator).ran);
    EXPECT_FALSE(take_stand_in_run(bundle.path(), profile_fetcher).ran);
    EXPECT_TRUE(presets_in(temp.path()).empty());
}

TEST_F(WithoutHost, PresetFolderThatCannotBeMadeIsReportedAndStartsNothing) {
    TempDir user_folder;
    ScopedEnv user_local("KORVELL_USER_LOCAL", user_folder.str());
    // Built after KORVELL_USER_LOCAL is set, so its container lies in user_folder.
    platform::User user(container, 12);
    // A plain file in the folder's path makes creating plain/presets fail.
    std::ofstream(temp / "plain") << "a file where the folder should be";
    const std::string folder = temp / "plain/presets";

    ofx::launch_lut_generator(bundle.str(), "/lib", folder, &user, State{}, recorder());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].starts_with("LUT Generator: ")) << reports[0];
    EXPECT_TRUE(reports[0].ends_with(" \n\nKorvell installation path: " + bundle.str() + "/Contents/apps/Cubewright \n\n"));
    EXPECT_FALSE(take_stand_in_run(bundle.path(), lut_generator).ran) << "there is no preset to start it on";
}

} // namespace
} // namespace korvell::test
