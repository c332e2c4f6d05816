/*
 * Keeps a kernel's source, destination, aux texture and region in a shared impl object. process()
 * takes the grid size from the destination, else the source, else get_encoder_size. It then hands
 * Function::execute_sized_by_block a block that binds the textures that exist, in order, and calls
 * setup for the rest. process_textures goes through the virtual setters and process, so overrides
 * of each one take part.
 */
#include "gpu/runtime/Kernel.h"

#include "gpu/textures/TextureHolder.h"
#include "gpu/impl/Kernel.h"

#include <stdexcept>

namespace korvell {

Kernel::Kernel(const void* command_queue, const std::string& kernel_name, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      kernel_impl_(std::make_shared<impl::Kernel>(impl::Kernel{source, destination, nullptr, nullptr})) {}

Kernel::~Kernel() = default;

void Kernel::process_textures(const std::shared_ptr<TextureHolder>& source,
                              const std::shared_ptr<TextureHolder>& destination) {
    set_source(source);
    set_destination(destination);
    process();
}

void Kernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    // Checked before anything is bound, so a kernel without textures enqueues nothing.
    const CommandEncoder::Size size = destination ? CommandEncoder::Size::From(destination)
                                      : source    ? CommandEncoder::Size::From(source)
                                                  : get_encoder_size();
    execute_sized_by_block([&](CommandEncoder& encoder) {
        // Indices depend on which textures exist: with only a destination it is bound at 0 and
        // setup's arguments start at 1.
        std::uint32_t index = 0;
        if (source) encoder.set(source, index++);
        if (destination) encoder.set(destination, index++);
        // setup runs after the textures so that a subclass's indices follow them.
        setup(encoder);
        // The lambda captures by reference; this is valid because execute_sized_by_block calls the
        // block before it returns.
        return size;
    });
}

void Kernel::setup(CommandEncoder& encoder) {
    // The handler's returned size is dropped; the size chosen in process() is used.
    if (encode_handler) encode_handler(encoder);
}

std::shared_ptr<TextureHolder> Kernel::get_source() const { return kernel_impl_->source; }

std::shared_ptr<TextureHolder> Kernel::get_destination() const { return kernel_impl_->destination; }

void Kernel::set_source(const std::shared_ptr<TextureHolder>& source) { kernel_impl_->source = source; }

void Kernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    kernel_impl_->destination = destination;
}

std::shared_ptr<TextureHolder> Kernel::get_aux_texture() const { return kernel_impl_->aux_texture; }

CommandEncoder::Size Kernel::get_encoder_size() const {
    // Only reached from process() when both textures are null, before any lock is taken or
    // argument set.
    throw std::runtime_error("get_encoder_size must be defined for kernel: " + get_name());
}

bool Kernel::passes_through() const { return false; }

void Kernel::set_aux_texture(const std::shared_ptr<TextureHolder>& texture) { kernel_impl_->aux_texture = texture; }

void Kernel::set_region(const std::shared_ptr<const Region>& region) { kernel_impl_->region = region; }

const std::shared_ptr<const Kernel::Region>& Kernel::get_region() const { return kernel_impl_->region; }

} // namespace korvell
