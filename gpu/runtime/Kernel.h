#pragma once

#include "gpu/runtime/Function.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace korvell {

namespace impl {
struct Kernel;
}

/// A kernel function with a source and a destination texture, the base of every effect kernel.
/// process() binds the source as argument 0 and the destination as the next argument (0 without a
/// source), then calls setup() for the subclass's own arguments, and runs over the destination's
/// size (the source's without a destination).
///
/// A subclass constructor takes the command queue first and `wait_until_completed` and
/// `library_path` last, and passes `library_path` on to its base and its sub-kernels. A typical
/// effect kernel names its function and binds its own arguments in the kernel's parameter order:
///
///     // OpenCL C: framework/shaders/shared/Gain.h, included by KorvellKernel.cl
///     class GainKernel : public Kernel {
///     public:
///         GainKernel(const void* queue, float gain, const std::shared_ptr<TextureHolder>& source,
///                    const std::shared_ptr<TextureHolder>& destination, bool wait, const std::string& library)
///             : Kernel(queue, "kernel_gain", source, destination, wait, library), gain_(gain) {}
///         void setup(CommandEncoder& encoder) override { encoder.set(gain_, 2); }
///     private:
///         float gain_;
///     };
///
/// Kernel objects may be reused from frame to frame with new textures (process_textures); they
/// are not shared between threads.
class Kernel : public Function {
public:
    /// The part of the frame a kernel works on, in fractions of the full frame: origin x, origin
    /// y, width, height, then two float pairs that the halation and bloom kernels read.
    using Region = std::array<float, 8>;

    Kernel(const void* command_queue, const std::string& kernel_name, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path);
    ~Kernel() override;

    /// set_source, set_destination, then process(), all through the virtual slots.
    virtual void process_textures(const std::shared_ptr<TextureHolder>& source,
                                  const std::shared_ptr<TextureHolder>& destination);
    /// Runs the kernel once. Throws std::runtime_error.
    virtual void process();
    /// Sets the subclass's own arguments, starting after the texture arguments (index 2 with both
    /// textures). The default calls `encode_handler` when it is set. Runs under the kernel mutex:
    /// only set arguments here.
    virtual void setup(CommandEncoder& encoder);
    virtual std::shared_ptr<TextureHolder> get_source() const;
    virtual std::shared_ptr<TextureHolder> get_destination() const;
    virtual void set_source(const std::shared_ptr<TextureHolder>& source);
    virtual void set_destination(const std::shared_ptr<TextureHolder>& destination);
    /// A third texture the base keeps but never binds (a mask, an overlay).
    virtual std::shared_ptr<TextureHolder> get_aux_texture() const;
    /// The grid of a kernel with neither texture; the base throws.
    virtual CommandEncoder::Size get_encoder_size() const;
    /// True when a run would give its source back unchanged (a copy at most), so that a chain may
    /// leave the step out; the base says false.
    virtual bool passes_through() const;

    void set_aux_texture(const std::shared_ptr<TextureHolder>& texture);

    /// The region handle, shared by the kernels of one chain; empty (the default) is the whole
    /// frame. The render path never sets one.
    void set_region(const std::shared_ptr<const Region>& region);
    const std::shared_ptr<const Region>& get_region() const;

    /// Sets extra arguments when a plain Kernel runs as a sub-step; its returned size is ignored.
    std::function<CommandEncoder::Size(CommandEncoder&)> encode_handler;

protected:
    std::shared_ptr<impl::Kernel> kernel_impl_;
};

} // namespace korvell
