// ViewWidget.h - the view Pic1: the widget that takes the focus and the mouse,
// with the GL surface laid over it once start-up has made the context.
#pragma once

#include <QWidget>

#include <memory>

#include "app/GLView.h"

class QMouseEvent;

namespace Form1 {

// It forwards its events to the Pic1 handlers.
class ViewWidget : public QWidget {
 public:
  explicit ViewWidget(QWidget* parent);
  ~ViewWidget() override;

  GLView& gl() { return *gl_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<GLView> gl_;
};

// Hands a mouse move over the view (or its GL surface) to Pic1_MouseMove.
void ForwardMouseMove(const QMouseEvent& event);

}  // namespace Form1
