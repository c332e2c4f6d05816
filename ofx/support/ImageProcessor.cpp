/*
 * Runs one render: process checks the render window, calls preProcess, takes the first GPU path
 * switched on or spreads the CPU work over host threads through multiThread, then calls
 * postProcess. multiThread calls multiThreadFunction once per thread, which cuts the window into
 * bands of rows for multiThreadProcessImages. Every default step that does work only logs and
 * raises kOfxStatErrUnsupported.
 */
#include "ofx/support/ImageProcessor.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/Image.h"
#include "ofx/support/Log.h"

#include <algorithm>

namespace OFX {

void ImageProcessor::setGPURenderArgs(const RenderArguments& args) {
    _isEnabledOpenCLRender = args.isEnabledOpenCLRender;
    _isEnabledCudaRender = args.isEnabledCudaRender;
    _isEnabledMetalRender = args.isEnabledMetalRender;
    _pOpenCLCmdQ = args.isEnabledOpenCLRender ? args.pOpenCLCmdQ : nullptr;
    _pCudaStream = args.isEnabledCudaRender ? args.pCudaStream : nullptr;
    _pMetalCmdQ = args.isEnabledMetalRender ? args.pMetalCmdQ : nullptr;
}

// Bands are ceil(rows / threadMax) high, and at least 1. For example, 10 rows over 4 threads give
// bands of 3, so thread 3 gets the last single row. With 2 rows over 4 threads, threads 2 and 3
// start past the window and return.
void ImageProcessor::multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) {
    const int rows = _renderWindow.y2 - _renderWindow.y1;
    const int count = static_cast<int>(std::max(1u, threadMax));
    const int band = std::max(1, (rows + count - 1) / count);
    OfxRectI window = _renderWindow;
    window.y1 = _renderWindow.y1 + static_cast<int>(threadIndex) * band;
    if (window.y1 >= _renderWindow.y2) return;
    window.y2 = std::min(window.y1 + band, _renderWindow.y2);
    multiThreadProcessImages(window);
}

void ImageProcessor::processImagesOpenCL() {
    Log::print("processImagesOpenCL not implemented");
    throwSuiteStatusException(kOfxStatErrUnsupported);
}

void ImageProcessor::processImagesCUDA() {
    Log::print("processImagesCUDA not implemented");
    throwSuiteStatusException(kOfxStatErrUnsupported);
}

void ImageProcessor::processImagesMetal() {
    Log::print("processImagesMetal not implemented");
    throwSuiteStatusException(kOfxStatErrUnsupported);
}

void ImageProcessor::multiThreadProcessImages(const OfxRectI&) {
    Log::print("multiThreadProcessImages not implemented");
    throwSuiteStatusException(kOfxStatErrUnsupported);
}

void ImageProcessor::process() {
    if (_dstImg) {
        const OfxRectI& bounds = _dstImg->getBounds();
        const OfxRectI& w = _renderWindow;
        if (w.x2 <= w.x1 || w.y2 <= w.y1) return;
        if (w.x1 < bounds.x1 || w.y1 < bounds.y1 || w.x2 > bounds.x2 || w.y2 > bounds.y2) return;
    }
    preProcess();
    if (_isEnabledOpenCLRender) processImagesOpenCL();
    else if (_isEnabledCudaRender) processImagesCUDA();
    else if (_isEnabledMetalRender) processImagesMetal();
    else {
        // A 1920 x 1080 window wants 1920 x 1080 / 4096 = 506 threads, capped at the CPU count. A
        // 32 x 32 window wants 0 and so runs on one thread. Any width above 4096 counts as 4096.
        const long long width = std::min(_renderWindow.x2 - _renderWindow.x1, 4096);
        const long long height = _renderWindow.y2 - _renderWindow.y1;
        const long long wanted = width * height / 4096;
        const auto cpus = static_cast<long long>(MultiThread::getNumCPUs());
        multiThread(static_cast<unsigned int>(std::max(1LL, std::min(cpus, wanted))));
    }
    postProcess();
}

} // namespace OFX
