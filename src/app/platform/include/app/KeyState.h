// KeyState.h - per-key state by virtual-key code, fed from Qt's key events.
//
// A key is reported active when it is down now or was pressed since the
// previous query of that key, so a key tapped between two frame ticks still
// acts once. The state is fed by an application-wide event filter that sees
// every key press and release whichever widget has the focus, and lets the
// events through. Keys count as released when the application loses
// activation, so none stays stuck down; a press not yet queried still reports.
#pragma once

#include <Qt>

#include <cstdint>

namespace Form1 {

constexpr std::int16_t KeyDownNow = static_cast<std::int16_t>(0x8000);
constexpr std::int16_t KeyPressedSinceQuery = 0x0001;

// The virtual-key code of a key event, or 0 for a key that is not tracked.
// Right Shift is told from left Shift by the X keysym (nativeVirtualKey), else
// by the X keycode; the keypad by Qt::KeypadModifier, whether NumLock sends
// digits or arrows.
int VirtualKeyFor(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey, quint32 nativeScanCode);

void KeyPressed(int vk);
void KeyReleased(int vk);
void ReleaseAllKeys();  // held keys go up; presses not yet queried stay
void ForgetAllKeys();   // back to the state at start (tests)

// KeyDownNow | KeyPressedSinceQuery bits; clears the pressed-since bit of vk.
std::int16_t AsyncKeyState(int vk);

// Installs the filter on the QApplication once; later calls do nothing.
void InstallKeyFilter();

}  // namespace Form1
