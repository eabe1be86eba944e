#pragma once
#include "runtime/runtime.h"
#include <functional>
#include <string>

namespace zrt {
// Surroundings of the shipped runtime: TESK31 loaded by name from dir (the
// runtime's own directory), the diagnosis library trmd001dll from the
// directory programDir gives when it is opened (the settings library's
// program directory; empty: it cannot be loaded), server actions through
// endpoints.
RuntimeEnv makeLibraryEnv(const std::string& dir, std::function<std::string()> programDir);
} // namespace zrt
