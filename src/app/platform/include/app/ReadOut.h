// ReadOut.h - how the program writes its read-outs (text boxes and labels).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>

namespace Form1 {

// A read-out box shows its text from the first character, as a form's text
// box does: a narrow box cuts off the end of "-180.5055", never its sign.
// Written only when the text changes, so assistive technology hears a
// change only when there is one, not every frame.
inline void SetReadOut(QLineEdit* box, const QString& text) {
  if (box->text() == text) return;
  box->setText(text);
  box->setCursorPosition(0);  // setText leaves it at the end, scrolled there
}

inline void SetReadOut(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

}  // namespace Form1
