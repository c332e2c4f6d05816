#pragma once

#include <mutex>

namespace korvell::platform::impl {

/// Exclusive use of Exiv2's XMP toolkit. The toolkit is process-wide and not safe to use from two
/// threads at once, nor to shut down under a running parse, so it is initialised once (with
/// Exiv2's log routed to the debug log), never shut down, and every parse holds this lock.
std::unique_lock<std::mutex> lock_xmp_toolkit();

} // namespace korvell::platform::impl
