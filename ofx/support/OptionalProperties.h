#pragma once

namespace OFX::Private {

/// True for the properties a host of an older OpenFX version may not know at all (the 1.5
/// colour-management, spatial-awareness and GPU-render properties): a host that answers "unknown"
/// for one of them simply lacks that feature, and the plug-in goes on without it.
bool isOptionalProperty(const char* name);

} // namespace OFX::Private
