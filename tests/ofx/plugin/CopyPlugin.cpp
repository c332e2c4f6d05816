// A small plug-in built from the OpenFX support layer, for the integration tests: two clips, one
// parameter of each kind, and a render that copies the source into the output (host memory with
// any row stride, or OpenCL buffers with or without the host's queue). A few parameter values
// steer it into the dispatcher's less common paths; see each branch. The thread safety it
// declares can be chosen by the environment (KORVELL_TEST_COPY_THREAD_SAFETY), and with the label
// "overlap-check" each render reports how many renders run at the same time.
#include "core/DebugLog.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/MultiThread.h"
#include "ofx/support/PluginFactory.h"

#include <CL/cl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace korvell::test {

namespace {

constexpr const char* plugin_id = "org.korvell.test.copy";

// Copies rows [y1, y2) of the window between two host-memory images of float RGBA pixels.
class RowCopier : public OFX::MultiThread::Processor {
public:
    RowCopier(const OFX::Image& source, const OFX::Image& output, const OfxRectI& window)
        : source_(source), output_(output), window_(window) {}

    // Splits the window's rows into threadMax contiguous slices and copies slice threadIndex.
    // Multiplying before dividing spreads the remainder over the slices: 10 rows over 3 threads
    // give rows 0–3, 3–6 and 6–10, with no gap or overlap.
    void multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) override {
        const int rows = window_.y2 - window_.y1;
        const int begin = window_.y1 + rows * static_cast<int>(threadIndex) / static_cast<int>(threadMax);
        const int end = window_.y1 + rows * static_cast<int>(threadIndex + 1) / static_cast<int>(threadMax);
        for (int y = begin; y < end; ++y) {
            auto* to = pixel(output_, window_.x1, y);
            const auto* from = pixel(source_, window_.x1, y);
            // Each pixel is taken as 16 bytes, four 4-byte floats of RGBA. render checks only the
            // output for that format.
            std::memcpy(to, from, static_cast<std::size_t>(window_.x2 - window_.x1) * 16);
        }
    }

private:
    // Finds the address of pixel (x, y) from the image's bounds origin, row stride and pixel size.
    // The arithmetic is signed, so a negative row stride also gives the right row.
    static unsigned char* pixel(const OFX::Image& image, int x, int y) {
        const OfxRectI& bounds = image.getBounds();
        return static_cast<unsigned char*>(image.getPixelData()) +
               static_cast<std::ptrdiff_t>(y - bounds.y1) * image.getRowBytes() +
               static_cast<std::ptrdiff_t>(x - bounds.x1) * image.getPixelBytes();
    }

    // The copier holds references to the images, so it must not outlive them. render keeps it as a
    // local next to the images it copies.
    const OFX::Image& source_;
    const OFX::Image& output_;
    OfxRectI window_;
};

// Turns any OpenCL status other than CL_SUCCESS into an exception naming the call and the numeric
// status.
void check(cl_int status, const char* what) {
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(status));
}

class CopyInstance : public OFX::ImageEffect {
public:
    // The names fetched here must match those defined in describeInContext.
    explicit CopyInstance(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {
        source_ = fetchClip("Source");
        output_ = fetchClip("Output");
        count_ = fetchIntParam("count");
        gain_ = fetchDoubleParam("gain");
        offset_ = fetchDouble2DParam("offset");
        enabled_ = fetchBooleanParam("enabled");
        mode_ = fetchChoiceParam("mode");
        profile_ = fetchStrChoiceParam("profile");
        label_ = fetchStringParam("label");
        reset_ = fetchPushButtonParam("resetButton");
    }

    // The label checks run before any image is fetched. So the throwing labels fail the render
    // with no image held.
    void render(const OFX::RenderArguments& args) override {
        // Every value is read at the frame's time on the render thread, as the real plug-in does.
        int count = 0, mode = 0;
        double gain = 0, x = 0, y = 0;
        bool enabled = false;
        std::string profile, label;
        count_->getValueAtTime(args.time, count);
        gain_->getValueAtTime(args.time, gain);
        offset_->getValueAtTime(args.time, x, y);
        enabled_->getValueAtTime(args.time, enabled);
        mode_->getValueAtTime(args.time, mode);
        profile_->getValueAtTime(args.time, profile);
        label_->getValueAtTime(args.time, label);
        if (label == "throw-runtime") throw std::runtime_error("asked to fail");
        if (label == "report-profile") sendMessage(OFX::Message::eMessageLog, "render", "profile " + profile);
        // Leaves through the support layer's status exception with a format error, unlike the
        // plain std::runtime_error above.
        if (label == "throw-suite") OFX::throwSuiteStatusException(kOfxStatErrFormat);
        if (label == "overlap-check") report_overlap();

        auto source = source_->fetchImage(args.time);
        auto output = output_->fetchImage(args.time);
        // A missing source or output image fails the render with kOfxStatFailed.
        if (!source || !output) OFX::throwSuiteStatusException(kOfxStatFailed);
        // The output must be float RGBA, or the render fails with kOfxStatErrImageFormat. The
        // source's format is not checked.
        if (output->getPixelDepth() != OFX::eBitDepthFloat || output->getPixelComponents() != OFX::ePixelComponentRGBA)
            OFX::throwSuiteStatusException(kOfxStatErrImageFormat);

        if (args.isEnabledOpenCLRender) copy_opencl(*source, *output, args);
        else {
            RowCopier copier(*source, *output, args.renderWindow);
            // Only a count of 3 passes 0 instead of 1. Any other count asks for one slice, so a
            // single call copies the whole window.
            copier.multiThread(count == 3 ? 0 : 1);
        }
    }

    // Mode 0 renders normally. Mode 1 is an identity on the source clip. Mode 2 reports an
    // identity but leaves the clip as the host passed it. The time is always the frame's own time.
    bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& clip, double& time) override {
        int mode = 0;
        mode_->getValueAtTime(args.time, mode);
        if (mode == 1) clip = source_;
        time = args.time;
        return mode != 0;
    }

    // Only a count of 4 gives a region of definition, the fixed rectangle {1, 2, 30, 40}. Other
    // counts return false and leave the region to the host. The count here is read without a time.
    bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments&, OfxRectD& rod) override {
        int count = 0;
        count_->getValue(count);
        if (count != 4) return false;
        rod = {1, 2, 30, 40};
        return true;
    }

    void getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args, OFX::RegionOfInterestSetter& setter) override {
        const OfxRectD& r = args.regionOfInterest;
        // Asks for one more pixel of source on every side. A region of {0, 0, 10, 10} becomes {-1,
        // -1, 11, 11}.
        setter.setRegionOfInterest(*source_, {r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1});
    }

    void getFramesNeeded(const OFX::FramesNeededArguments& args, OFX::FramesNeededSetter& setter) override {
        int count = 0;
        count_->getValue(count);
        // A count of 1 asks for the output clip at the current time. A count of 2 asks for two
        // source ranges, frame 0 and frames 2 to 4. Other counts ask for nothing.
        if (count == 1) setter.setFramesNeeded(*output_, {args.time, args.time});
        if (count == 2) {
            setter.setFramesNeeded(*source_, {0, 0});
            setter.setFramesNeeded(*source_, {2, 4});
        }
    }

    bool getTimeDomain(OfxRangeD& range) override {
        // The time domain is always frames 0 to 10.
        range = {0, 10};
        return true;
    }

    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
        // Logs every parameter change with its reason as a number.
        sendMessage(OFX::Message::eMessageLog, "changedParam", name + " reason " + std::to_string(args.reason));
        if (name == "resetButton") {
            // Puts count and gain back to the defaults that describeInContext gives them.
            count_->setValue(0);
            gain_->setValue(1.0);
        }
        if (name == "label") {
            std::string text;
            label_->getValue(text);
            // With "say:hello", the warning text is "hello". With "profile:…", the rest after the
            // 8-character prefix is passed to edit_profile.
            if (text.starts_with("say:")) sendMessage(OFX::Message::eMessageWarning, "say", text.substr(4));
            if (text.starts_with("profile:")) edit_profile(text.substr(8));
        }
    }

    void changedClip(const OFX::InstanceChangedArgs&, const std::string& name) override {
        sendMessage(OFX::Message::eMessageLog, "changedClip", name);
    }

private:
    // Holds the render a moment and tells the host how many renders of this instance, and of
    // the module, were running when it began: what a host's scheduling allows at once.
    void report_overlap() {
        // A single counter for the whole module, shared by every instance, alongside the
        // per-instance renders_.
        static std::atomic<int> module_renders{0};
        // The pre-increment includes this render, so a render running alone reports 1 and 1.
        const int instance = ++renders_;
        const int all = ++module_renders;
        // The pause widens the time in which other renders can be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // Both counters drop before the message is sent, so sending it is never counted as
        // overlap.
        --module_renders;
        --renders_;
        sendMessage(OFX::Message::eMessageLog, "overlap",
                    "at once: instance " + std::to_string(instance) + ", all " + std::to_string(all));
    }

    // "set:ID", "default:ID", "append:ID:LABEL" or "reset" on the string choice, then a log
    // message with what the plug-in reads back: "profile ID, N options, default ID".
    void edit_profile(const std::string& command) {
        // Splits at the first colon. Without a colon the whole command is the verb and rest is
        // empty. An unknown verb changes nothing, but the read-back is still logged.
        const auto colon = command.find(':');
        const std::string verb = command.substr(0, colon);
        const std::string rest = colon == std::string::npos ? "" : command.substr(colon + 1);
        if (verb == "set") profile_->setValue(rest);
        if (verb == "default") profile_->setDefault(rest);
        if (verb == "reset") profile_->resetOptions();
        if (verb == "append") {
            const auto split = rest.find(':');
            // "append:kodak:Kodak" becomes option id "kodak" with label "Kodak". Without a second
            // colon the label is empty.
            profile_->appendOption(rest.substr(0, split), split == std::string::npos ? "" : rest.substr(split + 1));
        }
        std::string value, byDefault;
        profile_->getValue(value);
        profile_->getDefault(byDefault);
        sendMessage(OFX::Message::eMessageLog, "profile",
                    "profile " + value + ", " + std::to_string(profile_->getNOptions()) + " options, default " +
                        byDefault);
    }

    // Here the images' pixel data are OpenCL buffer handles rather than host memory.
    void copy_opencl(const OFX::Image& source, const OFX::Image& output, const OFX::RenderArguments& args) {
        auto from = static_cast<cl_mem>(source.getPixelData());
        auto to = static_cast<cl_mem>(output.getPixelData());
        cl_command_queue queue = static_cast<cl_command_queue>(args.pOpenCLCmdQ);
        cl_command_queue own = nullptr;
        if (!queue) {
            // Hosts that lend no queue: make one on the buffers' own context.
            cl_context context = nullptr;
            // The context comes from the output buffer. Only the first device of that context is
            // read, since there is room for one id.
            check(clGetMemObjectInfo(to, CL_MEM_CONTEXT, sizeof context, &context, nullptr), "clGetMemObjectInfo");
            cl_device_id device = nullptr;
            check(clGetContextInfo(context, CL_CONTEXT_DEVICES, sizeof device, &device, nullptr), "clGetContextInfo");
            cl_int status = CL_SUCCESS;
            // This queue is created here and released below, after the copy finishes.
            own = clCreateCommandQueue(context, device, 0, &status);
            check(status, "clCreateCommandQueue");
            queue = own;
        }
        const OfxRectI& w = args.renderWindow;
        const OfxRectI& sb = source.getBounds();
        const OfxRectI& ob = output.getBounds();
        // The x origin is in bytes and the y origin in rows, both relative to the image's bounds.
        // A window x1 of 8 over bounds x1 of 0 starts 128 bytes into the row.
        const size_t source_origin[3] = {static_cast<size_t>(w.x1 - sb.x1) * 16, static_cast<size_t>(w.y1 - sb.y1), 0};
        const size_t output_origin[3] = {static_cast<size_t>(w.x1 - ob.x1) * 16, static_cast<size_t>(w.y1 - ob.y1), 0};
        const size_t region[3] = {static_cast<size_t>(w.x2 - w.x1) * 16, static_cast<size_t>(w.y2 - w.y1), 1};
        // Each image's row stride goes through as the row pitch. A slice pitch of 0 leaves OpenCL
        // to compute it for a region one slice deep.
        cl_int status = clEnqueueCopyBufferRect(queue, from, to, source_origin, output_origin, region,
                                                static_cast<size_t>(source.getRowBytes()), 0,
                                                static_cast<size_t>(output.getRowBytes()), 0, 0, nullptr, nullptr);
        // Waits for the copy only when it was enqueued, so the output is complete before render
        // returns.
        if (status == CL_SUCCESS) status = clFinish(queue);
        // The own queue is released before check can throw, so a failed copy does not keep it. A
        // failure of clFinish is also reported under the enqueue's name.
        if (own) clReleaseCommandQueue(own);
        check(status, "clEnqueueCopyBufferRect");
    }

    OFX::Clip* source_;
    OFX::Clip* output_;
    OFX::IntParam* count_;
    OFX::DoubleParam* gain_;
    OFX::Double2DParam* offset_;
    OFX::BooleanParam* enabled_;
    OFX::ChoiceParam* mode_;
    OFX::StrChoiceParam* profile_;
    OFX::StringParam* label_;
    OFX::PushButtonParam* reset_;
    // Counts this instance's overlap-check renders in progress.
    std::atomic<int> renders_{0};
};

class CopyFactory : public OFX::FactoryMainEntryHelper<CopyFactory> {
public:
    // The plug-in id with version 1.2, the same numbers as setVersion in describe.
    CopyFactory() : OFX::FactoryMainEntryHelper<CopyFactory>(plugin_id, 1, 2) {}

    void load() override {
        debug_log_info("CopyFactory::load: %s", getID().c_str());
        // Lets the tests see what a Load that fails in the factory leaves behind.
        if (std::getenv("KORVELL_TEST_COPY_FAIL_LOAD")) throw std::runtime_error("asked to fail the load");
    }
    void unload() override { debug_log_info("CopyFactory::unload: %s", getID().c_str()); }

    void describe(OFX::ImageEffectDescriptor& desc) override {
        // mutex_ keeps describe, describeInContext and createInstance from running at the same
        // time.
        std::lock_guard lock(mutex_);
        desc.setLabels("Korvell Test Copy", "Test Copy", "Korvell Test Copy Plug-in");
        desc.setVersion(1, 2, 0, 0, "");
        desc.setPluginGrouping("Korvell Tests");
        desc.setPluginDescription("Copies its source to its output.");
        desc.addSupportedContext(OFX::eContextFilter);
        desc.addSupportedContext(OFX::eContextGeneral);
        desc.addSupportedBitDepth(OFX::eBitDepthFloat);
        const char* safety = std::getenv("KORVELL_TEST_COPY_THREAD_SAFETY");
        // With the variable unset, declared is empty. That gives instance-safe rendering, no
        // single instance and no sequential flag.
        const std::string declared = safety ? safety : "";
        desc.setSingleInstance(declared == "single-instance");
        desc.setHostFrameThreading(true);
        desc.setTemporalClipAccess(false);
        desc.setRenderTwiceAlways(false);
        desc.setSupportsMultipleClipPARs(false);
        desc.setSupportsMultiResolution(false);
        desc.setSupportsTiles(false);
        // "unsafe" and "fully-safe" pick those levels. Any other value, including
        // "single-instance" and "sequential", stays instance-safe.
        desc.setRenderThreadSafety(declared == "unsafe"       ? OFX::eRenderUnsafe
                                   : declared == "fully-safe" ? OFX::eRenderFullySafe
                                                              : OFX::eRenderInstanceSafe);
        // "sequential" is set straight on the descriptor's property set.
        if (declared == "sequential") desc.getPropertySet().propSetInt(kOfxImageEffectInstancePropSequentialRender, 1);
        desc.setSupportsOpenCLRender(true);
        desc.setNoSpatialAwareness(false);
    }

    // Every supported context gets the same two clips and parameters; the context argument is not
    // used.
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
        std::lock_guard lock(mutex_);
        for (const char* name : {"Source", "Output"}) {
            OFX::ClipDescriptor* clip = desc.defineClip(name);
            clip->addSupportedComponent(OFX::ePixelComponentRGBA);
            clip->setTemporalClipAccess(false);
            clip->setSupportsTiles(false);
            clip->setIsMask(false);
        }
        auto* page = desc.definePageParam("testPage");
        page->setLabels("Test", "Test", "Test Parameters");

        auto* count = desc.defineIntParam("count");
        count->setLabel("Count");
        count->setDefault(0);
        count->setRange(0, 10);
        count->setDisplayRange(0, 10);
        page->addChild(*count);

        auto* gain = desc.defineDoubleParam("gain");
        gain->setLabel("Gain");
        gain->setDoubleType(OFX::eDoubleTypeScale);
        gain->setDefault(1.0);
        gain->setRange(0.0, 4.0);
        gain->setDisplayRange(0.0, 2.0);
        gain->setIncrement(0.01);
        page->addChild(*gain);

        auto* offset = desc.defineDouble2DParam("offset");
        offset->setLabel("Offset");
        offset->setDefault(0.25, 0.75);
        offset->setRange(-1, -1, 1, 1);
        offset->setDisplayRange(-1, -1, 1, 1);
        page->addChild(*offset);

        auto* enabled = desc.defineBooleanParam("enabled");
        enabled->setLabel("Enabled");
        enabled->setDefault(true);
        enabled->setAnimates(false);
        page->addChild(*enabled);

        auto* mode = desc.defineChoiceParam("mode");
        mode->setLabel("Mode");
        mode->setHint("How to render");
        mode->appendOption("Copy", "renders a copy");
        mode->appendOption("Identity", "passes the source on");
        // The third option has no hint. Its index 2 is the identity without a clip in isIdentity.
        mode->appendOption("Identity without clip");
        mode->setDefault(0);
        page->addChild(*mode);

        auto* profile = desc.defineStrChoiceParam("profile");
        profile->setLabel("Profile");
        profile->appendOption("custom", "Custom");
        profile->appendOption("kodak", "Kodak 2383");
        profile->setDefault("custom");
        profile->setEvaluateOnChange(true);
        page->addChild(*profile);

        auto* label = desc.defineStringParam("label");
        label->setLabel("Label");
        label->setDefault("");
        label->setIsPersistant(true);
        page->addChild(*label);

        auto* reset = desc.definePushButtonParam("resetButton");
        reset->setLabels("Reset", "Reset", "Reset count and gain");
        page->addChild(*reset);
    }

    // Takes the same lock as the descriptions, so an instance is never built while a description
    // is running.
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        std::lock_guard lock(mutex_);
        return new CopyInstance(handle);
    }

private:
    std::mutex mutex_;
};

} // namespace
} // namespace korvell::test

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    // The factory is function-local static: one factory for the module, built on the first call,
    // whose address is handed out each time.
    static korvell::test::CopyFactory factory;
    ids.push_back(&factory);
}
