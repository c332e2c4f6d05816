/*
 * Declares the image wrappers. ImageBase caches the host's image properties as typed values at
 * construction and keeps the property set for anything not cached. Image adds the pixel pointer
 * and holds the host's image until it is destroyed.
 */
#pragma once

#include "ofx/api/OfxCore.h"
#include "ofx/support/PropertySet.h"
#include "ofx/support/TextMaps.h"

#include <string>

namespace OFX {

/// The properties common to every image the host hands over.
class ImageBase {
public:
    explicit ImageBase(OfxPropertySetHandle props);
    virtual ~ImageBase() = default;
    // Copying is disabled, which also covers Image, so no copy can release the same host image a
    // second time.
    ImageBase(const ImageBase&) = delete;
    ImageBase& operator=(const ImageBase&) = delete;

    // Gives access to the raw properties for anything the cached getters do not cover.
    const PropertySet& getPropertySet() const { return _imageProps; }
    PixelComponentEnum getPixelComponents() const { return _pixelComponents; }
    int getPixelComponentCount() const { return _pixelComponentCount; }
    int getRowBytes() const { return _rowBytes; }
    int getPixelBytes() const { return _pixelBytes; }
    BitDepthEnum getPixelDepth() const { return _pixelDepth; }
    PreMultiplicationEnum getPreMultiplication() const { return _preMultiplication; }
    const OfxRectI& getRegionOfDefinition() const { return _regionOfDefinition; }
    const OfxRectI& getBounds() const { return _bounds; }
    double getPixelAspectRatio() const { return _pixelAspectRatio; }
    FieldEnum getField() const { return _field; }
    const std::string& getUniqueIdentifier() const { return _uniqueID; }
    const OfxPointD& getRenderScale() const { return _renderScale; }

protected:
    // Holds the host's property handle; every field below is read from it once in the constructor
    // and is not refreshed afterwards.
    PropertySet _imageProps;
    PixelComponentEnum _pixelComponents = ePixelComponentNone;
    int _pixelComponentCount = 0;
    int _rowBytes = 0;
    int _pixelBytes = 0;
    BitDepthEnum _pixelDepth = eBitDepthNone;
    PreMultiplicationEnum _preMultiplication = eImageOpaque;
    OfxRectI _regionOfDefinition{0, 0, 0, 0};
    OfxRectI _bounds{0, 0, 0, 0};
    double _pixelAspectRatio = 0;
    FieldEnum _field = eFieldNone;
    std::string _uniqueID;
    OfxPointD _renderScale{0, 0};
};

/// An image with its pixels (host memory, or a cl_mem when the host renders with OpenCL);
/// gives the image back to the host when destroyed.
class Image : public ImageBase {
public:
    explicit Image(OfxPropertySetHandle props);
    ~Image() override;
    // Returned untyped: the caller interprets it using the depth, components and row bytes cached
    // above.
    void* getPixelData() const { return _pixelData; }

private:
    // Points at memory the host keeps; it goes back to the host along with the image in the
    // destructor.
    void* _pixelData = nullptr;
};

} // namespace OFX
