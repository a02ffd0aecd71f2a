// The records tool's entry: hands the command line to records_main
// (cli.cpp) and ends with its exit code through the platform layer.
#include <cstdio>

#include "platform/platform.h"
#include "recordtool/recordtool.h"

int main(int argc, char** argv) {
  int code = records_main(argc, argv, stdout, stderr);
  std::fflush(stdout);
  platform_exit(code);
}
