// StatusLine.cpp - the status line's text, and the change announced.
#include "app/StatusLine.h"

#include <QAccessible>
#include <QLabel>

#include "app/Window.h"

namespace Form1 {

void ShowStatus(const QString& text, const QString& detail) {
  QLabel* line = Form().StatusLine;
  line->setToolTip(detail);
  line->setAccessibleDescription(detail);
  const QString before = line->text();
  if (before == text) return;
  line->setText(text);
  line->setVisible(!text.isEmpty());  // an empty line is not there at all
  // The line has a name of its own ("Status"), so Qt announces nothing when
  // its text changes: a screen reader hears the new text from this event.
  QAccessibleTextUpdateEvent changed(line, 0, before, text);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace Form1
