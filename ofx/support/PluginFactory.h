#pragma once

#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/TextMaps.h"

#include <string>
#include <vector>

namespace OFX {

class ImageEffect;
class ImageEffectDescriptor;

/// What the entry points need of a plug-in: its identity, its description and its instances.
class PluginFactory {
public:
    virtual ~PluginFactory() = default;
    virtual void load() {}
    virtual void unload() {}
    virtual void describe(ImageEffectDescriptor& desc) = 0;
    virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;
    virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;
    virtual const std::string& getID() const = 0;
    virtual const std::string& getUID() const = 0;
    virtual unsigned int getMajorVersion() const = 0;
    virtual unsigned int getMinorVersion() const = 0;
    virtual OfxPluginEntryPoint* getMainEntry() const = 0;
};

/// Keeps a factory's identity. The unique identifier (identifier, major and minor version) is one
/// string per factory class, so that the class's static main entry can hand it to the dispatcher.
template <class Factory>
class PluginFactoryHelper : public PluginFactory {
public:
    PluginFactoryHelper(std::string id, unsigned int major, unsigned int minor)
        : _id(std::move(id)), _maj(major), _min(minor) {
        uid() = _id + std::to_string(major) + std::to_string(minor);
    }
    const std::string& getID() const override { return _id; }
    const std::string& getUID() const override { return uid(); }
    unsigned int getMajorVersion() const override { return _maj; }
    unsigned int getMinorVersion() const override { return _min; }

protected:
    static std::string& uid() {
        static std::string value;
        return value;
    }

private:
    std::string _id;
    unsigned int _maj;
    unsigned int _min;
};

namespace Private {
OfxStatus dispatchAction(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs, const std::string& uid);
} // namespace Private

/// Gives a factory class its main entry, which forwards every action to the dispatcher.
template <class Factory>
class FactoryMainEntryHelper : public PluginFactoryHelper<Factory> {
public:
    using PluginFactoryHelper<Factory>::PluginFactoryHelper;
    OfxPluginEntryPoint* getMainEntry() const override { return &mainEntry; }

private:
    static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
        return Private::dispatchAction(action, handle, inArgs, outArgs, PluginFactoryHelper<Factory>::uid());
    }
};

using PluginFactoryArray = std::vector<PluginFactory*>;

namespace Plugin {
/// Defined once by each plug-in module: appends the module's factories to `ids`.
void getPluginIDs(PluginFactoryArray& ids);
} // namespace Plugin

} // namespace OFX
