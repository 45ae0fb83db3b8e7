// Controls.h - the panel's kinds of control, made at a place given in twips
// with their initial state, and the twips-to-pixels conversion they share.
#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace Form1 {

// The panel is laid out in twips, shown at this many to the pixel.
constexpr double TwipsPerPixel = 15.0;

// The panel's two fill colours.
inline const QColor LightBlue{192, 192, 255};
inline const QColor LightYellow{255, 255, 192};

int Pixels(double twips);
QRect Twips(int left, int top, int width, int height);

// In every colour group, so a disabled control keeps its colour.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
void FillBackground(QWidget* widget, const QColor& colour);

// Names the widget (its objectName is its control name) and puts it in place.
template <typename W>
W* Place(W* widget, const char* name, const QRect& at) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(at);
  return widget;
}

QScrollBar* MakeScroll(QWidget* parent, const char* name, const QRect& at, int max, int largeChange, int value);
// Text boxes are read-outs: greyed, written only by the program.
QLineEdit* MakeText(QWidget* parent, const char* name, const QRect& at, const char* text);
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& at, const QString& caption, bool enabled = true);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QRect& at, const char* caption, bool enabled,
                     bool ticked);
QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& at, const char* caption);
QGroupBox* MakeFrame(QWidget* parent, const char* name, const QRect& at, const char* caption);
// A frame-rate counter: centred and bold.
QLabel* MakeCounter(QWidget* parent, const char* name, const QRect& at);

}  // namespace Form1
