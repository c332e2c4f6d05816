#pragma once

#include "ofx/api/OfxCore.h"
#include "ofx/support/ActionArguments.h"
#include "ofx/support/MultiThread.h"

namespace OFX {

class Image;
class ImageEffect;

/// The render of one image: prepare, process on the GPU API the render switched on (OpenCL, CUDA,
/// Metal) or on the host's CPU threads in bands of rows, finish. A subclass replaces the steps it
/// has; the others raise kOfxStatErrUnsupported.
class ImageProcessor : public MultiThread::Processor {
public:
    explicit ImageProcessor(ImageEffect& effect) : _effect(effect) {}
    ~ImageProcessor() override = default;

    void setDstImg(Image* image) { _dstImg = image; }
    void setRenderWindow(const OfxRectI& window) { _renderWindow = window; }
    /// The GPU-render switches and their handles; the OpenCL queue only with OpenCL switched on.
    void setGPURenderArgs(const RenderArguments& args);

    /// Runs processImagesOpenCL/CUDA/Metal... or multiThreadProcessImages on one band of rows of
    /// the render window: band `threadIndex` of `threadMax` bands of equal height.
    void multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) override;
    virtual void preProcess() {}
    virtual void processImagesOpenCL();
    virtual void processImagesCUDA();
    virtual void processImagesMetal();
    virtual void multiThreadProcessImages(const OfxRectI& window);
    virtual void postProcess() {}
    /// With a destination image: nothing unless the render window is not empty and lies inside
    /// the image's bounds. Then preProcess, the first GPU path switched on (OpenCL, CUDA, Metal)
    /// or the CPU path on max(1, min(CPUs, min(width, 4096) x height / 4096)) threads, and
    /// postProcess.
    virtual void process();

protected:
    ImageEffect& _effect;
    Image* _dstImg = nullptr;
    OfxRectI _renderWindow{0, 0, 0, 0};
    bool _isEnabledOpenCLRender = false;
    bool _isEnabledCudaRender = false;
    bool _isEnabledMetalRender = false;
    void* _pOpenCLCmdQ = nullptr;
    void* _pCudaStream = nullptr;
    void* _pMetalCmdQ = nullptr;
};

} // namespace OFX
