#include "frame/program_entry.h"

int main(int argc, char** argv) { return zz::RunProgram(argc, argv); }
