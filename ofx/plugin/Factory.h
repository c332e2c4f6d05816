#pragma once

#include "ofx/contexts/ContextSet.h"
#include "ofx/support/PluginFactory.h"

#include <memory>
#include <string>

namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7 {

/// The plug-in's identity and the object through which the entry points describe it, load it
/// and create its instances. Its panels (one per feature bit of word 1, without an owner) serve
/// only to declare their parameters. One global mutex guards construction, load, unload,
/// describe, describe-in-context and instance creation.
class Factory : public OFX::FactoryMainEntryHelper<Factory> {
public:
    Factory(const std::string& identifier, const std::string& label, const std::string& description,
            const std::string& version_label, FeatureWords words);
    ~Factory() override;

    void load() override;
    void unload() override;
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override;

    const std::string& label() const { return label_; }
    FeatureWords feature_words() const { return words_; }
    const ContextSet& contexts() const { return contexts_; }
    const std::shared_ptr<platform::User>& user() const { return user_; }

private:
    std::string identifier_;
    std::string label_;
    std::string description_;
    std::string version_label_;
    FeatureWords words_;
    std::shared_ptr<platform::User> user_;
    ContextSet contexts_;
};

/// Registers the plug-in with these feature words: appends a factory made once per process to
/// `ids`. A failure is logged on the debug log and leaves the list without a factory.
void register_plugin(OFX::PluginFactoryArray& ids, FeatureWords words);

} // namespace korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7
