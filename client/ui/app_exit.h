#pragma once
// How the client process ends when the user quits or an update takes over.
#include <functional>

namespace kovela {

// Ends the process at once: no destructors, no stop request to the engine (the
// engine sees its standard input close and ends by itself). Tests replace it.
std::function<void(int)>& appExitHandler();

}  // namespace kovela
