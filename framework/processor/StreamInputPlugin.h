#pragma once

#include "framework/processor/StreamInput.h"

namespace korvell::processor::video {

/// The plug-in's catalogue of input colour spaces, filled from the process-wide input settings
/// (framework/processor/Settings.h) current when it is built. With this build's settings it
/// offers Rec.709 (the default), Rec.2020 and Apple Gamma 2.0.
class StreamInputPlugin : public StreamInput {
public:
    StreamInputPlugin();
};

} // namespace korvell::processor::video
