// WindowPanel.cpp - the window's controls read and written by value, and the
// frame shown.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

#include "app/Announce.h"
#include "app/Controls.h"
#include "app/KeyState.h"
#include "app/MapView.h"
#include "app/NumberText.h"
#include "app/ReadOut.h"
#include "app/StatusLine.h"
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

// Every frame shown passes here, on the thread that draws it.
void Window::PresentFrame(bool exposed) {
  TakeWantedPicture(this, [](const QString& outcome) {
    ShowStatus(outcome);
    Announce(outcome);
  });
  Pic1->gl().Swap(exposed);
}

void Window::ShowSceneOnMap() {
  const std::optional<Motor::ScenePlacement>& placement = state.scene->placement;
  Map->ShowScene(texpicImage_, placement && placement->record ? placement->record->area : Format::SampleArea{});
}

void Window::ReleaseContext() { Pic1->gl().Release(); }

void Window::SetTexpicPicture(const Image::Picture& picture) {
  // The rows come bottom first; the box keeps the picture upright and sizes itself to it.
  texpicImage_ = QImage(picture.rows.data(), picture.width, picture.height,
                        static_cast<qsizetype>(Image::RowStride(picture.width)), QImage::Format_BGR888)
                     .mirrored();
  Texpic->resize(picture.width, picture.height);
}

}  // namespace Form1
