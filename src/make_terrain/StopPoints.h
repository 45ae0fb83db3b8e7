// StopPoints.h - where the tests stop a real make_terrain while it writes the
// folder, to kill it there: a hidden way in, for them alone.
#pragma once

#include <functional>
#include <string>

// Names one point of the writing (see WriteHooks::stopAt). At that point the
// process says so on standard error and stops itself (SIGSTOP); unset, as
// it is outside those tests, nothing stops. The tests kill the process where
// it stands, which no hook inside the library can do for them.
inline constexpr const char* kStopAtVariable = "MAKE_TERRAIN_TEST_STOP_AT";

// The hook that stops there; empty when the variable is unset.
std::function<void(const std::string&)> StopPointFromEnvironment();
