#pragma once

#include "tools/ofx-host/HostProfile.h"
#include "tools/ofx-host/PropertySet.h"

#include <string>

namespace korvell::ofx::host {

// Property definitions, one helper per type: name, dimension (0: a list), start values.
PropertyDef int_prop(std::string name, int dimension, std::vector<int> values, bool read_only = false);
PropertyDef double_prop(std::string name, int dimension, std::vector<double> values, bool read_only = false);
PropertyDef string_prop(std::string name, int dimension, std::vector<std::string> values, bool read_only = false);
PropertyDef pointer_prop(std::string name, int dimension, bool read_only = false);

/// What every object of each kind carries, as a strict host defines it.
/// The host's own description; the profile decides the OpenFX version it reports.
PropertySchema host_schema(HostProfile profile = HostProfile::openfx_1_5);
PropertySchema effect_descriptor_schema();
PropertySchema effect_instance_schema(const std::string& context);
PropertySchema clip_descriptor_schema(const std::string& name);
PropertySchema clip_instance_schema(const std::string& name);
PropertySchema param_set_schema();
/// The descriptor properties of a parameter of that host type name ("OfxParamTypeDouble").
PropertySchema param_descriptor_schema(const std::string& type, const std::string& name);
PropertySchema image_schema();

} // namespace korvell::ofx::host
