#pragma once

#include "tools/ofx-host/Instance.h"
#include "tools/ofx-host/OpenCLDevice.h"
#include "tools/ofx-host/PropertySet.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace korvell::ofx::host {

/// Pixels of one image as the plug-in sees them: host memory with the request's row stride, or
/// a cl_mem buffer of the same layout.
struct ImageBuffer {
    std::vector<unsigned char> memory;
    cl_mem_handle buffer;
    void* data() { return buffer ? static_cast<void*>(buffer.get()) : static_cast<void*>(memory.data()); }
};

/// Everything one render call owns; found by the image suite through the rendering thread.
struct RenderContext {
    Instance* instance = nullptr;
    RenderRequest request;
    int width = 0, height = 0;
    std::size_t row_bytes = 0;
    OpenCLDevice* device = nullptr;
    std::mutex mutex;
    std::map<double, std::unique_ptr<ImageBuffer>> sources;
    ImageBuffer output;
    std::vector<std::unique_ptr<PropertySet>> images; ///< kept to the end: a second release is a bad handle
    std::set<PropertySet*> live;
    int fetched = 0;

    static RenderContext*& current();
};

/// The image suite's clipGetImage and clipReleaseImage within the current render.
OfxStatus fetch_image(Clip& clip, double time, OfxPropertySetHandle* image);
OfxStatus release_image(OfxPropertySetHandle image);

} // namespace korvell::ofx::host
