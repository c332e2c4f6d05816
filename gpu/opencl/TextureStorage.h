#pragma once

#include "gpu/textures/TextureStorage.h"
#include "gpu/opencl/OpenCL.h"

namespace korvell::opencl {

/// The definition that builds a program's texture layer in the buffer form.
inline constexpr const char* texture_buffers_option = "-D KORVELL_TEXTURE_BUFFERS";

/// The storage of textures and programs on the device (korvell::texture_storage).
TextureStorage texture_storage(cl_device_id device);

/// True when the device reports CL_DEVICE_TYPE_CPU; read once per device.
bool is_cpu_device(cl_device_id device);

/// The device of a command queue. Throws std::runtime_error "Unable to get OpenCL the device".
cl_device_id queue_device(const void* command_queue);

} // namespace korvell::opencl
