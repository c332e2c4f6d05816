#include "gpu/opencl/ProgramCache.h"

#include "core/StringHash.h"
#include "gpu/runtime/KernelProgram.h"
#include "gpu/opencl/ClHelper.h"
#include "tests/gpu/GpuTest.h"
#include "tests/support/LogTail.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

// Looked up by load_source_from_symbols through the process's own symbol table.
extern "C" {
__attribute__((visibility("default"))) extern const char dir_k_cl[] = "kernel void k() {}";
__attribute__((visibility("default"))) extern const std::uint32_t dir_k_cl_len = 18;
}

namespace korvell::opencl {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

std::vector<char> read_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A file as an earlier cache wrote it: the binary, "KRVLBIN1" and the binary's FNV-1a hash.
std::vector<char> with_old_trailer(std::vector<char> binary) {
    const std::uint64_t hash = string_hash(std::string_view(binary.data(), binary.size()));
    for (const char c : std::string("KRVLBIN1")) binary.push_back(c);
    for (int i = 0; i < 8; ++i) binary.push_back(static_cast<char>(hash >> (8 * i)));
    return binary;
}

/// The runtime record of a cache file: it sits before its 32-bit length, "KRVLBIN2" and the hash.
std::string record_of(const std::vector<char>& entry) {
    constexpr std::size_t tail = 4 + 8 + 8;
    if (entry.size() < tail) return {};
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t{static_cast<unsigned char>(entry[entry.size() - tail + static_cast<std::size_t>(i)])} << (8 * i);
    if (length > entry.size() - tail) return {};
    return std::string(entry.end() - static_cast<std::ptrdiff_t>(tail + length), entry.end() - static_cast<std::ptrdiff_t>(tail));
}

/// A cache file as the cache writes it, of `binary` and `record`: both, the record's length
/// (32 bits, little-endian), "KRVLBIN2" and the FNV-1a hash of all before it.
std::vector<char> cache_entry(std::vector<char> binary, const std::string& record) {
    binary.insert(binary.end(), record.begin(), record.end());
    for (int i = 0; i < 4; ++i) binary.push_back(static_cast<char>(record.size() >> (8 * i)));
    const std::uint64_t hash = string_hash(std::string_view(binary.data(), binary.size()));
    for (const char c : std::string("KRVLBIN2")) binary.push_back(c);
    for (int i = 0; i < 8; ++i) binary.push_back(static_cast<char>(hash >> (8 * i)));
    return binary;
}

/// A string the runtime reports about the device.
std::string device_info(cl_device_id device, cl_device_info what) {
    char text[4096] = {};
    EXPECT_EQ(clGetDeviceInfo(device, what, sizeof(text) - 1, text, nullptr), CL_SUCCESS);
    return text;
}

bool holds(const std::vector<char>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(ProgramCacheFileName, SourceAndDeviceHashes) {
    EXPECT_EQ(program_cache_file_name(string_hash("abc"), "a"), "e71fa2190541574b_af63dc4c8601ec8c");
    // The source part is always 16 digits.
    EXPECT_EQ(program_cache_file_name(1, "a"), "0000000000000001_af63dc4c8601ec8c");
}

TEST(ProgramCacheFileName, DeviceHashIsNotPadded) {
    std::string name;
    for (int i = 0; string_hash(name = "device " + std::to_string(i)) >= (std::uint64_t{1} << 60); ++i) {}
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%llx", static_cast<unsigned long long>(string_hash(name)));
    const std::string file = program_cache_file_name(0, name);
    EXPECT_EQ(file, "0000000000000000_" + std::string(expected));
    EXPECT_LT(file.size(), 16u + 1u + 16u);
}

TEST(EmbeddedKernelSource, IsOnePreprocessedText) {
    std::string source = "previous content";
    const std::uint64_t key = load_embedded_kernel_source(source);
    EXPECT_EQ(key, string_hash(source));
    EXPECT_NE(source.find("__kernel void kernel_korvell_pass"), std::string::npos);
    EXPECT_NE(source.find("kernel_buffer_to_texture"), std::string::npos);
    EXPECT_EQ(source.find("#include"), std::string::npos);
    // The texture layer stands first as written, its storage still open; the preprocessed unit
    // follows from its first line marker on.
    const auto unit = source.find("\n# 1 \"");
    ASSERT_NE(unit, std::string::npos);
    EXPECT_NE(source.find("#ifndef KORVELL_TEXTURE_BUFFERS"), std::string::npos);
    EXPECT_EQ(source.find("#define", unit), std::string::npos);
    EXPECT_EQ(source.find('\0'), std::string::npos);
}

TEST(KernelCacheDir, DefaultIsPrivateUserCache) {
    {
        ScopedEnv xdg("XDG_CACHE_HOME", "/xdg/cache");
        EXPECT_EQ(default_kernel_cache_dir(), "/xdg/cache/korvell/opencl_cache");
    }
    ScopedEnv xdg("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(default_kernel_cache_dir(), "/home/someone/.cache/korvell/opencl_cache");
}

TEST(KernelCacheDir, DefaultIsCreatedWithOwnerOnlyAccess) {
    TempDir base;
    ScopedEnv xdg("XDG_CACHE_HOME", base.str());
    use_default_kernel_cache_dir();
    EXPECT_EQ(kernel_cache_dir(), base.str() + "/korvell/opencl_cache");
    EXPECT_EQ(cache_dir_for_build(), base.str() + "/korvell/opencl_cache");
    for (const std::string& folder : {base / "korvell", base / "korvell/opencl_cache"}) {
        SCOPED_TRACE(folder);
        struct stat info{};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    set_kernel_cache_dir(base / "elsewhere");
    EXPECT_EQ(kernel_cache_dir(), base / "elsewhere");
    // A folder set by the load action is used as it is, never created here.
    EXPECT_EQ(cache_dir_for_build(), base / "elsewhere");
    EXPECT_FALSE(fs::exists(base / "elsewhere"));
}

/// A context of its own on the first device, and the embedded source.
class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto devices = clHelper::all_devices();
        ASSERT_FALSE(devices.empty());
        device_ = devices.front()->clDeviceID;
        cl_int status = CL_SUCCESS;
        context_ = context_handle(clCreateContext(nullptr, 1, &device_, nullptr, nullptr, &status));
        ASSERT_EQ(status, CL_SUCCESS);
        key_ = load_embedded_kernel_source(source_);
        file_ = cache_.str() + "/" + program_cache_file_name(key_, device_name(device_));
    }

    built_program load(const std::string& folder) {
        return load_or_build_program(context_.get(), device_, source_, key_, folder, "", "kernel_korvell_pass");
    }

    /// The program holds a runnable kernel.
    static bool has_kernel(const built_program& built) {
        cl_int status = CL_SUCCESS;
        const kernel_handle kernel(clCreateKernel(built.program.get(), "kernel_korvell_pass", &status));
        return status == CL_SUCCESS && kernel;
    }

    cl_device_id device_ = nullptr;
    context_handle context_;
    std::string source_;
    std::uint64_t key_ = 0;
    TempDir cache_;
    std::string file_;
};

TEST_F(ProgramCacheTest, ColdBuildStoresTheBinaryAndWarmStartLoadsIt) {
    const built_program cold = load(cache_.str());
    EXPECT_FALSE(cold.from_cache);
    EXPECT_TRUE(has_kernel(cold));
    const auto stored = read_bytes(file_);
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(folder_entries(cache_.str()), std::vector<std::string>{fs::path(file_).filename().string()})
        << "no temporary file is left behind";

    const built_program warm = load(cache_.str());
    EXPECT_TRUE(warm.from_cache);
    EXPECT_TRUE(has_kernel(warm));
    EXPECT_EQ(read_bytes(file_), stored);
}

TEST_F(ProgramCacheTest, BrokenCacheFileIsReplacedOnce) {
    load(cache_.str());
    const auto good = read_bytes(file_);
    ASSERT_FALSE(good.empty());

    struct broken_case {
        const char* name;
        std::vector<char> bytes;
    };
    const broken_case cases[] = {
        {"garbage", std::vector<char>(4096, '\x5a')},
        {"empty", {}},
        {"truncated", std::vector<char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"one byte short", std::vector<char>(good.begin(), good.end() - 1)},
        {"one byte altered", [&] {
             auto bytes = good;
             bytes[bytes.size() / 3] ^= 0x01;
             return bytes;
         }()},
        {"intact file the runtime rejects", cache_entry(std::vector<char>(4096, '\x5a'), record_of(good))},
        {"the earlier form, without a runtime record", with_old_trailer(std::vector<char>(4096, '\x5a'))},
        {"a record longer than the file", [&] {
             auto bytes = cache_entry({'x'}, record_of(good));
             std::fill(bytes.end() - 20, bytes.end() - 16, '\xff');
             const std::uint64_t hash = string_hash(std::string_view(bytes.data(), bytes.size() - 16));
             for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + static_cast<std::size_t>(i)] = static_cast<char>(hash >> (8 * i));
             return bytes;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(file_, c.bytes);
        const built_program rebuilt = load(cache_.str());
        EXPECT_FALSE(rebuilt.from_cache);
        EXPECT_TRUE(has_kernel(rebuilt));
        // PoCL's binary differs in size with the state of its own cache, so compare with the
        // broken bytes rather than with the first good file.
        const auto replaced = read_bytes(file_);
        EXPECT_FALSE(replaced.empty());
        EXPECT_NE(replaced, c.bytes);
        EXPECT_TRUE(load(cache_.str()).from_cache) << "the replaced file is used again";
    }
}

// After a driver update the old compiler's binary would go to the new one, which may render
// garbage or crash instead of refusing it: an entry counts only for the runtime and options that
// made it, and the build replaces it under the same name.
TEST_F(ProgramCacheTest, AnEntryOfAnotherRuntimeOrOtherOptionsIsRebuiltInPlace) {
    const std::string tiny = "kernel void tiny(global int* out) { out[0] = 2; }";
    constexpr std::uint64_t tiny_key = 9;
    const std::string path = cache_.str() + "/" + program_cache_file_name(tiny_key, device_name(device_));
    const auto load_tiny = [&](const std::string& options = kernel_build_options) {
        return load_or_build_program(context_.get(), device_, tiny, tiny_key, cache_.str(), "", "tiny", options);
    };
    struct restore_driver_version {
        ~restore_driver_version() { set_driver_version_for_testing(""); }
    } restore;
    const std::string driver = device_info(device_, CL_DRIVER_VERSION);
    ASSERT_FALSE(driver.empty());

    const std::string earlier_driver = "0.1-before-the-update";
    set_driver_version_for_testing(earlier_driver);
    ASSERT_FALSE(load_tiny().from_cache);
    const auto earlier = read_bytes(path);
    EXPECT_TRUE(holds(earlier, earlier_driver));
    EXPECT_TRUE(load_tiny().from_cache) << "the same runtime takes its own entry";

    set_driver_version_for_testing("");
    const test::LogTail log;
    const built_program updated = load_tiny();
    EXPECT_FALSE(updated.from_cache);
    // An expected event after every driver update: logged, but not as an error.
    EXPECT_TRUE(log.contains("INFO: load_or_build_program: cached program " + path + " was built by another OpenCL "
                             "runtime or with other options, building from source")) << log.text();
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
    cl_int status = CL_SUCCESS;
    EXPECT_TRUE(kernel_handle(clCreateKernel(updated.program.get(), "tiny", &status)));
    EXPECT_EQ(status, CL_SUCCESS);
    const auto current = read_bytes(path);
    EXPECT_FALSE(holds(current, earlier_driver));
    // The record: platform name and version, device name and version, driver version and options.
    cl_platform_id platform = nullptr;
    ASSERT_EQ(clGetDeviceInfo(device_, CL_DEVICE_PLATFORM, sizeof(platform), &platform, nullptr), CL_SUCCESS);
    char platform_name[4096] = {}, platform_version[4096] = {};
    ASSERT_EQ(clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(platform_name) - 1, platform_name, nullptr), CL_SUCCESS);
    ASSERT_EQ(clGetPlatformInfo(platform, CL_PLATFORM_VERSION, sizeof(platform_version) - 1, platform_version, nullptr),
              CL_SUCCESS);
    const std::string fields[] = {platform_name, platform_version, device_name(device_),
                                  device_info(device_, CL_DEVICE_VERSION), driver, kernel_build_options};
    std::string record;
    for (const auto& field : fields) record += field + '\0';
    EXPECT_EQ(record_of(current), record);
    EXPECT_EQ(folder_entries(cache_.str()), std::vector<std::string>{fs::path(path).filename().string()});

    EXPECT_TRUE(load_tiny().from_cache) << "the current runtime's entry is used again";
    EXPECT_EQ(read_bytes(path), current);

    // Other build options make another binary of the same source.
    const std::string other_options = std::string(kernel_build_options) + " -DKORVELL_OTHER=1";
    EXPECT_FALSE(load_tiny(other_options).from_cache);
    EXPECT_TRUE(holds(read_bytes(path), "KORVELL_OTHER"));
    EXPECT_TRUE(load_tiny(other_options).from_cache);
    EXPECT_FALSE(load_tiny().from_cache);
}

// Someone may leave a FIFO, a link to one, or a folder where a cache file belongs. Opening a FIFO
// for reading waits for a writer: the load runs on a thread of its own, and when it has not come
// back in time the test plays the writer so that the thread ends and the test fails instead of
// hanging.
TEST_F(ProgramCacheTest, NonRegularCacheEntryIsNeitherReadNorWrittenOver) {
    const std::string tiny = "kernel void tiny(global int* out) { out[0] = 1; }";
    constexpr std::uint64_t tiny_key = 7;
    const std::string path = cache_.str() + "/" + program_cache_file_name(tiny_key, device_name(device_));
    const std::string fifo = cache_ / "elsewhere";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct entry_case {
        const char* name;
        std::function<void()> make;
        fs::file_type type;
    };
    const entry_case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"link to a FIFO", [&] { fs::create_symlink(fifo, path); }, fs::file_type::symlink},
        {"folder", [&] { fs::create_directory(path); }, fs::file_type::directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::promise<built_program> result;
        std::future<built_program> done = result.get_future();
        std::thread loader([&] {
            try {
                result.set_value(load_or_build_program(context_.get(), device_, tiny, tiny_key, cache_.str(), "", "tiny"));
            } catch (...) {
                result.set_exception(std::current_exception());
            }
        });
        const bool returned = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!returned) {
            // The writer's end releases the reader, which then sees an empty file.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        loader.join();
        ASSERT_TRUE(returned) << "loading the cache entry blocked";
        const built_program built = done.get();
        EXPECT_FALSE(built.from_cache);
        cl_int status = CL_SUCCESS;
        const kernel_handle kernel(clCreateKernel(built.program.get(), "tiny", &status));
        EXPECT_EQ(status, CL_SUCCESS);
        EXPECT_EQ(fs::symlink_status(path).type(), c.type) << "the entry is left as it was";
        fs::remove(path);
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// A regular file without a size may never end (/proc/self/pagemap), and an entry far larger than
// any program is not one of ours: neither is read.
TEST_F(ProgramCacheTest, CacheEntryOfNoOrImplausibleSizeIsNoEntry) {
    struct entry_case {
        const char* name;
        std::function<void()> make;
        fs::file_type type;
    };
    const entry_case cases[] = {
        {"link to a file of size 0 that never ends", [&] { fs::create_symlink("/proc/self/pagemap", file_); },
         fs::file_type::symlink},
        {"file beyond the largest program", [&] {
             write_bytes(file_, {});
             fs::resize_file(file_, max_cached_program_bytes + 1);
         }, fs::file_type::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const built_program built = load(cache_.str());
        EXPECT_FALSE(built.from_cache);
        EXPECT_TRUE(has_kernel(built));
        EXPECT_EQ(fs::symlink_status(file_).type(), c.type);
        if (c.type == fs::file_type::regular) {
            EXPECT_LT(fs::file_size(file_), max_cached_program_bytes) << "replaced by the built program";
        }
        fs::remove(file_);
    }
}

// A refused entry is gone before the build that would replace it starts, so that a build that
// fails leaves nothing to refuse again at the next start.
TEST_F(ProgramCacheTest, RefusedEntryIsDeletedEvenWhenTheBuildFails) {
    constexpr std::uint64_t broken_key = 11;
    const std::string path = cache_.str() + "/" + program_cache_file_name(broken_key, device_name(device_));
    struct entry_case {
        const char* name;
        std::function<void()> make;
        const char* logged;
    };
    const entry_case cases[] = {
        {"empty", [&] { write_bytes(path, {}); }, "has a size of 0 bytes"},
        {"beyond the largest program", [&] {
             write_bytes(path, {});
             fs::resize_file(path, max_cached_program_bytes + 1);
         }, "bytes, building from source"},
        {"damaged", [&] { write_bytes(path, std::vector<char>(4096, '\x5a')); }, "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const test::LogTail log;
        EXPECT_THROW(load_or_build_program(context_.get(), device_, "kernel void broken( {", broken_key, cache_.str(), "",
                                           "kernel_x"),
                     std::runtime_error);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_TRUE(log.contains("ERROR : load_or_build_program: cached program " + path)) << log.text();
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
}

TEST_F(ProgramCacheTest, FolderOthersCanWriteIsNotUsed) {
    fs::permissions(cache_.path(), fs::perms::all);
    EXPECT_FALSE(load(cache_.str()).from_cache);
    EXPECT_TRUE(folder_entries(cache_.str()).empty());
}

TEST_F(ProgramCacheTest, MissingFolderBuildsFromSourceWithoutFile) {
    const built_program built = load(cache_ / "missing");
    EXPECT_FALSE(built.from_cache);
    EXPECT_TRUE(has_kernel(built));
    EXPECT_FALSE(fs::exists(cache_ / "missing"));
}

TEST_F(ProgramCacheTest, BuildErrorNamesKernelAndCarriesTheLog) {
    try {
        load_or_build_program(context_.get(), device_, "kernel void broken( {", 7, cache_.str(), "", "kernel_x");
        FAIL() << "expected a build error";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("Unable to build OpenCL program from: '' on: kernel_x: \n[", 0), 0u) << message;
        EXPECT_NE(message.find("error"), std::string::npos) << message;
    }
    EXPECT_TRUE(folder_entries(cache_.str()).empty());
}

TEST(LoadSourceFromSymbols, FindsDataAndLengthSymbols) {
    EXPECT_EQ(load_source_from_symbols("dir/k.cl"), "kernel void k() {}");
    try {
        load_source_from_symbols("no/such.cl");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "could not find embedded opencl code for 'no/such.cl' error: kernel source is not found");
    }
}

} // namespace
} // namespace korvell::opencl
