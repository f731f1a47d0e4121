// A stand-in for the companion program: the AI-access tests put it where an installed or development copy
// would lie and register it with a host. It only echoes its arguments, one a line, so that a test that runs
// it sees what the host would pass.

#include <cstdio>

int main(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) std::printf("%s\n", argv[index]);
  return 0;
}
