// The program entry.
#include <cstdio>

int main() {
  std::fputs("holddraw: not yet playable\n", stderr);
  return 1;
}
