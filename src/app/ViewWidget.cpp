// ViewWidget.cpp - the view's focus, mouse and resize events, handed to the Pic1 handlers.
#include "app/ViewWidget.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cstdint>

#include "app/Controls.h"
#include "app/Form1.h"

namespace Form1 {
namespace {

// The bits add up when several buttons are held: left and right together give 1 + 2 = 3.
std::int16_t ButtonBits(Qt::MouseButtons buttons) {
  std::int16_t bits = 0;
  if (buttons & Qt::LeftButton) bits |= 1;
  if (buttons & Qt::RightButton) bits |= 2;
  if (buttons & Qt::MiddleButton) bits |= 4;
  return bits;
}

// Combines in the same way: Shift with Alt gives 1 + 4 = 5, and no modifier gives 0.
std::int16_t ShiftBits(Qt::KeyboardModifiers modifiers) {
  std::int16_t bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= 1;
  if (modifiers & Qt::ControlModifier) bits |= 2;
  if (modifiers & Qt::AltModifier) bits |= 4;
  return bits;
}

}  // namespace

// The position is relative to the widget that received the event and may have a fraction, which
// the float arguments keep.
void ForwardMouseMove(const QMouseEvent& event) {
  const QPointF at = event.position();
  Pic1_MouseMove(ButtonBits(event.buttons()), ShiftBits(event.modifiers()), static_cast<float>(at.x()),
                 static_cast<float>(at.y()));
}

// The GL view is created in the initializer list, so it exists before any event handler can use
// it.
ViewWidget::ViewWidget(QWidget* parent) : QWidget(parent), gl_(std::make_unique<GLView>(this)) {
  setObjectName(QStringLiteral("Pic1"));
  FillBackground(this, LightBlue);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // mouse look works with no button held
}

ViewWidget::~ViewWidget() = default;

void ViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  Pic1_GotFocus();
}

void ViewWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  Pic1_LostFocus();
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) { ForwardMouseMove(*event); }

// The GL view is fitted first, so that pic1_Resize runs with it already matched to the new size.
void ViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  gl_->FitToView();
  pic1_Resize();
}

}  // namespace Form1
