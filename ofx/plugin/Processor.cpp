#include "ofx/plugin/Processor.h"

#include "framework/processor/Film.h"
#include "gpu/transfer/QueueForMemory.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureMemoryException.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "ofx/plugin/ImageTransfer.h"
#include "ofx/plugin/Interaction.h"
#include "ofx/support/Clip.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/Log.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace korvell::ofx {

namespace {

/// Seconds since the epoch of the last texture-memory warning sent to any host.
std::atomic<std::int64_t> last_memory_warning{0};
constexpr std::int64_t memory_warning_interval = 6;

/// Chooses the device of each frame that has no host queue, in turn.
std::atomic<unsigned int> device_counter{0};

const std::vector<const void*>& gpu_devices() {
    static const std::vector<const void*> devices = gpu_device_cache_instance().get_device_list(2);
    return devices;
}

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string rect_text(const OfxRectI& r) {
    return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + ", " +
           std::to_string(r.y2) + ")";
}

[[noreturn]] void refuse(const std::string& text) {
    OFX::Log::print("Processing error: %s", text.c_str());
    throw std::runtime_error(text);
}

/// A queue lent by the device cache, given back with the last copy of the pointer.
std::shared_ptr<void> device_cache_queue() {
    const auto& devices = gpu_devices();
    if (devices.empty()) return nullptr;
    const unsigned int index = device_counter.fetch_add(1, std::memory_order_relaxed) % devices.size();
    void* queue = gpu_device_cache_instance().get_command_queue(get_device_id(devices[index]));
    if (!queue) return nullptr;
    return std::shared_ptr<void>(queue, [](void* q) { gpu_device_cache_instance().release_command_queue(q); });
}

void check_image(const ImageBuffer& image, const char* name) {
    if (image.image->getPixelDepth() != OFX::eBitDepthFloat ||
        image.image->getPixelComponents() != OFX::ePixelComponentRGBA) {
        OFX::Log::print(" *** Processor::Processor depth failed...");
        throw OFX::Exception::Suite(kOfxStatErrValue);
    }
    if (image.width <= 0 || image.height <= 0) refuse(std::string("the ") + name + " image is empty");
    const long long row = std::llabs(static_cast<long long>(image.row_bytes()));
    if (row < static_cast<long long>(image.width) * image.image->getPixelBytes())
        refuse(std::string("the rows of the ") + name + " image (" + std::to_string(image.row_bytes()) +
               " bytes) are shorter than its " + std::to_string(image.width) + " pixels");
}

/// The two images of a frame, fetched and checked before any pixel is touched.
struct FrameImages {
    ImageBuffer source;
    ImageBuffer output;
};

FrameImages fetch_images(OFX::Clip& source_clip, OFX::Clip& output_clip, const OFX::RenderArguments& args) {
    FrameImages images{ImageBuffer::Fetch(source_clip, args.time), ImageBuffer::Fetch(output_clip, args.time)};
    // A missing image ends the frame before anything else is touched, and so does an image
    // without pixels: nothing could be uploaded from it or downloaded into it.
    if (!images.source.image) refuse("the host gave no source image");
    if (!images.output.image) refuse("the host gave no output image");
    if (!images.source.pixels()) refuse("the host gave the source image without pixels");
    if (!images.output.pixels()) refuse("the host gave the output image without pixels");

    if (output_clip.getPixelDepth() != source_clip.getPixelDepth() ||
        output_clip.getPixelComponents() != source_clip.getPixelComponents()) {
        OFX::Log::print(" *** Processor::Processor depth failed...");
        throw OFX::Exception::Suite(kOfxStatErrValue);
    }
    check_image(images.source, "source");
    check_image(images.output, "output");
    // Only the render window is written; the source must cover it.
    const OfxRectI& w = args.renderWindow;
    if (w.x2 <= w.x1 || w.y2 <= w.y1) refuse("the render window " + rect_text(w) + " is empty");
    if (!images.output.contains(w))
        refuse("the render window " + rect_text(w) + " is outside the output image " +
               rect_text(images.output.bounds));
    if (!images.source.contains(w))
        refuse("the render window " + rect_text(w) + " is outside the source image " +
               rect_text(images.source.bounds));
    return images;
}

} // namespace

Processor::Processor(Interaction& owner, State state)
    : OFX::ImageProcessor(owner), owner_(owner), state_(std::move(state)) {}

Processor::~Processor() {
    // Bridges and textures go before the queue they were made on is given back.
    upload_.reset();
    destination_.reset();
    queue_lease_.reset();
}

void Processor::fetch(OFX::Clip& source_clip, OFX::Clip& output_clip, const OFX::RenderArguments& args) {
    source_clip_ = &source_clip;
    FrameImages images = fetch_images(source_clip, output_clip, args);
    source_ = std::move(images.source);
    output_ = std::move(images.output);
    setRenderWindow(args.renderWindow);
    setGPURenderArgs(args);
    setDstImg(output_.image.get());

    // OpenCL renders hand images over as buffer objects, with or without a queue.
    on_device_ = args.isEnabledOpenCLRender;
    queue_ = _pOpenCLCmdQ;
    if (!queue_ && on_device_) {
        queue_lease_ = queue_for_memory(output_.pixels());
        queue_ = queue_lease_.get();
    }
    if (!queue_ && !on_device_) {
        queue_lease_ = device_cache_queue();
        queue_ = queue_lease_.get();
    }
    if (!queue_) refuse("GPU processing mode should be enabled with OpenCL");
}

void Processor::preProcess() {
    upload_ = std::make_unique<Image2Texture>(queue_, source_, on_device_, state_.input.precision_half,
                                              upload_kernel_, false, "");
    // Nothing past this point may run on a missing texture.
    if (!upload_->get_texture()) throw std::runtime_error("the source image could not be uploaded");
    // A frame that passes through needs no second texture.
    if (state_.enabled) destination_ = TextureHolder::Make(queue_, upload_->get_texture()->get_desc(), nullptr, false);
}

void Processor::processImagesOpenCL() {
    if (!queue_) {
        OFX::Log::print("Processing error: %s", "command queue could not be created");
        return;
    }
    if (!state_.enabled) return;
    try {
        if (const auto failure = owner_.film_failure_for_testing()) failure();
        processor::Film film(queue_, state_, nullptr, nullptr, nullptr, false, "");
        film.set_source(upload_->get_texture());
        film.set_destination(destination_);
        film.process_default();
        processed_ = true;
    } catch (const texture::memory_exception& e) {
        fail_out_of_texture_memory(owner_, "processImagesCUDA", e.what());
    } catch (const std::exception& e) {
        // The frame passes through unprocessed; the host hears why.
        OFX::Log::print("Processing error: %s", e.what());
        try {
            owner_.sendMessage(OFX::Message::eMessageError, e.what(), e.what());
        } catch (...) {
        }
    } catch (...) {
        OFX::Log::print("Processing error: %s", "unknown...");
        try {
            owner_.sendMessage(OFX::Message::eMessageError, "unknown error", "unknown error");
        } catch (...) {
        }
    }
}

void Processor::postProcess() {
    const std::shared_ptr<TextureHolder> result = processed_ && destination_ ? destination_ : upload_->get_texture();
    {
        const ImageFromTexture download(queue_, output_, result, {source_.bounds.x1, source_.bounds.y1},
                                        _renderWindow, on_device_, state_.input.precision_half, download_kernel_,
                                        download_wait_, "");
    }
    // Buffer-object copies are only enqueued: the frame is the host's when the action returns,
    // and a failure on the device fails this frame.
    if (on_device_) finish_queue(queue_);
    written_ = true;
    upload_.reset();
    destination_.reset();
}

void Processor::process() {
    try {
        preProcess();
        processImagesOpenCL();
        postProcess();
    } catch (const texture::memory_exception& e) {
        fail_out_of_texture_memory(owner_, "process", e.what());
    }
}

void pass_source_through(Interaction& owner, OFX::Clip& source_clip, OFX::Clip& output_clip,
                         const OFX::RenderArguments& args) {
    const FrameImages images = fetch_images(source_clip, output_clip, args);
    const bool on_device = args.isEnabledOpenCLRender;
    std::shared_ptr<void> lease;
    const void* queue = nullptr;
    if (on_device) {
        queue = args.pOpenCLCmdQ;
        if (!queue) {
            lease = queue_for_memory(images.output.pixels());
            queue = lease.get();
        }
    }
    try {
        copy_image_window(images.source, images.output, args.renderWindow, on_device, queue);
    } catch (const texture::memory_exception& e) {
        fail_out_of_texture_memory(owner, "pass_source_through", e.what());
    }
}

bool take_memory_warning_turn(std::int64_t now) {
    std::int64_t last = last_memory_warning.load();
    // Only the thread that moves the stamp sends.
    while (now - last >= memory_warning_interval)
        if (last_memory_warning.compare_exchange_weak(last, now)) return true;
    return false;
}

void fail_out_of_texture_memory(Interaction& owner, const char* step, const char* text) {
    OFX::Log::print("Processing [%s] error: TEXTURE MEMORY ERROR %s", step, text);
    if (take_memory_warning_turn(now_seconds())) {
        try {
            owner.sendMessage(OFX::Message::eMessageWarning, text, text);
        } catch (...) {
            // A host without messages still gets the failing status.
        }
    }
    throw std::bad_alloc();
}

} // namespace korvell::ofx
