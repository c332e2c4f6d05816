#pragma once

#include "core/State.h"
#include "ofx/plugin/ImageBuffer.h"
#include "ofx/support/ImageProcessor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OFX {
class Clip;
}

namespace korvell {
class Image2Texture;
class TextureHolder;
} // namespace korvell

namespace korvell::ofx {

class Interaction;

/// Whether a texture-memory warning may go to a host at `now` (seconds since the epoch): true at
/// most once every six seconds across all instances, for the one caller that takes the turn.
bool take_memory_warning_turn(std::int64_t now);

/// A frame of `owner` ran out of texture memory at `step`: the OFX log says so, the host gets the
/// text as a warning when take_memory_warning_turn allows, and std::bad_alloc is thrown, which the
/// host hears as kOfxStatErrMemory.
[[noreturn]] void fail_out_of_texture_memory(Interaction& owner, const char* step, const char* text);

/// Copies the render window of the source into the output unchanged, for frames that are not
/// worth the look (a host's thumbnails): the images are fetched and checked as for a processed
/// frame, but no State, texture or kernel is used. Buffer objects are copied on the host's queue,
/// or on one on their context when the host lends none. Throws as Processor::fetch does; a device
/// out of memory fails as in Processor::process.
void pass_source_through(Interaction& owner, OFX::Clip& source_clip, OFX::Clip& output_clip,
                         const OFX::RenderArguments& args);

/// The GPU road of one frame: it takes a command queue (the host's, one on the context of the
/// host's OpenCL images when the host lends none, else one of the device cache's GPU devices in
/// turn), uploads the source image, runs the film processor over it unless the State is switched
/// off, and downloads the result (or, when the film processor failed, the source) into the render
/// window of the output image. Lives for one frame on the render thread; every queue it took goes
/// back when it is destroyed, whatever happened.
///
/// Images are checked before any pixel is touched: both present with their pixels, float RGBA
/// alike, rows at least as long as the image is wide, and a render window that is not empty and
/// lies inside both.
class Processor : public OFX::ImageProcessor {
public:
    /// Keeps a copy of the instance's State.
    Processor(Interaction& owner, State state);
    ~Processor() override;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    /// Fetches the images at the render time and takes the queue. Throws OFX::Exception::Suite
    /// (kOfxStatErrValue) for images that cannot be rendered and std::runtime_error for a missing
    /// image, an image without pixels or a missing queue; nothing is kept then.
    void fetch(OFX::Clip& source_clip, OFX::Clip& output_clip, const OFX::RenderArguments& args);

    void preProcess() override;
    void processImagesOpenCL() override;
    void postProcess() override;
    /// preProcess, processImagesOpenCL, postProcess for the whole window at once. Texture memory
    /// running out is raised as std::bad_alloc (with a warning to the host at most every six
    /// seconds across all instances).
    void process() override;

    /// Whether the film processor ran for the frame (false: the source went to the output).
    bool processed() const { return processed_; }
    /// Whether the output image holds the frame.
    bool output_written() const { return written_; }

private:
    Interaction& owner_;
    bool download_wait_ = false;
    State state_;
    OFX::Clip* source_clip_ = nullptr;
    ImageBuffer source_;
    ImageBuffer output_;
    std::unique_ptr<Image2Texture> upload_;
    std::shared_ptr<TextureHolder> destination_;
    void* queue_ = nullptr;
    /// Gives a queue taken from the device cache or made for the host's images back.
    std::shared_ptr<void> queue_lease_;
    bool on_device_ = false;
    bool processed_ = false;
    bool written_ = false;
    std::string upload_kernel_ = "kernel_buffer_to_texture";
    std::string download_kernel_ = "kernel_texture_to_buffer";
};

} // namespace korvell::ofx
