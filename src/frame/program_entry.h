// The program entry: one run from the command line to the exit code.
#pragma once

namespace zz {

// Runs the program and returns its exit code; every exit path unwinds to here.
int RunProgram(int argc, char** argv);

}  // namespace zz
