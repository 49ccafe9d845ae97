// A program that the signal tests start and end by signals (EndSignals_test.cpp): it takes the
// signals as the app does, says "ready", says each first signal it hears ("heard SIGTERM"), and
// at the end of its input the signal it received ("received 15", 0 for none).
#include <unistd.h>

#include <cstdio>

#include "platform/device/EndSignals.h"

int main() {
  platform::EndSignals signals;
  signals.onFirst([](int signal) {
    std::printf("heard %s\n", platform::EndSignals::name(signal).c_str());
    std::fflush(stdout);
  });
  std::printf("ready\n");
  std::fflush(stdout);
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  std::printf("received %d\n", signals.received());
  return 0;
}
