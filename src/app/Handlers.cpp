// Handlers.cpp - the frame tick, the frame-rate read-out and the window's
// other event handlers, as free procedures over the one window.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <cstdint>

#include "app/Form1.h"
#include "app/NumberText.h"
#include "app/Platform.h"
#include "app/Window.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "math3d/Math3D.h"

namespace Form1 {

namespace {

// The steering keys in the order they are polled, with their commands.
struct SteeringKey {
  int vk;
  std::int16_t command;
};

constexpr SteeringKey KeyTable[] = {
    {VK_UP, Motor::MoveForward},  {VK_DOWN, Motor::MoveBackward}, {VK_LEFT, Motor::MoveLeft},
    {VK_RIGHT, Motor::MoveRight}, {VK_PRIOR, Motor::MoveUp},      {VK_NEXT, Motor::MoveDown},
    {VK_NUMPAD8, Motor::MoveNorth}, {VK_NUMPAD2, Motor::MoveSouth},
    {VK_NUMPAD4, Motor::MoveWest},  {VK_NUMPAD6, Motor::MoveEast},
};

constexpr float DayClockStep = 0.015625f;  // simulated seconds per tick, not measured time
constexpr float FixedEyeHeight = 98.0f;    // above the ground found at the map position

void PollSteeringKeys() {
  for (const SteeringKey& key : KeyTable) {
    if (ThePanel->GetAsyncKeyState(key.vk) != 0) Motor::MoveObject(0, key.command);
  }
}

void ShowAttitudeAndPosition(Window& w) {
  const Motor::ObjState& viewer = Motor::Obj[0];
  w.Text1->setText(NumberText(viewer.angleX));
  w.Text2->setText(NumberText(viewer.angleY));
  w.Text3->setText(NumberText(viewer.y));
  w.Text4->setText(NumberText(viewer.z));
  w.Text5->setText(NumberText(viewer.x));
  w.Text6->setText(NumberText(viewer.y));
}

// The map position as shown is what the ground query sees: read back from
// the read-outs, at their precision.
float GroundAtShownMapPosition(Window& w) {
  const Motor::ObjState& viewer = Motor::Obj[0];
  const float mapX = 600.0f - viewer.x / 90.0f;
  const float mapZ = 600.0f - viewer.z / 90.0f;
  w.Text8->setText(NumberText(mapX));
  w.Text9->setText(NumberText(mapZ));
  return Math3D::GroundHeight(NumberValue(w.Text8->text()), NumberValue(w.Text9->text()));
}

void AdvanceClock(Window& w) {
  Motor::DayClock += DayClockStep;
  // Hours, cut down to hundredths (36 s); no wrap at 24 h.
  const float hours = static_cast<float>(std::floor(Motor::DayClock / 36.0) / 100.0);
  w.Text15->setText(NumberText(hours));
}

}  // namespace

std::int16_t Started = 0;

void Timer1_Timer() {
  Window& w = Form();
  if (Started == 0) {
    Motor::InitEngine();
    Started = 1;
  }
  if (Motor::KeysActive != 0) PollSteeringKeys();
  ShowAttitudeAndPosition(w);
  const float ground = GroundAtShownMapPosition(w);
  if (w.Check12->isChecked()) Motor::Obj[0].y = ground - FixedEyeHeight;
  OGL1::RenderFrame();
  AdvanceClock(w);
  w.Label1->setText(NumberText(NumberValue(w.Label1->text()) + 1.0f));
}

void Timer2_Timer() {
  Window& w = Form();
  w.Label2->setText(w.Label1->text());
  w.Label1->setText(QStringLiteral("0"));
}

void Pic1_GotFocus() { Motor::KeysActive = 1; }

// The keys keep steering wherever the focus goes.
void Pic1_LostFocus() {}

void Pic1_MouseMove(std::int16_t, std::int16_t, float, float) {}  // mouse look comes with the view input

void pic1_Resize() {}  // the viewport follows once the GL view exists

void Command1_Click() {}  // "+": the zoom comes with the view input

void Command2_Click() {}  // "-": the zoom comes with the view input

void Command3_Click() {}  // "move0": comes with the view input

void HScroll4_Scroll() {}  // the slider is disabled; its clock setting comes with the view input

// Closing the window ends the run at once; the unload always proceeds.
void Form_Unload(std::int16_t&) { Platform::End(0); }

}  // namespace Form1
