#pragma once
// The engine's service mode:
//   kovela_core --port <n> --port-file <file>
// binds 127.0.0.1 on port n (0 = a free port chosen by the system), writes the
// port number into <file> (whole or not at all), and serves until stopped.
//
// Lifetime: started with --port-file, the engine also ends by itself when its
// standard input reaches end of file. The client keeps the engine's stdin open
// and never writes to it, so when the client dies the pipe closes and the
// engine follows instead of lingering. Whoever starts the engine this way must
// therefore hand it a pipe (not /dev/null) as standard input.

namespace kovela {

// Returns the process exit code: 0 after a normal stop, 2 for bad arguments
// (usage is printed), 1 when the service cannot start.
int runServer(int argc, char** argv);

}  // namespace kovela
