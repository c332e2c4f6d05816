// The plug-in with every panel (feature word 1 0xC03FFFFF), for the panels' tests; never bundled.
#include "ofx/plugin/Factory.h"
#include "ofx/plugin/PluginIdentity.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7::register_plugin(
        ids, {static_cast<std::int32_t>(0xC03FFFFF), korvell::ofx::identity::build_features.word2});
}
