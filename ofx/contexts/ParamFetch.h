#pragma once

#include "ofx/support/ImageEffect.h"

#include <string>

namespace korvell::ofx {

/// The parameter `name` of the owner effect, fetched as its kind by `fetch` (for example
/// &OFX::ParamSet::fetchDoubleParam); null without an owner or when the owner's parameter set
/// lacks the name. A name known as another kind raises OFX::Exception::TypeRequest, a fault of
/// the plug-in rather than of the host.
template <typename Param>
Param* fetch_if_present(OFX::ImageEffect* owner, const std::string& name,
                        Param* (OFX::ParamSet::*fetch)(const std::string&)) {
    if (!owner || !owner->paramExists(name)) return nullptr;
    return (owner->*fetch)(name);
}

} // namespace korvell::ofx
