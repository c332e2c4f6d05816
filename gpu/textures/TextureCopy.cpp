#include "gpu/textures/TextureCopy.h"

#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"

namespace korvell {

std::shared_ptr<TextureHolder> copy_texture(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                            TextureDesc desc, bool wait_until_completed) {
    // The copy is read by the next kernel, whatever access the described texture had.
    desc.mem_flags = TextureDesc::MemFlags::read_write;
    auto copy = desc.make(command_queue);
    PassKernel(command_queue, source, copy, wait_until_completed, "").process();
    return copy;
}

} // namespace korvell
