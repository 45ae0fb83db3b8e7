// ViewState.h - what the window flies and draws: the flight, the scene in
// view, and what the view's context can do.
#pragma once

#include <memory>
#include <string>

#include "engine/Motor.h"
#include "engine/Scene.h"
#include "gl/OGL1.h"

namespace Form1 {

struct ViewState {
  Motor::Flight flight;
  // The scene flown over; null until start-up has loaded one. A reload
  // builds the next one beside it and swaps them between two frames.
  std::unique_ptr<Motor::Scene> scene;
  OGL1::ViewCaps caps;  // asked when the context was made
  OGL1::Viewport viewport;
  OGL1::CullOptions cull;
  bool contextMade = false;
};

}  // namespace Form1
