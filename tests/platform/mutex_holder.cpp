// Helper process for the named-mutex tests: takes the mutex named by its argument, says "held" on
// stdout, and keeps it until its stdin closes (or it is killed).

#include "platform/named_mutex.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
  if (argc < 2)
    return 2;
  pictavo::MutexHandle handle = pictavo::SetMutex(QString::fromLocal8Bit(argv[1]));
  std::printf(handle.isValid() ? "held\n" : "refused\n");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return handle.isValid() ? 0 : 1;
}
