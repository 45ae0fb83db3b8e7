// ViewWidget.cpp - the view's focus, mouse, resize and drop events, handed to the window.
#include "app/ViewWidget.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cstdint>

#include "app/Controls.h"

namespace Form1 {
namespace {

// The held buttons add up: left and middle together give 1 + 4 = 5, and a button other than these
// three adds nothing.
std::int16_t ButtonBits(Qt::MouseButtons buttons) {
  std::int16_t bits = 0;
  if (buttons & Qt::LeftButton) bits |= 1;
  if (buttons & Qt::RightButton) bits |= 2;
  if (buttons & Qt::MiddleButton) bits |= 4;
  return bits;
}

// Adds up the same way, so Shift with Alt gives 5; the Meta key leaves no bit.
std::int16_t ShiftBits(Qt::KeyboardModifiers modifiers) {
  std::int16_t bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= 1;
  if (modifiers & Qt::ControlModifier) bits |= 2;
  if (modifiers & Qt::AltModifier) bits |= 4;
  return bits;
}

}  // namespace

void ViewWidget::HandMouseMove(const QMouseEvent& event) {
  if (!events_.mouseMove) return;
  const QPointF at = event.position();
  // buttons() is what is held during the move; button() would be NoButton for every move event.
  events_.mouseMove(ButtonBits(event.buttons()), ShiftBits(event.modifiers()), static_cast<float>(at.x()),
                    static_cast<float>(at.y()));
}

// The event goes on unchanged, so accepting it is left to the handler; with none set it stays as
// it came.
void ViewWidget::HandDragOver(QDropEvent* event) {
  if (events_.dragOver) events_.dragOver(event);
}

void ViewWidget::HandDrop(QDropEvent* event) {
  if (events_.dropped) events_.dropped(event);
}

// gl_ exists from construction on, so resizeEvent can use it unchecked.
ViewWidget::ViewWidget(QWidget* parent) : QWidget(parent), gl_(std::make_unique<GLView>(this)) {
  setObjectName(QStringLiteral("Pic1"));
  FillBackground(this, LightBlue);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // mouse look works with no button held
}

// gl_ is destroyed before the QWidget base deletes its child widgets, the surface's container
// among them.
ViewWidget::~ViewWidget() = default;

void ViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (events_.gotFocus) events_.gotFocus();
}

void ViewWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (events_.lostFocus) events_.lostFocus();
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) { HandMouseMove(*event); }

void ViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Fitted before the window is told, so its resized handler runs after the surface has followed
  // the view.
  gl_->FitToView();
  if (events_.resized) events_.resized();
}

}  // namespace Form1
