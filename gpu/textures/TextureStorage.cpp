/*
 * Decides per device whether textures are OpenCL images or buffers. The order is the override set
 * in this process, then the environment variable, then buffers for CPU devices and images for
 * others. The override is an atomic integer, so a change applies to the decisions that follow; the
 * environment is read once.
 */
#include "gpu/textures/TextureStorage.h"

#include "core/DebugLog.h"
#include "gpu/opencl/Context.h"
#include "gpu/opencl/TextureBuffer.h"
#include "gpu/opencl/TextureStorage.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace korvell {

namespace {

/// -1 when not set, else the TextureStorage value.
std::atomic<int> storage_override{-1};

std::optional<TextureStorage> environment_storage() {
    // The static is initialised on the first call only, so a later change to the environment has
    // no effect and an unparsable value is logged once.
    static const std::optional<TextureStorage> storage = [] {
        const char* value = std::getenv(texture_storage_variable);
        if (!value || !*value) return std::optional<TextureStorage>();
        const auto parsed = parse_texture_storage(value);
        debug_log_error(!parsed, "texture_storage: %s=%s names no storage (image, buffer); the devices' own is used",
                        texture_storage_variable, value);
        return parsed;
    }();
    return storage;
}

} // namespace

std::optional<TextureStorage> parse_texture_storage(std::string_view text) {
    if (text == "image") return TextureStorage::image;
    if (text == "buffer") return TextureStorage::buffer;
    return std::nullopt;
}

TextureStorage default_texture_storage(bool cpu_device) {
    return cpu_device ? TextureStorage::buffer : TextureStorage::image;
}

TextureStorage texture_storage(const void* command_queue) {
    return opencl::texture_storage(opencl::queue_device(command_queue));
}

TextureStorage texture_storage_of(const TextureHolder& texture) {
    // Any texture that is not a TextureBuffer counts as image storage.
    return dynamic_cast<const opencl::TextureBuffer*>(&texture) ? TextureStorage::buffer : TextureStorage::image;
}

void set_texture_storage_override(std::optional<TextureStorage> storage) {
    // -1 stands for no override, since both storage values are non-negative.
    storage_override = storage ? static_cast<int>(*storage) : -1;
}

namespace opencl {

TextureStorage texture_storage(cl_device_id device) {
    if (const int forced = storage_override.load(); forced >= 0) return static_cast<TextureStorage>(forced);
    if (const auto storage = environment_storage()) return *storage;
    return default_texture_storage(is_cpu_device(device));
}

} // namespace opencl

} // namespace korvell
