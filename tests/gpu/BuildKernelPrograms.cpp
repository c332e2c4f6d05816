// Builds the kernel program for one texture storage into the tests' kernel cache. The test
// fixture kernel_programs runs it before every test that runs kernels, so that their processes
// load the built program instead of all compiling it into one emptied cache at once.
//
//     korvell_build_kernel_programs <cache folder> buffer|image

#include "gpu/runtime/Function.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/gpu/TestKernelCache.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using korvell::TextureStorage;
    const std::string storage_name = argc == 3 ? argv[2] : "";
    if (storage_name != "buffer" && storage_name != "image") {
        std::fprintf(stderr, "usage: %s <cache folder> buffer|image\n", argv[0]);
        return 2;
    }
    korvell::test::use_test_kernel_cache(argv[1]);
    try {
        auto& devices = korvell::gpu_device_cache_instance();
        const auto list = devices.get_default_device_list();
        if (list.empty()) {
            std::fprintf(stderr, "no OpenCL device\n");
            return 1;
        }
        const void* queue = devices.get_command_queue(korvell::get_device_id(list.front()));
        korvell::set_texture_storage_override(storage_name == "buffer" ? TextureStorage::buffer : TextureStorage::image);
        // The first function of a device loads or builds the whole program.
        const korvell::Function pass(queue, "kernel_korvell_pass", true, "");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the %s program did not build: %s\n", storage_name.c_str(), error.what());
        return 1;
    }
    std::printf("the %s program is built\n", storage_name.c_str());
    return 0;
}
