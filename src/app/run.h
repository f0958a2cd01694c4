// Start-up: the shell's services, the context, the event loop.
#pragma once

namespace tarvik::app {

// Does not return while the program runs; ends the process with a message when start-up fails.
[[noreturn]] void run(int argc, char** argv);

}  // namespace tarvik::app
