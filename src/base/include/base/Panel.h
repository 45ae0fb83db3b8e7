// Panel.h - what the engine, terrain and GL units see of the main window.
//
// The window's controls and the platform services that the lower units use,
// as one small plain-C++ interface: the control values they read (fresh at
// every call, so a moved scroll bar acts at the next frame), the few controls
// they write, and the services they call. The Qt window implements it; tests
// install a fake of their own. It sits below every unit that uses it: no Qt,
// no GL, nothing of the units above.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace Form1 {

// Virtual-key codes of the keys the engine polls.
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

// The pixel format the GL view asks for: the fields that matter of the
// platform's 40-byte descriptor; everything not named here is zero.
struct PixelFormatRequest {
  std::uint16_t size = 40;
  std::uint16_t version = 1;
  std::uint32_t flags = 0;     // PFD_* bits below
  std::uint8_t pixelType = 0;  // RGBA
  std::uint8_t colorBits = 0;
  std::uint8_t depthBits = 0;
  std::uint8_t layerType = 0;  // main plane
};
constexpr std::uint32_t PFD_DOUBLEBUFFER = 1;
constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 4;
constexpr std::uint32_t PFD_SUPPORT_OPENGL = 32;

// What each scroll bar and check box that the units read stands for. The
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

// Opaque handles of the view's drawable and of a GL context; 0 is none.
using Handle = std::uintptr_t;

class Panel {
 public:
  virtual ~Panel() = default;

  // Controls read.
  virtual std::int16_t ScrollValue(int bar) const = 0;  // HScroll<bar>, bar 1..10
  virtual std::int16_t CheckValue(int box) const = 0;   // Check<box>: 0 or 1
  // The view's inner size in pixels: the logical ones of its mouse events.
  virtual float Pic1ScaleWidth() const = 0;
  virtual float Pic1ScaleHeight() const = 0;
  // The same in the device pixels GL draws into, more of them on a scaled
  // (high-DPI) screen: what the viewport and the projection take.
  virtual float Pic1PixelWidth() const { return Pic1ScaleWidth(); }
  virtual float Pic1PixelHeight() const { return Pic1ScaleHeight(); }

  // Controls written.
  virtual void SetText16(float value) = 0;       // shown as number text
  virtual void SetShape2Width(float twips) = 0;  // the loading bar

  // Platform services.
  virtual void Yield() = 0;  // handles the pending window events, then returns
  // Nonzero when the key is down now or was pressed since the previous query of it.
  virtual std::int16_t GetAsyncKeyState(int vk) = 0;
  virtual void MessageBox(const std::string& text, const std::string& title) = 0;  // OK only, no icon
  // Whether anything of that name exists (links followed), relative to the
  // working directory; the readers then say what is wrong with it.
  virtual bool FileExists(const std::string& path) const = 0;
  virtual std::string ProgramFolder() const = 0;  // no trailing separator
  // One line on standard error naming the file and the problem; with a box
  // too when `showBox` (the user sees it before the program ends).
  virtual void ReportError(const std::string& file, const std::string& problem, bool showBox) = 0;
  // Ends the program at once: no further handler runs.
  [[noreturn]] virtual void End(int status) = 0;

  // The view's GL surface and context. Until the window provides them, no
  // pixel format is ever found.
  virtual Handle Pic1hDC() { return 0; }
  virtual int ChoosePixelFormat(Handle /*dc*/, const PixelFormatRequest& /*request*/) { return 0; }
  virtual bool SetPixelFormat(Handle /*dc*/, int /*format*/, const PixelFormatRequest& /*request*/) { return false; }
  virtual Handle CreateContext(Handle /*dc*/) { return 0; }
  virtual bool MakeCurrent(Handle /*dc*/, Handle /*rc*/) { return false; }  // (0, 0): none current
  virtual void DeleteContext(Handle /*rc*/) {}
  virtual void SwapBuffers(Handle /*dc*/) {}

  // The hidden picture box Texpic keeps the last decoded picture (rows bottom
  // first, blue-green-red, each row `stride` bytes).
  virtual void SetTexpicPicture(int /*width*/, int /*height*/, const std::uint8_t* /*rows*/, int /*stride*/) {}
};

// The one panel of the run: the window installs itself, tests their fake.
inline Panel* ThePanel = nullptr;

// A thread that draws frames away from the window's thread installs a panel
// of its own there (a copy of the values a frame reads): it never reaches
// the window's controls.
inline thread_local Panel* ThreadPanel = nullptr;

inline Panel& panel() { return ThreadPanel != nullptr ? *ThreadPanel : *ThePanel; }

// Ends the program at once through the panel.
[[noreturn]] inline void EndProgram(int status) {
  ThePanel->End(status);
  std::abort();  // End does not return; this only tells the compiler so
}

// The error report of a failed start-up: names the file and the problem, then ends.
[[noreturn]] inline void FailStartup(const std::string& file, const std::string& problem) {
  ThePanel->ReportError(file, problem, true);
  EndProgram(1);
}

}  // namespace Form1
