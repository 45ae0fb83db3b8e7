// ControlRoles.h - what the window's keys, scroll bars and check boxes stand
// for, by the numbers the handlers know them by.
#pragma once

namespace Form1 {

// Virtual-key codes of the keys the tick polls.
enum VirtualKey : int {
  VK_PRIOR = 0x21,  // Page Up
  VK_NEXT = 0x22,   // Page Down
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_NUMPAD2 = 0x62,
  VK_NUMPAD4 = 0x64,
  VK_NUMPAD6 = 0x66,
  VK_NUMPAD8 = 0x68,
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
};

// What each scroll bar and check box that the frame reads stands for. The
// numbers are the controls' own: ScrollValue(FogEndBar) reads HScroll6.
enum ScrollBar : int {
  LightXBar = 1,     // HScroll1: light position x, offset by 15000
  LightYBar = 2,     // HScroll2: light position y, offset by -200
  LightZBar = 3,     // HScroll3: light position z, offset by 15000
  DayClockBar = 4,   // HScroll4: the time of day at start-up, 0..1000 of a day
  FogStartBar = 5,   // HScroll5: fog start, in sixtieths of a unit
  FogEndBar = 6,     // HScroll6: fog end, likewise
  DiffuseBar = 7,    // HScroll7: light 0's diffuse grey, in thousandths
  AmbientBar = 8,    // HScroll8: its ambient grey
  SpecularBar = 9,   // HScroll9: its specular grey
  EmissionBar = 10,  // HScroll10: the material's emission
};
enum CheckBox : int {
  TextureCheck = 1,       // Check1 "Texture": the terrain layer on or off
  MultiTextureCheck = 8,  // Check8 "MultiTexture": the second terrain layer
  FixHeightCheck = 12,    // Check12 "Fix height": the viewer follows the ground
};

}  // namespace Form1
