#include "gpu/opencl/ProgramCache.h"

#include "core/DebugLog.h"
#include "core/FileHelpers.h"
#include "core/StringHash.h"
#include "gpu/runtime/KernelProgram.h"
#include "gpu/impl/Function.h"
#include "gpu/opencl/TextureStorage.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <vector>

namespace korvell::opencl {

namespace {

/// Programs by context, device and source key; like the kernel map, each entry keeps a reference
/// to its context so that its address cannot be reused. Guarded by kernel_map_mutex().
class ProgramMap {
public:
    static ProgramMap& instance() {
        // Never destroyed, for the reason given at KernelMap::instance.
        static ProgramMap* map = new ProgramMap();
        return *map;
    }

    program_handle find(cl_context context, cl_device_id device, std::uint64_t key) const {
        const auto found = programs_.find({context, device, key});
        return found == programs_.end() ? program_handle{} : found->second.program;
    }
    void store(cl_context context, cl_device_id device, std::uint64_t key, program_handle program) {
        auto& entry = programs_[{context, device, key}];
        entry.context = context_handle::Retained(context);
        entry.program = std::move(program);
    }

private:
    struct Entry {
        context_handle context;
        program_handle program;
    };
    std::map<std::tuple<cl_context, cl_device_id, std::uint64_t>, Entry> programs_;
};

std::string build_log(cl_program program, cl_device_id device, std::size_t& length) {
    length = 0;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &length) != CL_SUCCESS || length == 0)
        return {};
    std::string log(length, '\0');
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, length, log.data(), nullptr) != CL_SUCCESS)
        return {};
    if (const auto end = log.find('\0'); end != std::string::npos) log.resize(end);
    return log;
}

/// A folder we may load binaries from: a folder of the user's own that not everyone can write.
/// (Group write is allowed: many systems give each user a private group and umask 002.)
bool trusted_folder(const std::string& folder) {
    struct stat info{};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

/// What reading a cache file found.
enum class cache_file {
    /// Nothing to read, or nothing that may be opened.
    absent,
    /// Something other than a regular file, which is left as it is.
    not_regular,
    /// A regular file of a size no entry has.
    implausible_size,
    read,
};

/// Reads a cache file. Only a regular file of a size a program binary can have counts: opening a
/// FIFO for reading waits for a writer, for ever if none comes, so the path is opened without
/// blocking and anything else is refused before a byte is read; and no more than the size fstat
/// gave is read, since some files (/proc/self/pagemap) state size 0 and never end.
cache_file read_file(const std::string& path, std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return cache_file::absent;
    const file_handle file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return cache_file::absent;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        debug_log_error(true, "load_or_build_program: cached program %s is not a regular file, not used",
                        path.c_str());
        return cache_file::not_regular;
    }
    if (info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) > max_cached_program_bytes) {
        debug_log_error(true,
                        "load_or_build_program: cached program %s has a size of %lld bytes, building from source",
                        path.c_str(), static_cast<long long>(info.st_size));
        return cache_file::implausible_size;
    }
    bytes.resize(static_cast<std::size_t>(info.st_size));
    const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A file cut short since fstat, or a read error, fails the trailer check.
    bytes.resize(std::ferror(file.get()) ? 0 : count);
    return cache_file::read;
}

/// True when nothing is at the path or a regular file is: a FIFO, folder, device or link that
/// someone put in the cache's place is left as it is.
bool may_write_over(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) != 0 ? errno == ENOENT : S_ISREG(info.st_mode);
}

/// Writes under a temporary name and renames, so that a reader (another host process building at
/// the same moment) never sees a partly written binary.
bool write_file_atomically(const std::string& path, const unsigned char* bytes, std::size_t length) {
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < length) {
        const ssize_t result = ::write(fd, bytes + written, length - written);
        if (result <= 0) break;
        written += static_cast<std::size_t>(result);
    }
    const bool closed = ::close(fd) == 0;
    if (written != length || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

/// Builds for the device; on failure logs and throws with the build log.
void build(cl_program program, cl_device_id device, const std::string& options, const std::string& library_path,
           const std::string& kernel_name) {
    const cl_int status = build_program(program, device, options);
    if (status == CL_SUCCESS) return;
    std::size_t length = 0;
    const std::string log = build_log(program, device, length);
    debug_log_error(true, "OpenCL Function build Error[%i]: %s", status, log.c_str());
    throw std::runtime_error("Unable to build OpenCL program from: '" + library_path + "' on: " + kernel_name +
                             ": \n[" + std::to_string(length) + "] " + log);
}

/// The binary of a program built for one device; empty when the runtime does not give it.
std::vector<unsigned char> program_binary(cl_program program) {
    cl_uint devices = 0;
    if (clGetProgramInfo(program, CL_PROGRAM_NUM_DEVICES, sizeof(devices), &devices, nullptr) != CL_SUCCESS ||
        devices == 0) {
        debug_log_error(true, "load_or_build_program: Unable to get CL_PROGRAM_NUM_DEVICES");
        return {};
    }
    std::vector<std::size_t> sizes(devices);
    if (clGetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, sizes.size() * sizeof(std::size_t), sizes.data(),
                         nullptr) != CL_SUCCESS) {
        debug_log_error(true, "load_or_build_program: Unable to get CL_PROGRAM_BINARY_SIZES");
        return {};
    }
    std::vector<std::vector<unsigned char>> binaries(devices);
    std::vector<unsigned char*> pointers(devices);
    for (cl_uint i = 0; i < devices; ++i) {
        binaries[i].resize(sizes[i]);
        pointers[i] = binaries[i].data();
    }
    if (clGetProgramInfo(program, CL_PROGRAM_BINARIES, pointers.size() * sizeof(unsigned char*), pointers.data(),
                         nullptr) != CL_SUCCESS) {
        debug_log_error(true, "load_or_build_program: Unable to get CL_PROGRAM_BINARIES");
        return {};
    }
    return std::move(binaries[0]);
}

/// A string the runtime reports about a device or platform; nothing when it reports none.
template <typename Object, typename Info>
std::optional<std::string> info_string(cl_int (*query)(Object, Info, std::size_t, void*, std::size_t*), Object object,
                                       std::type_identity_t<Info> what) {
    // Runtime strings are short; a size beyond this is a broken runtime, not a version.
    constexpr std::size_t max_length = 64 * 1024;
    std::size_t length = 0;
    if (query(object, what, 0, nullptr, &length) != CL_SUCCESS || length > max_length) return std::nullopt;
    std::string text(length, '\0');
    if (length > 0 && query(object, what, length, text.data(), nullptr) != CL_SUCCESS) return std::nullopt;
    text.resize(strnlen(text.data(), text.size()));
    return text;
}

std::string& driver_version_for_testing() {
    static std::string version; // guarded by program_mutex()
    return version;
}

/// What shaped a program binary besides its source: platform name and version, device name and
/// version, driver version and the build options, each followed by a zero byte (which none of them
/// can hold). Empty when the runtime does not tell what it is: such a program is built and not
/// cached.
std::string runtime_record(cl_device_id device, const std::string& options) {
    cl_platform_id platform = nullptr;
    if (clGetDeviceInfo(device, CL_DEVICE_PLATFORM, sizeof(platform), &platform, nullptr) != CL_SUCCESS) return {};
    const std::optional<std::string> fields[] = {
        info_string(clGetPlatformInfo, platform, CL_PLATFORM_NAME),
        info_string(clGetPlatformInfo, platform, CL_PLATFORM_VERSION),
        info_string(clGetDeviceInfo, device, CL_DEVICE_NAME),
        info_string(clGetDeviceInfo, device, CL_DEVICE_VERSION),
        driver_version_for_testing().empty() ? info_string(clGetDeviceInfo, device, CL_DRIVER_VERSION)
                                             : driver_version_for_testing(),
        options,
    };
    std::string record;
    for (const auto& field : fields) {
        if (!field) return {};
        record += *field;
        record += '\0';
    }
    return record;
}

// Cache files end with a record and a trailer of their own: the binary, the runtime record of
// whoever built it, the record's length (32 bits), the magic below and the FNV-1a hash of all
// before the magic (little-endian). Runtimes do not reliably reject a truncated binary (PoCL
// aborts the process on one), nor one from an older compiler (drivers have rendered garbage and
// crashed on those), so only an intact file of the current runtime reaches the runtime.
constexpr char trailer_magic[8] = {'K', 'R', 'V', 'L', 'B', 'I', 'N', '2'};
constexpr std::size_t trailer_size = 4 + sizeof(trailer_magic) + sizeof(std::uint64_t);

std::uint64_t bytes_hash(const unsigned char* bytes, std::size_t length) {
    return string_hash(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

void append_little_endian(std::vector<unsigned char>& bytes, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::uint64_t read_little_endian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

/// The cache file of `binary` built by the runtime of `record`.
std::vector<unsigned char> cache_entry(std::vector<unsigned char> binary, const std::string& record) {
    binary.insert(binary.end(), record.begin(), record.end());
    append_little_endian(binary, record.size(), 4);
    const std::uint64_t hash = bytes_hash(binary.data(), binary.size());
    binary.insert(binary.end(), trailer_magic, trailer_magic + sizeof(trailer_magic));
    append_little_endian(binary, hash, 8);
    return binary;
}

/// A cache file taken apart; an empty binary when the file is empty, cut short or altered.
struct cache_entry_parts {
    std::span<const unsigned char> binary;
    std::string_view record;
};

cache_entry_parts verified_parts(const std::vector<unsigned char>& file) {
    if (file.size() <= trailer_size) return {};
    const std::size_t hashed = file.size() - sizeof(trailer_magic) - sizeof(std::uint64_t);
    if (std::memcmp(file.data() + hashed, trailer_magic, sizeof(trailer_magic)) != 0 ||
        read_little_endian(file.data() + hashed + sizeof(trailer_magic), 8) != bytes_hash(file.data(), hashed))
        return {};
    const std::uint64_t record_length = read_little_endian(file.data() + hashed - 4, 4);
    const std::size_t before_length = hashed - 4;
    if (record_length >= before_length) return {};
    const std::size_t binary_length = before_length - static_cast<std::size_t>(record_length);
    return {{file.data(), binary_length},
            {reinterpret_cast<const char*>(file.data()) + binary_length, static_cast<std::size_t>(record_length)}};
}

/// The cached program, or an empty handle when the file is missing or not a regular file, was
/// made by another runtime or with other options (left for the build to replace in place), or is
/// refused: of an implausible size, damaged, or rejected by the runtime. A refused file is deleted,
/// so that no later start reads it again even when the build that follows fails; a link to a file
/// of an implausible size (/proc/self/pagemap) is left, as the build leaves it.
program_handle load_cached(cl_context context, cl_device_id device, const std::string& path, const std::string& record,
                           const std::string& options) {
    std::vector<unsigned char> bytes;
    switch (read_file(path, bytes)) {
    case cache_file::absent:
    case cache_file::not_regular: return {};
    case cache_file::implausible_size:
        if (may_write_over(path)) ::unlink(path.c_str());
        return {};
    case cache_file::read: break;
    }
    const cache_entry_parts entry = verified_parts(bytes);
    if (entry.binary.empty()) {
        debug_log_error(true, "load_or_build_program: cached program %s is damaged, building from source",
                        path.c_str());
    } else if (entry.record != record) {
        // Expected after every driver update: not an error.
        debug_log_info("load_or_build_program: cached program %s was built by another OpenCL runtime or with other "
                       "options, building from source", path.c_str());
        return {};
    } else {
        const unsigned char* binary = entry.binary.data();
        const std::size_t length = entry.binary.size();
        cl_int binary_status = CL_SUCCESS;
        cl_int status = CL_SUCCESS;
        program_handle program(
            clCreateProgramWithBinary(context, 1, &device, &length, &binary, &binary_status, &status));
        if (status == CL_SUCCESS && binary_status == CL_SUCCESS && program) {
            status = build_program(program.get(), device, options);
            if (status == CL_SUCCESS) return program;
        }
        debug_log_error(true, "load_or_build_program: cached program %s rejected (%d), building from source",
                        path.c_str(), status != CL_SUCCESS ? status : binary_status);
    }
    ::unlink(path.c_str());
    return {};
}

} // namespace

cl_int build_program(cl_program program, cl_device_id device, const std::string& options) {
    cl_int status = clBuildProgram(program, 1, &device, options.c_str(), nullptr, nullptr);
    if (status == CL_BUILD_PROGRAM_FAILURE) status = clBuildProgram(program, 1, &device, options.c_str(), nullptr, nullptr);
    return status;
}

std::string program_build_log(cl_program program, cl_device_id device) {
    std::size_t length = 0;
    return build_log(program, device, length);
}

std::mutex& program_mutex() {
    static std::mutex mutex;
    return mutex;
}

void set_driver_version_for_testing(const std::string& version) {
    const std::lock_guard lock(program_mutex());
    driver_version_for_testing() = version;
}

std::string program_cache_file_name(std::uint64_t source_key, const std::string& device_name) {
    char name[64];
    std::snprintf(name, sizeof(name), "%016" PRIx64 "_%" PRIx64, source_key, string_hash(device_name));
    return name;
}

std::string device_name(cl_device_id device) {
    char name[1024] = {};
    if (!device || clGetDeviceInfo(device, CL_DEVICE_NAME, sizeof(name) - 1, name, nullptr) != CL_SUCCESS)
        throw std::runtime_error("Unable to get OpenCL device info");
    return std::string(name, strnlen(name, sizeof(name)));
}

std::string program_build_options(TextureStorage storage) {
    std::string options = kernel_build_options;
    if (storage == TextureStorage::buffer) options += std::string(" ") + texture_buffers_option;
    return options;
}

std::uint64_t program_key(std::uint64_t source_key, TextureStorage storage) {
    return storage == TextureStorage::buffer ? string_hash(texture_buffers_option, string_hash(" ", source_key))
                                             : source_key;
}

built_program load_or_build_program(cl_context context, cl_device_id device, const std::string& source,
                                    std::uint64_t source_key, const std::string& cache_dir,
                                    const std::string& library_path, const std::string& kernel_name,
                                    const std::string& build_options) {
    const std::lock_guard lock(program_mutex());
    const bool use_cache = trusted_folder(cache_dir);
    if (!cache_dir.empty() && !use_cache)
        debug_log_error(true, "load_or_build_program: cache folder %s is missing or not private, not used",
                        cache_dir.c_str());
    const std::string path = use_cache ? cache_dir + "/" + program_cache_file_name(source_key, device_name(device)) : "";
    const std::string record = use_cache ? runtime_record(device, build_options) : "";
    if (use_cache && record.empty())
        debug_log_error(true, "load_or_build_program: the OpenCL runtime does not tell its versions, %s is not used",
                        path.c_str());

    if (!record.empty()) {
        if (program_handle cached = load_cached(context, device, path, record, build_options))
            return {std::move(cached), true};
    }

    const char* text = source.data();
    const std::size_t length = source.size();
    cl_int status = CL_SUCCESS;
    program_handle program(clCreateProgramWithSource(context, 1, &text, &length, &status));
    if (status != CL_SUCCESS || !program) throw std::runtime_error("Unable to create OpenCL program from exampleKernel.cl");
    build(program.get(), device, build_options, library_path, kernel_name);

    if (!record.empty()) {
        auto binary = program_binary(program.get());
        if (!binary.empty()) binary = cache_entry(std::move(binary), record);
        if (!may_write_over(path))
            debug_log_error(true, "load_or_build_program: %s is not a regular file, the program is not cached",
                            path.c_str());
        else if (binary.empty() || !write_file_atomically(path, binary.data(), binary.size()))
            debug_log_error(true, "load_or_build_program: could not write cached program %s", path.c_str());
    }
    return {std::move(program), false};
}

program_handle get_program(const impl::Function& function) {
    const Context& context = function.context();
    std::string source;
    std::uint64_t key = 0;
    if (function.library_path.empty()) {
        key = load_embedded_kernel_source(source);
        if (source.empty())
            throw std::runtime_error("Could not find embedded opencl source code for '" + function.kernel_name + "'");
    } else {
        key = string_hash(function.library_path);
    }

    key = program_key(key, function.storage);

    auto& programs = ProgramMap::instance();
    if (program_handle found = programs.find(context.context.get(), context.device, key)) return found;

    if (!function.library_path.empty()) source = load_source_from_symbols(function.library_path);
    built_program built =
        load_or_build_program(context.context.get(), context.device, source, key, cache_dir_for_build(),
                              function.library_path, function.kernel_name, program_build_options(function.storage));
    programs.store(context.context.get(), context.device, key, built.program);
    return built.program;
}

std::string load_source_from_symbols(const std::string& library_path) {
    const auto symbol = [](std::string name) {
        for (char& c : name)
            if (c == '.' || c == '/') c = '_';
        return name;
    };
    const std::string data_name = symbol(library_path);
    const std::string length_name = data_name + "_len";
    int status = 0;
    const char* data = nullptr;
    std::uint32_t length = 0;
    if (void* self = ::dlopen(nullptr, RTLD_NOW)) {
        data = static_cast<const char*>(::dlsym(self, data_name.c_str()));
        status = 1;
        if (data) {
            status = 2;
            if (const void* length_symbol = ::dlsym(self, length_name.c_str())) {
                std::memcpy(&length, length_symbol, sizeof(length));
                status = 3;
            }
        }
        ::dlclose(self);
    }
    if (status != 3) {
        static const char* const reasons[] = {"embedding source is corrupted", "kernel source is not found",
                                              "kernel source size is wrong"};
        throw std::runtime_error("could not find embedded opencl code for '" + library_path +
                                 "' error: " + reasons[status]);
    }
    return std::string(data, length);
}

} // namespace korvell::opencl
