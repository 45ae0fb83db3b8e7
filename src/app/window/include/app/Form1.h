// Form1.h - the main window: its state, its event handlers and the frame tick.
//
// The handlers are free procedures over the one window (Form()); the Qt
// classes only forward their events here.
#pragma once

#include <cstdint>
#include <functional>

class QString;

namespace Form1 {

class Window;
Window& Form();  // the one main window of the run

// 0 until start-up has returned on the first tick; never cleared.
extern std::int16_t Started;

// Frame tick (Timer1, every 10 ms) and frame-rate read-out (Timer2, every second).
void Timer1_Timer();
void Timer2_Timer();
// Returns once the frame the last tick handed over has been shown (at once
// when the frames are drawn on the window's thread).
void WaitForFrame();
// Whether the frames are drawn on the render thread now (after start-up,
// where the platform allows and QUARVEL_RENDER_THREAD is not 0).
bool FramesOnRenderThread();
// Runs `work` with the view's GL context current, wherever the frames are
// drawn, and returns when it is done (for tests that read the view back).
void WithViewContext(const std::function<void()>& work);

// View input and window commands.
void Pic1_GotFocus();
void Pic1_LostFocus();
void Pic1_MouseMove(std::int16_t button, std::int16_t shift, float x, float y);
void pic1_Resize();
void Command1_Click();  // "+"
void Command2_Click();  // "-"
void Command3_Click();  // "move0"
// "+" doubles the speed of a flight over imported data, "-" halves it;
// elsewhere they do nothing.
void SpeedKey(bool faster);
// Home puts the eye back at the start view of the landscape flown over; a
// focused scroll bar keeps the key, which takes it to its lowest value.
void HomeKey();
// W: where the eye is, said in words to a screen reader (the status line
// and the read-outs change too often to be spoken as they change).
void SayWhereabouts();
void HScroll4_Scroll();
// A click or a drag on the map: the eye moves to world x and z at its present height.
void Map_MoveTo(float x, float z);
// Where the eye is, in words: the map position, the heading, and for imported
// data the place on the earth.
QString Map_PlaceText();
void Form_Unload(std::int16_t& cancel);

}  // namespace Form1
