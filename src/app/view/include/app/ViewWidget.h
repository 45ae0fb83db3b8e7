// ViewWidget.h - the view Pic1: the widget that takes the focus and the mouse,
// with the GL surface laid over it once start-up has made the context.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/GLView.h"

class QDropEvent;
class QMouseEvent;

namespace Form1 {

// What happens on the view, handed to the window: its focus, its size, the
// mouse over it (buttons and Shift/Ctrl/Alt as bits, the place in its own
// pixels), and a drag over it or a drop on it. One not set is dropped.
struct ViewEvents {
  std::function<void()> gotFocus, lostFocus, resized;
  std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> mouseMove;
  std::function<void(QDropEvent*event)> dragOver, dropped;
};

// It hands its events, and its GL surface's, to the ViewEvents it is given.
class ViewWidget : public QWidget {
 public:
  explicit ViewWidget(QWidget* parent);
  ~ViewWidget() override;

  GLView& gl() { return *gl_; }
  void SetEvents(ViewEvents events) { events_ = std::move(events); }
  // A mouse move over the view or its GL surface.
  void HandMouseMove(const QMouseEvent& event);
  // A drag over the view's GL surface, or a drop on it.
  void HandDragOver(QDropEvent* event);
  void HandDrop(QDropEvent* event);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<GLView> gl_;
  ViewEvents events_;
};

}  // namespace Form1
