/*
 * Builds image wrappers from a host image property set. ImageBase reads each common property once
 * in its constructor and caches it in a field. Image adds the pixel pointer, and its destructor
 * hands the image back to the host through the image-effect suite.
 */
#include "ofx/support/Image.h"

#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/HostSuites.h"

namespace OFX {

ImageBase::ImageBase(OfxPropertySetHandle props) : _imageProps(props) {
    _rowBytes = _imageProps.propGetInt(kOfxImagePropRowBytes);
    _pixelAspectRatio = _imageProps.propGetDouble(kOfxImagePropPixelAspectRatio);
    _pixelComponents = componentsFromString(_imageProps.propGetString(kOfxImageEffectPropComponents));
    _pixelComponentCount = componentCount(_pixelComponents);
    _pixelDepth = bitDepthFromString(_imageProps.propGetString(kOfxImageEffectPropPixelDepth));
    // Bytes per pixel are the component count times the bytes per component; for example, 4
    // components at 4 bytes each give 16.
    _pixelBytes = _pixelComponentCount * bytesPerComponent(_pixelDepth);
    _preMultiplication = premultiplicationFromString(_imageProps.propGetString(kOfxImageEffectPropPreMultiplication));
    _regionOfDefinition = {_imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 0),
                           _imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 1),
                           _imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 2),
                           _imageProps.propGetInt(kOfxImagePropRegionOfDefinition, 3)};
    _bounds = {_imageProps.propGetInt(kOfxImagePropBounds, 0), _imageProps.propGetInt(kOfxImagePropBounds, 1),
               _imageProps.propGetInt(kOfxImagePropBounds, 2), _imageProps.propGetInt(kOfxImagePropBounds, 3)};
    const std::string field = _imageProps.propGetString(kOfxImagePropField);
    // Any field text other than the three known values, including an empty one, becomes
    // eFieldNone.
    if (field == kOfxImageFieldBoth) _field = eFieldBoth;
    else if (field == kOfxImageFieldLower) _field = eFieldLower;
    else if (field == kOfxImageFieldUpper) _field = eFieldUpper;
    else _field = eFieldNone;
    _uniqueID = _imageProps.propGetString(kOfxImagePropUniqueIdentifier);
    _renderScale = {_imageProps.propGetDouble(kOfxImageEffectPropRenderScale, 0),
                    _imageProps.propGetDouble(kOfxImageEffectPropRenderScale, 1)};
}

Image::Image(OfxPropertySetHandle props) : ImageBase(props) {
    _pixelData = _imageProps.propGetPointer(kOfxImagePropData);
}

Image::~Image() {
    // Reads the suite pointer directly instead of calling imageEffectSuite(), so the destructor
    // cannot throw when no suite is loaded; in that case the image is not released.
    if (auto* suite = Private::suites().imageEffect) suite->clipReleaseImage(_imageProps.propSetHandle());
}

} // namespace OFX
