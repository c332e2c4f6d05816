/*
 * Builds an effect instance from its descriptor, sends its lifecycle and instance-changed actions,
 * reads and writes parameters as text, and renders frames. render sets up a RenderContext holding
 * an output buffer prefilled with fill_byte, either host memory or an OpenCL buffer, and publishes
 * it through a thread-local pointer while the render action runs. fetch_image and release_image,
 * called by the plug-in during that action, find their render through that pointer. Source frames
 * are packed into context.sources on first use per time, and the output is unpacked afterwards,
 * with a check that the row padding was left untouched. render_all brackets the requests with
 * begin and end sequence actions and shares them among worker threads.
 */
#include "tools/ofx-host/Instance.h"

#include "ofx/api/OfxImageEffect.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Plugin.h"
#include "tools/ofx-host/RenderContext.h"
#include "tools/ofx-host/Schemas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

namespace korvell::ofx::host {

namespace {

/// Bytes the host writes where the plug-in must not: row padding and not-yet-rendered pixels.
constexpr unsigned char fill_byte = 0xAB;

// These three types keep their value as a single number in Param::numbers.
bool is_int_like(const std::string& type) {
    return type == kOfxParamTypeInteger || type == kOfxParamTypeBoolean || type == kOfxParamTypeChoice;
}

// The instance clip starts from the instance schema, and every property of the described clip is
// then defined on it with read_only set.
std::unique_ptr<Clip> instance_clip(Effect& owner, const Clip& described) {
    auto clip = std::make_unique<Clip>();
    clip->owner = &owner;
    clip->name = described.name;
    clip->props = std::make_unique<PropertySet>("clip instance", clip_instance_schema(described.name));
    for (const auto& def : described.props->snapshot()) {
        PropertyDef copy = def;
        copy.read_only = true;
        clip->props->define(copy);
    }
    return clip;
}

/// `args` with what a host says about every render call and sequence: the render status and
/// which GPU API the images are in (OpenCL as asked, never CUDA or Metal).
PropertySchema with_render_status(PropertySchema args, bool sequential, bool opencl) {
    // The queue and stream pointers start unset; render fills in the OpenCL queue only when it
    // lends one.
    const PropertySchema status{
        int_prop(kOfxImageEffectPropSequentialRenderStatus, 1, {sequential ? 1 : 0}),
        int_prop(kOfxImageEffectPropInteractiveRenderStatus, 1, {0}),
        int_prop(kOfxImageEffectPropOpenCLEnabled, 1, {opencl ? 1 : 0}),
        pointer_prop(kOfxImageEffectPropOpenCLCommandQueue, 1),
        int_prop(kOfxImageEffectPropCudaEnabled, 1, {0}),
        pointer_prop(kOfxImageEffectPropCudaStream, 1),
        int_prop(kOfxImageEffectPropMetalEnabled, 1, {0}),
        pointer_prop(kOfxImageEffectPropMetalCommandQueue, 1),
    };
    args.insert(args.end(), status.begin(), status.end());
    return args;
}

std::string format_number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

/// Copies a top-down frame into the plug-in's layout: bottom row first, `row_bytes` apart (top row
/// first for a host that stores frames top down).
void pack_frame(const Frame& frame, std::size_t row_bytes, std::vector<unsigned char>& memory, bool top_down) {
    // The whole block is filled first, so bytes past frame.row_bytes() in each row keep fill_byte.
    // With width 10, 160 bytes of pixels and a row padding of 8, each 168-byte row holds fill_byte
    // in bytes 160 to 167.
    memory.assign(row_bytes * static_cast<std::size_t>(frame.height), fill_byte);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(memory.data() + row_bytes * static_cast<std::size_t>(y),
                    frame.row(top_down ? y : frame.height - 1 - y), frame.row_bytes());
}

Frame unpack_frame(const std::vector<unsigned char>& memory, std::size_t row_bytes, int width, int height,
                   bool top_down, bool& padding_intact) {
    Frame frame(width, height);
    padding_intact = true;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = memory.data() + row_bytes * static_cast<std::size_t>(y);
        std::memcpy(frame.row(top_down ? y : height - 1 - y), row, frame.row_bytes());
        // Any changed byte past the pixels in any row clears padding_intact.
        for (std::size_t i = frame.row_bytes(); i < row_bytes; ++i)
            if (row[i] != fill_byte) padding_intact = false;
    }
    return frame;
}

} // namespace

// The instance gets a snapshot of the descriptor's properties, and its value starts at
// kOfxParamPropDefault. Types not listed here, such as push buttons, start with neither numbers
// nor text.
std::unique_ptr<Param> instance_param(const Param& described) {
    auto param = std::make_unique<Param>();
    param->name = described.name;
    param->type = described.type;
    param->props = std::make_unique<PropertySet>("parameter instance", described.props->snapshot());
    if (is_int_like(param->type)) {
        param->numbers = {static_cast<double>(param->props->int_value(kOfxParamPropDefault))};
    } else if (param->type == kOfxParamTypeDouble) {
        param->numbers = {param->props->double_value(kOfxParamPropDefault)};
    } else if (param->type == kOfxParamTypeDouble2D) {
        param->numbers = {param->props->double_value(kOfxParamPropDefault, 0),
                          param->props->double_value(kOfxParamPropDefault, 1)};
    } else if (param->type == kOfxParamTypeString || param->type == kOfxParamTypeStrChoice) {
        param->text = param->props->string_value(kOfxParamPropDefault);
    }
    return param;
}

/// The source image of `time` in the render's layout, made on first use (host memory or a buffer).
static ImageBuffer* prepare_source(RenderContext& context, double time) {
    // operator[] inserts an empty slot on a miss. fetch_image calls this under context.mutex,
    // while render calls it before the action starts, when no other thread can reach the context.
    auto& source = context.sources[time];
    if (source) return source.get();
    source = std::make_unique<ImageBuffer>();
    // A frame of the render's size is packed as it comes: large frames are not copied once more.
    const Frame original = context.instance->source()(time);
    const bool scaled = original.width != context.width || original.height != context.height;
    // Resized only when the render scale changes the size; otherwise the empty Frame is never
    // used.
    const Frame frame = scaled ? resize_frame(original, context.width, context.height) : Frame();
    pack_frame(scaled ? frame : original, context.row_bytes, source->memory,
               context.request.top_down && context.request.memory == RenderRequest::Memory::host);
    if (context.request.memory == RenderRequest::Memory::opencl) {
        source->buffer = context.device->make_buffer(source->memory.size());
        if (!source->buffer || clEnqueueWriteBuffer(context.device->queue(), source->buffer.get(), CL_TRUE, 0,
                                                    source->memory.size(), source->memory.data(), 0, nullptr,
                                                    nullptr) != CL_SUCCESS) {
            // The slot is erased, so a later request for this time prepares it again instead of
            // finding a buffer with no OpenCL copy.
            context.sources.erase(time);
            return nullptr;
        }
    }
    return source.get();
}

RenderContext*& RenderContext::current() {
    // Thread-local, so renders running at once on several threads each see only their own context.
    thread_local RenderContext* context = nullptr;
    return context;
}

Instance::Instance(Plugin& plugin, Effect& descriptor, const std::string& context)
    : plugin_(plugin), context_(context),
      effect_(make_effect(plugin.host(), false, effect_instance_schema(context))) {
    effect_->instance = this;
    for (const auto& name : descriptor.clip_order) {
        effect_->clips[name] = instance_clip(*effect_, *descriptor.clips.at(name));
        effect_->clip_order.push_back(name);
    }
    // Only the profile that resets choices installs the callback below.
    const bool choice_resets = resets_choice_with_options(plugin.host().options().profile);
    for (const auto& name : descriptor.params.order) {
        auto param = instance_param(*descriptor.params.find(name));
        if (choice_resets && param->type == kOfxParamTypeChoice) {
            // An index past the end of the list the plug-in empties cannot stay.
            param->props->on_plugin_reset([choice = param.get()](const std::string& property) {
                if (property != kOfxParamPropChoiceOption) return;
                std::lock_guard lock(choice->mutex);
                choice->numbers = {0};
            });
        }
        effect_->params.params[name] = std::move(param);
        effect_->params.order.push_back(name);
    }
}

Instance::~Instance() {
    // Only an instance whose create action succeeded is destroyed.
    if (created_) destroy();
}

OfxStatus Instance::create() {
    const OfxStatus status = plugin_.call(kOfxActionCreateInstance, effect_->handle(), nullptr, nullptr);
    // A failed create leaves created_ false, so neither destroy nor the destructor sends a destroy
    // action.
    created_ = status == kOfxStatOK;
    return status;
}

OfxStatus Instance::destroy() {
    if (!created_) return kOfxStatOK;
    // Cleared before the call, so a second destroy is a no-op even if the action fails.
    created_ = false;
    return plugin_.call(kOfxActionDestroyInstance, effect_->handle(), nullptr, nullptr);
}

void Instance::set_source(Frame frame) {
    auto shared = std::make_shared<const Frame>(std::move(frame));
    // Copies of the function share the one frame, and each call returns a copy of it.
    set_source([shared](double) { return *shared; });
}

void Instance::set_source(std::function<Frame(double)> source) {
    // The source is called once at time 0 only to learn the size.
    const Frame first = source(0);
    set_source(std::move(source), first.width, first.height);
}

void Instance::set_source(std::function<Frame(double)> source, int width, int height) {
    source_ = std::move(source);
    source_width_ = width;
    source_height_ = height;
    // Both the project size and the project extent are set to the source size in each dimension.
    const double size[2] = {static_cast<double>(width), static_cast<double>(height)};
    for (int i = 0; i < 2; ++i) {
        effect_->props->set_double(kOfxImageEffectPropProjectSize, i, size[i]);
        effect_->props->set_double(kOfxImageEffectPropProjectExtent, i, size[i]);
    }
}

OfxStatus Instance::set_param(const std::string& name, const std::string& value) {
    // restore_param only stores the value; set_param also notifies the plug-in, as a user edit.
    if (const OfxStatus status = restore_param(name, value); status != kOfxStatOK) return status;
    return instance_changed(name, kOfxTypeParameter, kOfxChangeUserEdited);
}

OfxStatus Instance::restore_param(const std::string& name, const std::string& value) {
    Param* param = effect_->params.find(name);
    if (!param) return kOfxStatErrUnknown;
    std::lock_guard lock(param->mutex);
    try {
        if (param->type == kOfxParamTypeBoolean) {
            // Any text other than "true", "1" or "on" sets false without an error.
            param->numbers = {value == "true" || value == "1" || value == "on" ? 1.0 : 0.0};
        } else if (is_int_like(param->type)) {
            // std::stoi throws on text that does not start with a number, which gives
            // kOfxStatErrValue; it stops at the first non-digit, so "3abc" stores 3.
            param->numbers = {static_cast<double>(std::stoi(value))};
        } else if (param->type == kOfxParamTypeDouble) {
            param->numbers = {std::stod(value)};
        } else if (param->type == kOfxParamTypeDouble2D) {
            // "0.5,2" stores {0.5, 2}; text without a comma is rejected.
            const auto comma = value.find(',');
            if (comma == std::string::npos) return kOfxStatErrValue;
            param->numbers = {std::stod(value.substr(0, comma)), std::stod(value.substr(comma + 1))};
        } else if (param->type == kOfxParamTypeString || param->type == kOfxParamTypeStrChoice) {
            param->text = value;
        } else if (param->type != kOfxParamTypePushButton) {
            return kOfxStatErrUnsupported;
        }
    } catch (const std::exception&) {
        return kOfxStatErrValue;
    }
    return kOfxStatOK;
}

std::string Instance::param_value(const std::string& name) const {
    Param* param = effect_->params.find(name);
    if (!param) return {};
    std::lock_guard lock(param->mutex);
    // A boolean without a stored number reads as "false".
    if (param->type == kOfxParamTypeBoolean) return !param->numbers.empty() && param->numbers[0] != 0 ? "true" : "false";
    if (param->type == kOfxParamTypeString || param->type == kOfxParamTypeStrChoice) return param->text;
    std::string text;
    // Numbers are joined with commas at the stream's default 6 significant digits: {0.5, 2} gives
    // "0.5,2", and 1.23456789 gives "1.23457".
    for (std::size_t i = 0; i < param->numbers.size(); ++i)
        text += (i ? "," : "") + format_number(param->numbers[i]);
    return text;
}

OfxStatus Instance::instance_changed(const std::string& name, const std::string& type, const std::string& reason,
                                     double time) {
    // The begin and end actions get only the reason; the instance-changed action also gets the
    // type, name, time and a render scale of 1.
    PropertySet reason_args("begin/end instance changed arguments", {string_prop(kOfxPropChangeReason, 1, {reason})});
    PropertySet args("instance changed arguments", {
                                                       string_prop(kOfxPropType, 1, {type}),
                                                       string_prop(kOfxPropName, 1, {name}),
                                                       string_prop(kOfxPropChangeReason, 1, {reason}),
                                                       double_prop(kOfxPropTime, 1, {time}),
                                                       double_prop(kOfxImageEffectPropRenderScale, 2, {1.0, 1.0}),
                                                   });
    // The statuses of begin and end are ignored; only the instance-changed status is returned.
    plugin_.call(kOfxActionBeginInstanceChanged, effect_->handle(), &reason_args, nullptr);
    const OfxStatus status = plugin_.call(kOfxActionInstanceChanged, effect_->handle(), &args, nullptr);
    plugin_.call(kOfxActionEndInstanceChanged, effect_->handle(), &reason_args, nullptr);
    return status;
}

OfxStatus Instance::get_clip_preferences() {
    // The out arguments start with host defaults: 24 frames per second, unpremultiplied, and for
    // each clip RGBA float at a pixel aspect ratio of 1. The plug-in may overwrite them, and only
    // the action's status is returned.
    PropertySchema schema{
        double_prop(kOfxImageEffectPropFrameRate, 1, {24.0}),
        string_prop(kOfxImageEffectPropPreMultiplication, 1, {kOfxImageUnPreMultiplied}),
        int_prop(kOfxImageClipPropContinuousSamples, 1, {0}),
        int_prop(kOfxImageEffectFrameVarying, 1, {0}),
    };
    for (const auto& name : effect_->clip_order) {
        schema.push_back(string_prop(kOfxImageClipPropComponentsPrefix + name, 1, {kOfxImageComponentRGBA}));
        schema.push_back(string_prop(kOfxImageClipPropDepthPrefix + name, 1, {kOfxBitDepthFloat}));
        schema.push_back(double_prop(kOfxImageClipPropPARPrefix + name, 1, {1.0}));
    }
    PropertySet out_args("clip preferences results", schema);
    return plugin_.call(kOfxImageEffectActionGetClipPreferences, effect_->handle(), nullptr, &out_args);
}

RenderResult Instance::render(const RenderRequest& request) {
    RenderResult result;
    // With no source set, the default result is returned without calling the plug-in.
    if (!source_) return result;
    RenderContext context;
    context.instance = this;
    context.request = request;
    // The source size is scaled and rounded, with at least 1: 1920 at scale 0.5 gives 960.
    context.width = std::max(1, static_cast<int>(std::lround(source_width_ * request.scale_x)));
    context.height = std::max(1, static_cast<int>(std::lround(source_height_ * request.scale_y)));
    // Each pixel takes 16 bytes, plus the requested padding per row, with negative padding taken
    // as 0: width 960 and padding 32 give 15392 bytes per row.
    context.row_bytes = static_cast<std::size_t>(context.width) * 16 + static_cast<std::size_t>(std::max(0, request.row_padding));
    const std::size_t bytes = context.row_bytes * static_cast<std::size_t>(context.height);
    const bool opencl = request.memory == RenderRequest::Memory::opencl;
    // The profile is checked before any device is made, so a 1.4 host never creates an OpenCL
    // device for a render.
    if (opencl && !offers_opencl_images(plugin_.host().options().profile)) {
        result.status = kOfxStatErrMissingHostFeature;
        return result;
    }
    if (opencl) {
        context.device = plugin_.host().opencl();
        if (!context.device) {
            result.status = kOfxStatErrMissingHostFeature;
            return result;
        }
        context.output.buffer = context.device->make_buffer(bytes);
        if (!context.output.buffer) {
            result.status = kOfxStatErrMemory;
            return result;
        }
        const unsigned char pattern = fill_byte;
        // The fill makes untouched pixels and padding detectable, and clFinish waits for it before
        // the plug-in can write.
        clEnqueueFillBuffer(context.device->queue(), context.output.buffer.get(), &pattern, 1, 0, bytes, 0, nullptr,
                            nullptr);
        clFinish(context.device->queue());
    } else {
        context.output.memory.assign(bytes, fill_byte);
    }

    // With no window requested, the whole image at render size is rendered.
    const OfxRectI window = request.window.value_or(OfxRectI{0, 0, context.width, context.height});
    PropertySet args("render arguments",
                     with_render_status(
                         {
                             double_prop(kOfxPropTime, 1, {request.time}),
                             double_prop(kOfxImageEffectPropRenderScale, 2, {request.scale_x, request.scale_y}),
                             int_prop(kOfxImageEffectPropRenderWindow, 4, {window.x1, window.y1, window.x2, window.y2}),
                             string_prop(kOfxImageEffectPropFieldToRender, 1, {kOfxImageFieldNone}),
                             int_prop(kOfxImageEffectPropRenderQualityDraft, 1, {0}),
                         },
                         false, opencl));
    // The command queue is handed to the plug-in only when the request asks for it; otherwise the
    // property stays unset.
    if (opencl && request.lend_queue) args.set_pointer(kOfxImageEffectPropOpenCLCommandQueue, 0, context.device->queue());

    // Like a real host, the frame's source is ready before the action starts: the measured time is
    // the plug-in's own.
    if (!prepare_source(context, request.time)) {
        result.status = kOfxStatErrMemory;
        return result;
    }
    {
        // The optional lock serialises render actions across threads. It is taken before the clock
        // starts, so time spent waiting for it is not counted in plugin_seconds.
        std::unique_lock<std::mutex> lock;
        if (request.action_lock) lock = std::unique_lock(*request.action_lock);
        // The context is published only while the action runs; fetch_image outside this window
        // fails.
        RenderContext::current() = &context;
        result.plugin_start = std::chrono::steady_clock::now();
        result.status = plugin_.call(kOfxImageEffectActionRender, effect_->handle(), &args, nullptr);
        result.plugin_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - result.plugin_start).count();
        RenderContext::current() = nullptr;
    }

    std::vector<unsigned char> output;
    if (opencl) {
        output.resize(bytes);
        // The blocking read copies the buffer back into host memory before the output is unpacked.
        clEnqueueReadBuffer(context.device->queue(), context.output.buffer.get(), CL_TRUE, 0, bytes, output.data(), 0,
                            nullptr, nullptr);
    } else {
        output = std::move(context.output.memory);
    }
    bool padding_intact = true;
    // Unpacked with the same row order the sources were packed in: top down only for host memory.
    result.output = unpack_frame(output, context.row_bytes, context.width, context.height, request.top_down && !opencl,
                                 padding_intact);
    result.padding_intact = padding_intact;
    result.images_fetched = context.fetched;
    // Images the plug-in fetched and never released are reported by count.
    result.images_unreleased = static_cast<int>(context.live.size());
    return result;
}

namespace {

PropertySchema sequence_schema(double first, double last, bool sequential, bool opencl) {
    return with_render_status(
        {
            double_prop(kOfxImageEffectPropFrameRange, 2, {first, last}),
            double_prop(kOfxImageEffectPropFrameStep, 1, {1.0}),
            double_prop(kOfxImageEffectPropRenderScale, 2, {1.0, 1.0}),
            int_prop(kOfxPropIsInteractive, 1, {0}),
        },
        sequential, opencl);
}

} // namespace

OfxStatus Instance::begin_sequence(double first, double last, bool sequential, bool opencl) {
    PropertySet args("sequence render arguments", sequence_schema(first, last, sequential, opencl));
    return plugin_.call(kOfxImageEffectActionBeginSequenceRender, effect_->handle(), &args, nullptr);
}

OfxStatus Instance::end_sequence(double first, double last, bool sequential, bool opencl) {
    PropertySet args("sequence render arguments", sequence_schema(first, last, sequential, opencl));
    return plugin_.call(kOfxImageEffectActionEndSequenceRender, effect_->handle(), &args, nullptr);
}

std::vector<RenderResult> Instance::render_all(const std::vector<RenderRequest>& requests, unsigned int threads) {
    std::vector<RenderResult> results(requests.size());
    const bool opencl = std::any_of(requests.begin(), requests.end(), [](const RenderRequest& r) {
        return r.memory == RenderRequest::Memory::opencl;
    });
    // The range spans the earliest and latest requested times: requests at 5, 3 and 9 give 3 to 9.
    double first = 0, last = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        first = i ? std::min(first, requests[i].time) : requests[i].time;
        last = i ? std::max(last, requests[i].time) : requests[i].time;
    }
    // One thread renders in order; several render frames out of order at the same time.
    begin_sequence(first, last, threads <= 1, opencl);
    // Each worker takes the next unclaimed index, so every request is rendered once. Results go to
    // distinct slots and need no lock.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // A thread count of 0 still starts one worker.
    for (unsigned int t = 0; t < std::max(1u, threads); ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < requests.size(); i = next++) results[i] = render(requests[i]);
        });
    for (auto& worker : workers) worker.join();
    // The statuses of the begin and end actions are not reported.
    end_sequence(first, last, threads <= 1, opencl);
    return results;
}

OfxStatus fetch_image(Clip& clip, double time, OfxPropertySetHandle* image) {
    RenderContext* context = RenderContext::current();
    // Images exist only inside a render of this instance in this host.
    if (!context || context->instance != clip.owner->instance) return kOfxStatFailed;
    // A withheld clip fails just as a fetch outside a render does.
    if (context->request.withheld.count(clip.name)) return kOfxStatFailed;
    // "Output" gets the render's output buffer; any other clip gets the source prepared for the
    // requested time.
    ImageBuffer* buffer = &context->output;
    if (clip.name != "Output") {
        // The lock guards context.sources, since the plug-in may fetch from several threads within
        // one render.
        std::lock_guard lock(context->mutex);
        buffer = prepare_source(*context, time);
        if (!buffer) return kOfxStatErrMemory;
    }
    auto props = std::make_unique<PropertySet>("image", image_schema());
    // Frames stored top down: the data pointer is at the bottom row, rows go downwards.
    const bool top_down = context->request.top_down && context->request.memory == RenderRequest::Memory::host;
    // For top-down storage the data pointer is the last memory row, which holds the frame's bottom
    // row, and row bytes are negative so that stepping up walks the memory backwards: row_bytes
    // 168 and height 4 give an offset of 504.
    const std::ptrdiff_t bottom = top_down ? static_cast<std::ptrdiff_t>(context->row_bytes) * (context->height - 1) : 0;
    void* data = top_down ? static_cast<void*>(static_cast<unsigned char*>(buffer->data()) + bottom) : buffer->data();
    // A clip named in without_pixels gets a null data pointer but otherwise full image properties.
    props->set_pointer(kOfxImagePropData, 0, context->request.without_pixels.count(clip.name) ? nullptr : data);
    // Bounds and region of definition always cover the whole render-size image, whatever the
    // render window.
    const int rect[4] = {0, 0, context->width, context->height};
    for (int i = 0; i < 4; ++i) {
        props->set_int(kOfxImagePropBounds, i, rect[i]);
        props->set_int(kOfxImagePropRegionOfDefinition, i, rect[i]);
    }
    props->set_int(kOfxImagePropRowBytes, 0, (top_down ? -1 : 1) * static_cast<int>(context->row_bytes));
    props->set_double(kOfxImageEffectPropRenderScale, 0, context->request.scale_x);
    props->set_double(kOfxImageEffectPropRenderScale, 1, context->request.scale_y);
    // The identifier combines clip and time, for example "Source@12".
    props->set_string(kOfxImagePropUniqueIdentifier, 0, clip.name + "@" + format_number(time));
    props->set_string(kOfxImageEffectPropComponents, 0,
                      clip.props->string_value(kOfxImageEffectPropComponents, 0, kOfxImageComponentRGBA));
    props->set_string(kOfxImageEffectPropPixelDepth, 0,
                      clip.props->string_value(kOfxImageEffectPropPixelDepth, 0, kOfxBitDepthFloat));
    // The property set stays owned by context.images until the render ends; live only records
    // which images have not been released.
    std::lock_guard lock(context->mutex);
    *image = props->handle();
    context->live.insert(props.get());
    context->images.push_back(std::move(props));
    ++context->fetched;
    return kOfxStatOK;
}

OfxStatus release_image(OfxPropertySetHandle image) {
    RenderContext* context = RenderContext::current();
    if (!context) return kOfxStatErrBadHandle;
    std::lock_guard lock(context->mutex);
    // An image never fetched in this render, or one released already, gives kOfxStatErrBadHandle.
    return context->live.erase(PropertySet::from(image)) ? kOfxStatOK : kOfxStatErrBadHandle;
}

} // namespace korvell::ofx::host
