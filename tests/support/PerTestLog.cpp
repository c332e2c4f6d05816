// CTest runs every test case in its own process, several at once, and all processes of one test
// program share the log file CTest names. A test that checks what was logged must not see another
// process's lines, so each test case logs to its own file: <log>.<test case>.log.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string gtest_filter_argument() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
    const std::string flag = "--gtest_filter=";
    for (std::size_t start = 0; start < cmdline.size();) {
        const auto end = cmdline.find('\0', start);
        const auto argument = cmdline.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (argument.starts_with(flag)) return argument.substr(flag.size());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

const bool per_test_log = [] {
    const char* log = std::getenv("KORVELL_LOGFILE");
    auto test_case = gtest_filter_argument();
    if (!log || !*log || test_case.empty()) return false;
    for (char& c : test_case) {
        if (c == '/' || c == '*' || c == '?' || c == ':') c = '_';
    }
    std::string path(log);
    if (path.ends_with(".log")) path.resize(path.size() - 4);
    ::setenv("KORVELL_LOGFILE", (path + "." + test_case + ".log").c_str(), 1);
    return true;
}();

} // namespace
