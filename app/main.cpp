// The program entry: reads the command line (help, version and bad options
// end here, before any file is touched), installs the signal handlers and
// hands over to the start-up sequence, which never returns.
#include "app/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  int exit_code = 0;
  if (parse_command_line(argc, argv, &exit_code) != 0) platform_exit(exit_code);
  signals_install();
  door_main();
}
