// The module's one plug-in: the effect with this build's panels.
#include "ofx/plugin/Factory.h"
#include "ofx/plugin/PluginIdentity.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    korvell::ofx::KorvellVarmontBreathOpenCL_x86_64::v7::register_plugin(ids, korvell::ofx::identity::build_features);
}
