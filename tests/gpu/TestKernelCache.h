#pragma once

// The build folder's cache of compiled kernel programs, PoCL's and ours, which every test process
// of a build shares: only the first build of a program compiles its source.

#include "core/StringHash.h"
#include "gpu/runtime/KernelProgram.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvell::test {

/// Points PoCL's kernel cache (`<base>/pocl`) and our program cache (`<base>/programs`) into
/// `base`, making the folders owner-only. Call before any OpenCL call: PoCL reads POCL_CACHE_DIR
/// once.
inline void use_test_kernel_cache(const std::string& base) {
    ::mkdir(base.c_str(), 0700);
    const std::string pocl = base + "/pocl";
    const std::string programs = base + "/programs";
    ::mkdir(pocl.c_str(), 0700);
    ::mkdir(programs.c_str(), 0700);
    ::setenv("POCL_CACHE_DIR", pocl.c_str(), 1);
    set_kernel_cache_dir(programs);
}

/// An exclusive lock, across processes, on the build of one program text with one set of options.
/// Several processes compiling the same program into one emptied PoCL cache at once can abort
/// inside PoCL's compiler; with the lock the first compiles and the others then find its entry.
class ProgramBuildLock {
public:
    ProgramBuildLock(const std::string& base, const std::string& source, const std::string& options) {
        const std::string folder = base + "/build-locks";
        ::mkdir(base.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        char name[32];
        std::snprintf(name, sizeof name, "%016" PRIx64 ".lock", string_hash(options, string_hash(source)));
        fd_ = ::open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Without the lock the build still runs, as it did before there was one.
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~ProgramBuildLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ProgramBuildLock(const ProgramBuildLock&) = delete;
    ProgramBuildLock& operator=(const ProgramBuildLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace korvell::test
