// WindowPanel.cpp - the window as the lower units see it: its controls read
// and written, and the platform services handed on.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

#include "app/Controls.h"
#include "app/KeyState.h"
#include "app/NumberText.h"
#include "app/ReadOut.h"
#include "app/ViewPicture.h"
#include "app/Window.h"

namespace Form1 {

std::int16_t Window::ScrollValue(int bar) const { return static_cast<std::int16_t>(scrollBars_.at(bar)->value()); }

std::int16_t Window::CheckValue(int box) const { return checkBoxes_.at(box)->isChecked() ? 1 : 0; }

float Window::Pic1ScaleWidth() const { return static_cast<float>(Pic1->width()); }

float Window::Pic1ScaleHeight() const { return static_cast<float>(Pic1->height()); }

float Window::Pic1PixelWidth() const { return static_cast<float>(Pic1->width() * Pic1->devicePixelRatioF()); }

float Window::Pic1PixelHeight() const { return static_cast<float>(Pic1->height() * Pic1->devicePixelRatioF()); }

void Window::SetText16(float value) { SetReadOut(Text16, NumberText(value)); }

void Window::SetShape2Width(float twips) {
  const int before = Shape2->width();
  const int after = Pixels(twips);
  if (after == before) return;
  Shape2->resize(after, Shape2->height());
  // Its contents are static: the resize repaints only the grown part. The
  // outline's right edge moves, so the column where the narrower bar ended
  // changes too (edge to fill when it grows, fill to edge when it shrinks).
  Shape2->update(std::min(before, after) - 1, 0, 1, Shape2->height());
}

void Window::Yield() { Platform::Yield(); }

std::int16_t Window::GetAsyncKeyState(int vk) { return AsyncKeyState(vk); }

void Window::MessageBox(const std::string& text, const std::string& title) { Platform::MessageBox(text, title); }

bool Window::FileExists(const std::string& path) const { return Platform::FileExists(path); }

std::string Window::ProgramFolder() const { return Platform::ProgramFolder(); }

void Window::ReportError(const std::string& file, const std::string& problem, bool showBox) {
  Platform::ReportError(file, problem, showBox);
}

void Window::End(int status) { Platform::End(status); }

Handle Window::Pic1hDC() { return Pic1->gl().DeviceContext(); }

int Window::ChoosePixelFormat(Handle dc, const PixelFormatRequest& request) {
  return Pic1->gl().ChoosePixelFormat(dc, request);
}

bool Window::SetPixelFormat(Handle dc, int format, const PixelFormatRequest& request) {
  return Pic1->gl().SetPixelFormat(dc, format, request);
}

Handle Window::CreateContext(Handle dc) { return Pic1->gl().CreateContext(dc); }

bool Window::MakeCurrent(Handle dc, Handle rc) { return Pic1->gl().MakeCurrent(dc, rc); }

void Window::DeleteContext(Handle rc) { Pic1->gl().DeleteContext(rc); }

// Every frame shown passes here, on the thread that draws it.
void Window::SwapBuffers(Handle dc) {
  TakeWantedPicture();
  Pic1->gl().SwapBuffers(dc);
}

void Window::SetTexpicPicture(int width, int height, const std::uint8_t* rows, int stride) {
  // The rows come bottom first; the box keeps the picture upright and sizes itself to it.
  texpicImage_ = QImage(rows, width, height, stride, QImage::Format_BGR888).mirrored();
  Texpic->resize(width, height);
}

}  // namespace Form1
