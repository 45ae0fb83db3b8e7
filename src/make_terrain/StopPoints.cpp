// StopPoints.cpp - the tests' stop point, read once from the environment.
#include "StopPoints.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

std::function<void(const std::string&)> StopPointFromEnvironment() {
  const char* wanted = std::getenv(kStopAtVariable);
  if (wanted == nullptr) return {};
  return [point = std::string(wanted)](const std::string& at) {
    if (at != point) return;
    std::fprintf(stderr, "make_terrain: stopped at %s (%s)\n", at.c_str(), kStopAtVariable);
    std::fflush(stderr);
    ::raise(SIGSTOP);
  };
}
