/*
 * Runs a named one-dimensional window kernel as separable passes. Each iteration applies it
 * horizontally from the current image into a half-float, device-only temporary of the
 * destination's size, then vertically from that temporary into the destination. The first
 * iteration reads the source; later ones read the destination, so repeated iterations compound the
 * window.
 */
#include "gpu/filters/MorphKernel.h"

#include "gpu/textures/TextureHolder.h"

#include <limits>
#include <stdexcept>

namespace korvell {

MorphKernel::MorphKernel(const void* command_queue, const std::string& kernel_name,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, std::size_t size, std::size_t iterations,
                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path), size_(size),
      iterations_(iterations) {
    // The size reaches the kernel as an int32, so it is capped at half of INT32_MAX, which keeps a
    // window of 2 size + 1 texels within int32.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2))
        throw std::invalid_argument("MorphKernel: window size " + std::to_string(size) + " is too large");
}

std::size_t MorphKernel::get_size() const { return size_; }

std::size_t MorphKernel::get_iterations() const { return iterations_; }

void MorphKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("MorphKernel: process needs a source and a destination");
    // Returning here also skips allocating the temporary.
    if (iterations_ == 0) return;

    TextureDesc desc = destination->get_desc();
    desc.pixel_format = TextureDesc::PixelFormat::float16;
    desc.mem_flags = TextureDesc::MemFlags::device_only;
    const auto temp = desc.make(get_command_queue());

    const auto run = [&](const std::shared_ptr<TextureHolder>& from, const std::shared_ptr<TextureHolder>& to,
                         std::int32_t dx, std::int32_t dy) {
        execute_sized_by_block([&](CommandEncoder& encoder) {
            encoder.set(from, 0);
            encoder.set(to, 1);
            encoder.set(static_cast<std::int32_t>(size_), 2);
            encoder.set(CommandEncoder::int2v{dx, dy}, 3);
            // The grid is sized from the output texture, so each pass writes every texel of `to`.
            return CommandEncoder::Size::From(to);
        });
    };
    auto current = source;
    for (std::size_t i = 0; i < iterations_; ++i) {
        run(current, temp, 1, 0);
        run(temp, destination, 0, 1);
        current = destination;
    }
}

} // namespace korvell
