// The odds analyzer's entry: hands the command line to odds_main (cli.cpp)
// and ends with its exit code through the platform layer.
#include <cstdio>

#include "odds/odds.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  int code = odds_main(argc, argv, stdout, stderr);
  std::fflush(stdout);
  platform_exit(code);
}
