// Controls.cpp - the panel's kinds of control, each made in its initial state.
#include "app/Controls.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace Form1 {

// Halves go to the even neighbour under the default rounding mode: a quotient of 2.5 gives 2 and
// 3.5 gives 4.
int Pixels(double twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixel)); }

// The four numbers are rounded separately, so a right edge can differ from its own rounding: a
// left and width of 1.4 pixels each end at 2, not 3.
QRect Twips(int left, int top, int width, int height) {
  return {Pixels(left), Pixels(top), Pixels(width), Pixels(height)};
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  // All colour groups are set, so the colour stays when the widget is disabled or its window
  // inactive.
  palette.setColor(QPalette::All, role, colour);
  widget->setPalette(palette);
}

void FillBackground(QWidget* widget, const QColor& colour) {
  SetColour(widget, QPalette::Window, colour);
  // Without auto-fill, Qt leaves a plain child widget's background unpainted and the parent shows
  // through.
  widget->setAutoFillBackground(true);
}

QScrollBar* MakeScroll(QWidget* parent, const char* name, const QRect& at, int max, int largeChange, int value) {
  auto* bar = Place(new QScrollBar(Qt::Horizontal, parent), name, at);
  // The range comes before the value, which Qt clamps to it: under the default 0 to 99, a value of
  // 150 would become 99.
  bar->setRange(0, max);
  bar->setSingleStep(1);
  bar->setPageStep(largeChange);
  bar->setValue(value);
  // A QScrollBar takes no focus by default, so the keyboard could not reach it.
  bar->setFocusPolicy(Qt::StrongFocus);
  bar->setInvertedControls(false);  // QScrollBar's default would make the Right arrow move it left
  return bar;
}

// Told to assistive technology as read-only rather than as editable text.
QLineEdit* MakeText(QWidget* parent, const char* name, const QRect& at, const char* text) {
  auto* box = Place(new QLineEdit(QString::fromLatin1(text), parent), name, at);
  box->setEnabled(false);
  box->setReadOnly(true);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& at, const QString& caption, bool enabled) {
  auto* label = Place(new QLabel(caption, parent), name, at);
  label->setEnabled(enabled);
  return label;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QRect& at, const char* caption, bool enabled,
                     bool ticked) {
  auto* box = Place(new QCheckBox(QString::fromLatin1(caption), parent), name, at);
  // Set before a caller can connect to the box, so no handler hears of the initial tick.
  box->setChecked(ticked);
  box->setEnabled(enabled);
  return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& at, const char* caption) {
  auto* button = Place(new QPushButton(QString::fromLatin1(caption), parent), name, at);
  // An auto-default button becomes a dialog's default on taking the focus; this one does not.
  button->setAutoDefault(false);
  return button;
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const QRect& at, const char* caption) {
  return Place(new QGroupBox(QString::fromLatin1(caption), parent), name, at);
}

QLabel* MakeCounter(QWidget* parent, const char* name, const QRect& at) {
  QLabel* label = MakeLabel(parent, name, at, QStringLiteral("0"));
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setBold(true);
  // font() gave a copy, so the bold shows only once it is set back.
  label->setFont(font);
  return label;
}

}  // namespace Form1
