// Window.cpp - the main window's controls at their places and initial states,
// the view's event forwarding, and the Panel on top of them.
#include "app/Window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

#include <cmath>

#include "app/Accessibility.h"
#include "app/Icon.h"
#include "app/KeyState.h"
#include "app/NumberText.h"
#include "app/ReadOut.h"

namespace Form1 {

namespace {

const QColor LightBlue(192, 192, 255);
const QColor LightYellow(255, 255, 192);

// Set by the Window constructor and cleared by its destructor. Form() dereferences it without a
// check, so Form() may be called only while a Window exists.
Window* TheWindow = nullptr;

// Rounds to the nearest pixel; in the default rounding mode a tie goes to the even number. A plain
// cast would cut the fraction off and so pull positions and sizes down by up to a pixel.
int Pixels(double twips) { return static_cast<int>(std::nearbyint(twips / TwipsPerPixel)); }

// Each measure is rounded by itself, so a right edge lies at Pixels(left) + Pixels(width), which
// can differ by a pixel from Pixels(left + width).
QRect Twips(int left, int top, int width, int height) {
  return {Pixels(left), Pixels(top), Pixels(width), Pixels(height)};
}

// In every colour group, so a disabled control keeps its colour.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  // Changes a copy of the widget's palette and sets it back, so the colours of the other roles
  // stay as they were.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::All, role, colour);
  widget->setPalette(palette);
}

void FillBackground(QWidget* widget, const QColor& colour) {
  SetColour(widget, QPalette::Window, colour);
  // A plain widget does not paint its Window colour by itself; without this the new palette entry
  // would not show.
  widget->setAutoFillBackground(true);
}

// Returns the pointer with its own type, so a Make function can create, name and place a control
// in one expression. The Qt parent given to the control's constructor owns it; the pointers kept
// in the window do not.
template <typename W>
W* Place(W* widget, const char* name, const QRect& at) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(at);
  return widget;
}

QScrollBar* MakeScroll(QWidget* parent, const char* name, const QRect& at, int max,
                       int largeChange, int value) {
  auto* bar = Place(new QScrollBar(Qt::Horizontal, parent), name, at);
  bar->setRange(0, max);
  bar->setSingleStep(1);
  bar->setPageStep(largeChange);
  // The range has to be set before the value: a scroll bar clamps its value to the range, and
  // under the default maximum of 99 a start value of 800 would become 99.
  bar->setValue(value);
  // Lets both Tab and a click give the bar the focus, which its place in SetTabOrder relies on.
  bar->setFocusPolicy(Qt::StrongFocus);
  bar->setInvertedControls(false);  // QScrollBar's default would make the Right arrow move it left
  return bar;
}

// Text boxes are read-outs: greyed, written only by the program, and told
// to assistive technology as read-only rather than as editable text.
QLineEdit* MakeText(QWidget* parent, const char* name, const QRect& at, const char* text) {
  auto* box = Place(new QLineEdit(QString::fromLatin1(text), parent), name, at);
  box->setEnabled(false);
  box->setReadOnly(true);
  return box;
}

// Takes the caption as a QString, where MakeText and MakeCheck read their text as Latin-1. Label19
// needs this: its Hungarian text holds a letter (ű) that Latin-1 lacks.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& at, const QString& caption,
                  bool enabled = true) {
  auto* label = Place(new QLabel(caption, parent), name, at);
  label->setEnabled(enabled);
  return label;
}

// `enabled` and `ticked` are independent: a box made disabled and ticked cannot be changed by the
// user, yet CheckValue still reads it as 1.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QRect& at, const char* caption,
                     bool enabled, bool ticked) {
  auto* box = Place(new QCheckBox(QString::fromLatin1(caption), parent), name, at);
  box->setChecked(ticked);
  box->setEnabled(enabled);
  return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& at, const char* caption) {
  auto* button = Place(new QPushButton(QString::fromLatin1(caption), parent), name, at);
  button->setAutoDefault(false);
  return button;
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const QRect& at, const char* caption) {
  return Place(new QGroupBox(QString::fromLatin1(caption), parent), name, at);
}

// Frame-rate counters: centred and bold, as the panel has always shown them.
QLabel* MakeCounter(QWidget* parent, const char* name, const QRect& at) {
  QLabel* label = MakeLabel(parent, name, at, QStringLiteral("0"));
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Packs the held buttons into one number: left 1, right 2, middle 4, so left and middle together
// give 5. Other buttons are dropped.
std::int16_t ButtonBits(Qt::MouseButtons buttons) {
  std::int16_t bits = 0;
  if (buttons & Qt::LeftButton) bits |= 1;
  if (buttons & Qt::RightButton) bits |= 2;
  if (buttons & Qt::MiddleButton) bits |= 4;
  return bits;
}

// Same scheme for the modifier keys: Shift 1, Control 2, Alt 4, so Shift with Alt gives 5 and all
// three give 7.
std::int16_t ShiftBits(Qt::KeyboardModifiers modifiers) {
  std::int16_t bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= 1;
  if (modifiers & Qt::ControlModifier) bits |= 2;
  if (modifiers & Qt::AltModifier) bits |= 4;
  return bits;
}

}  // namespace

Window& Form() { return *TheWindow; }

// --- the view -----------------------------------------------------------------

void ForwardMouseMove(const QMouseEvent& event) {
  // The position is relative to the widget that received the event and in Qt's logical pixels, the
  // same measure Pic1ScaleWidth and Pic1ScaleHeight return. An event from another widget would
  // need its position mapped to the view first.
  const QPointF at = event.position();
  Pic1_MouseMove(ButtonBits(event.buttons()), ShiftBits(event.modifiers()), static_cast<float>(at.x()),
                 static_cast<float>(at.y()));
}

ViewWidget::ViewWidget(QWidget* parent) : QWidget(parent), gl_(std::make_unique<GLView>(this)) {
  setObjectName(QStringLiteral("Pic1"));
  FillBackground(this, LightBlue);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // mouse look works with no button held
}

// Qt's own focus handling runs first and the program's handler after it; focusOutEvent keeps the
// same order.
void ViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  Pic1_GotFocus();
}

void ViewWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  Pic1_LostFocus();
}

// Defined here, where GLView is a complete type, because the unique_ptr needs that to delete it.
ViewWidget::~ViewWidget() = default;

void ViewWidget::mouseMoveEvent(QMouseEvent* event) { ForwardMouseMove(*event); }

void ViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The GL view is fitted before pic1_Resize is called, so the handler runs after the surface has
  // been told of the new size.
  gl_->FitToView();
  pic1_Resize();
}

// --- the window ---------------------------------------------------------------

Window::Window(Timers timers) : timers_(timers) {
  // Both pointers are set before the first control is made, so code reached during construction
  // through Form() or ThePanel finds this window. Control members are filled in only as the Build
  // functions run.
  TheWindow = this;
  ThePanel = this;
  Accessibility::Install();

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quarvel"));
  setWindowIcon(WindowIcon());
  resize(Pixels(11475), Pixels(10455));
  // The panel was laid out for an 8.25-point font; larger ones clip its captions.
  QFont panelFont = font();
  panelFont.setPointSizeF(8.25);
  setFont(panelFont);

  // The view first: it heads the tab order and takes the focus on opening.
  Pic1 = Place(new ViewWidget(this), "Pic1", Twips(2880, 120, 8295, 6255));
  BuildFrame2();
  BuildFrame1();
  BuildFrame3();
  BuildWindowControls();
  SetTabOrder();
  // Runs after all the Build functions, since it is handed the window to describe the controls
  // they create.
  Accessibility::DescribeControls(*this);
  Pic1->setFocus(Qt::OtherFocusReason);

  // The index is the number in the control's name, so ScrollValue(7) reads HScroll7; slot 0 is a
  // null filler. The tables copy the pointers, so they must be filled after the Build functions
  // have set them. A new bar or box needs its entry here.
  scrollBars_ = {nullptr,  HScroll1, HScroll2, HScroll3, HScroll4, HScroll5,
                 HScroll6, HScroll7, HScroll8, HScroll9, HScroll10};
  checkBoxes_ = {nullptr, Check1, Check2,  Check3,  Check4,  Check5,  Check6,
                 Check7,  Check8, Check9, Check10, Check11, Check12, Check13};

  // The timers are only created here; showEvent starts them. Timer1's short interval asks for Qt's
  // precise timer, while Timer2 makes do with a coarse one, which Qt may let drift by a few per
  // cent.
  Timer1 = new Platform::IntervalTimer(this, "Timer1", 10, Qt::PreciseTimer, Timer1_Timer);
  Timer2 = new Platform::IntervalTimer(this, "Timer2", 1000, Qt::CoarseTimer, Timer2_Timer);

  InstallKeyFilter();
}

Window::~Window() {
  // Each pointer is cleared only if it still names this window. A window made later has put itself
  // there, and the end of an earlier one must not wipe that out.
  if (ThePanel == this) ThePanel = nullptr;
  if (TheWindow == this) TheWindow = nullptr;
}

void Window::BuildFrame2() {
  // The children's positions count from this frame's corner, not the window's, because the frame
  // is their parent.
  Frame2 = MakeFrame(this, "Frame2", Twips(0, 0, 2895, 6135), "");
  QWidget* f = Frame2;

  Label3 = MakeLabel(f, "Label3", Twips(1080, 240, 615, 255), QStringLiteral("Xangle"), false);
  Label4 = MakeLabel(f, "Label4", Twips(1080, 600, 615, 255), QStringLiteral("Yangle"), false);
  Label5 = MakeLabel(f, "Label5", Twips(1080, 960, 495, 255), QStringLiteral("height"), false);
  Label6 = MakeLabel(f, "Label6", Twips(1080, 1440, 375, 255), QStringLiteral("Z"), false);
  Label7 = MakeLabel(f, "Label7", Twips(120, 1800, 855, 255), QStringLiteral("X"), false);
  Label9 = MakeLabel(f, "Label9", Twips(1080, 1800, 255, 255), QStringLiteral("X"), false);
  Label8 = MakeLabel(f, "Label8", Twips(1080, 2160, 255, 255), QStringLiteral("Y"), false);
  Label10 = MakeLabel(f, "Label10", Twips(1080, 5760, 615, 255), QStringLiteral("heightT"), false);

  Text1 = MakeText(f, "Text1", Twips(120, 240, 855, 285), "0");
  Text2 = MakeText(f, "Text2", Twips(120, 600, 855, 285), "0");
  Text3 = MakeText(f, "Text3", Twips(120, 960, 855, 285), "0");
  Text4 = MakeText(f, "Text4", Twips(120, 1440, 855, 285), "0");
  Text5 = MakeText(f, "Text5", Twips(120, 1800, 855, 285), "0");
  Text6 = MakeText(f, "Text6", Twips(120, 2160, 855, 285), "0");
  Text7 = MakeText(f, "Text7", Twips(120, 5640, 855, 285), "0");
  Text16 = MakeText(f, "Text16", Twips(1920, 360, 735, 285), "Text16");

  // The one box in this frame that starts enabled; the twelve below it only show their state. The
  // boxes follow their order on screen, not their numbers, at steps of 240 twips.
  Check12 = MakeCheck(f, "Check12", Twips(120, 2400, 1500, 255), "Fix height", true, false);
  Check1 = MakeCheck(f, "Check1", Twips(120, 2640, 1500, 255), "Texture", false, true);
  Check2 = MakeCheck(f, "Check2", Twips(120, 2880, 1500, 255), "Lighting", false, true);
  Check3 = MakeCheck(f, "Check3", Twips(120, 3120, 1500, 255), "Gouraud", false, true);
  Check4 = MakeCheck(f, "Check4", Twips(120, 3360, 1500, 255), "CullFace", false, true);
  Check5 = MakeCheck(f, "Check5", Twips(120, 3600, 1500, 255), "Z buffer", false, true);
  Check6 = MakeCheck(f, "Check6", Twips(120, 3840, 1500, 255), "Polygon Smooth", false, false);
  Check7 = MakeCheck(f, "Check7", Twips(120, 4080, 1500, 255), "Fog", false, true);
  Check8 = MakeCheck(f, "Check8", Twips(120, 4320, 1500, 255), "MultiTexture", false, true);
  Check9 = MakeCheck(f, "Check9", Twips(120, 4560, 1500, 255), "Polygon Fill", false, true);
  Check10 = MakeCheck(f, "Check10", Twips(120, 4800, 1500, 255), "Sky", false, true);
  Check11 = MakeCheck(f, "Check11", Twips(120, 5040, 1500, 255), "Ambient Light", false, true);
  Check13 = MakeCheck(f, "Check13", Twips(120, 5280, 1500, 255), "Tree", false, true);
}

void Window::BuildFrame1() {
  Frame1 = MakeFrame(this, "Frame1", Twips(0, 6120, 2895, 735), "");
  Label1 = MakeCounter(Frame1, "Label1", Twips(120, 120, 495, 255));
  Label2 = MakeCounter(Frame1, "Label2", Twips(120, 360, 495, 255));
  Command1 = MakeButton(Frame1, "Command1", Twips(480, 240, 495, 375), "+");
  Command2 = MakeButton(Frame1, "Command2", Twips(1080, 240, 495, 375), "-");
  // The lambda takes no argument, which drops the `checked` flag that clicked() carries. Naming
  // `this` as the context ends the connection when the window is destroyed.
  connect(Command1, &QPushButton::clicked, this, [] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [] { Command2_Click(); });
}

void Window::BuildFrame3() {
  // The children are placed relative to this frame: HScroll7 at 360 lies 7200 + 360 = 7560 twips
  // below the window's top.
  Frame3 = MakeFrame(this, "Frame3", Twips(0, 7200, 2895, 3135), "Lighting");
  QWidget* f = Frame3;

  HScroll7 = MakeScroll(f, "HScroll7", Twips(120, 360, 1815, 255), 1000, 200, 800);
  HScroll8 = MakeScroll(f, "HScroll8", Twips(120, 600, 1815, 255), 1000, 200, 800);
  HScroll9 = MakeScroll(f, "HScroll9", Twips(120, 840, 1815, 255), 1000, 200, 0);
  HScroll10 = MakeScroll(f, "HScroll10", Twips(120, 1080, 1815, 255), 1000, 200, 0);
  // The largest maximum used for a bar is 30000, which fits the 16-bit result of ScrollValue (at
  // most 32767). A greater maximum would not survive that cast.
  HScroll1 = MakeScroll(f, "HScroll1", Twips(120, 1680, 1815, 255), 30000, 500, 15000);
  HScroll2 = MakeScroll(f, "HScroll2", Twips(120, 1920, 1815, 255), 30000, 500, 1000);
  HScroll3 = MakeScroll(f, "HScroll3", Twips(120, 2160, 1815, 255), 30000, 500, 1000);
  HScroll5 = MakeScroll(f, "HScroll5", Twips(120, 2520, 1815, 255), 30000, 200, 10);
  HScroll6 = MakeScroll(f, "HScroll6", Twips(120, 2760, 1815, 255), 30000, 200, 30000);

  Label13 = MakeLabel(f, "Label13", Twips(2040, 360, 735, 255), QStringLiteral("Diffuse"));
  Label14 = MakeLabel(f, "Label14", Twips(2040, 600, 735, 255), QStringLiteral("Ambient"));
  Label15 = MakeLabel(f, "Label15", Twips(2040, 840, 735, 255), QStringLiteral("Specular"));
  Label16 = MakeLabel(f, "Label16", Twips(2040, 1080, 735, 255), QStringLiteral("Emissive"));
  Label17 = MakeLabel(f, "Label17", Twips(120, 1440, 2295, 255),
                      QStringLiteral("Light position    X Y Z"));
  Label18 = MakeLabel(f, "Label18", Twips(2040, 2520, 735, 255), QStringLiteral("Fog"));
  Label20 = MakeLabel(f, "Label20", Twips(2040, 2760, 735, 255), QStringLiteral("Fog"));
}

void Window::BuildWindowControls() {
  Texpic = Place(new QLabel(this), "Texpic", Twips(6600, 9120, 480, 480));
  FillBackground(Texpic, LightBlue);
  // The label stays hidden; SetTexpicPicture still resizes it to each new picture.
  Texpic->hide();

  HScroll4 = MakeScroll(this, "HScroll4", Twips(120, 6840, 1815, 255), 1000, 200, 500);
  HScroll4->setEnabled(false);
  // sliderMoved is sent while the user drags the slider. valueChanged would also call the handler
  // when the program itself sets the value.
  connect(HScroll4, &QScrollBar::sliderMoved, this, [] { HScroll4_Scroll(); });
  Text15 = MakeText(this, "Text15", Twips(2040, 6840, 855, 285), "Text15");

  Label19 = MakeLabel(this, "Label19", Twips(3000, 6480, 7575, 375),
                      QStringLiteral("Kattints a képre, fordulás az egérrel, mozgés a kurzor "
                                     "billentyűkkel, le,fel=page up down"));
  Label19->setWordWrap(true);

  // The outline first, so the growing fill is drawn over it.
  Shape1 = Place(new QFrame(this), "Shape1", Twips(3000, 7080, 8175, 255));
  Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
  // Shares the outline's left, top and height, so the bar grows rightwards from 375 twips and
  // covers the outline at 8175. SetShape2Width changes the width alone.
  Shape2 = Place(new QFrame(this), "Shape2", Twips(3000, 7080, 375, 255));
  Shape2->setFrameStyle(QFrame::Box | QFrame::Plain);
  FillBackground(Shape2, LightBlue);

  Label11 = MakeLabel(this, "Label11", Twips(4080, 7920, 615, 255), QStringLiteral("X"), false);
  Label12 = MakeLabel(this, "Label12", Twips(4080, 8160, 615, 255), QStringLiteral("Y"), false);

  Text10 = MakeText(this, "Text10", Twips(3120, 8280, 735, 285), "0");
  Text10->setAlignment(Qt::AlignCenter);
  // Base is the role a line edit fills its text area with. The box is disabled, so the colour
  // shows only because SetColour writes the disabled group too.
  SetColour(Text10, QPalette::Base, LightYellow);
  Text14 = MakeText(this, "Text14", Twips(3120, 8640, 735, 285), "Text14");
  Text13 = MakeText(this, "Text13", Twips(3120, 9000, 735, 285), "Text13");
  Text8 = MakeText(this, "Text8", Twips(3960, 8640, 855, 285), "0");
  Text9 = MakeText(this, "Text9", Twips(3960, 9000, 855, 285), "0");
  Text11 = MakeText(this, "Text11", Twips(3840, 9600, 855, 285), "Text11");
  Text12 = MakeText(this, "Text12", Twips(3840, 9840, 855, 285), "Text12");
  // Hidden rather than left out, so the pointers stay valid for code that uses these boxes.
  Text11->hide();
  Text12->hide();

  Command3 = MakeButton(this, "Command3", Twips(3120, 9600, 615, 495), "move0");
  Command3->hide();
  connect(Command3, &QPushButton::clicked, this, [] { Command3_Click(); });

  Text5->raise();  // Label7 lies under it
}

void Window::SetTabOrder() {
  // The light position bars come in the order 3, 2, 1, from the lowest on screen to the topmost.
  // HScroll4 is not in the list; it is created disabled and could not take the focus.
  QWidget* const order[] = {Pic1,      Command1, Command2, Check12,  HScroll7, HScroll8, HScroll9,
                            HScroll10, HScroll3, HScroll2, HScroll1, HScroll5, HScroll6};
  // Each call puts the second widget directly after the first, so the pairs must run from front to
  // back to form one chain. The loop starts at 1 because each step looks back at order[i - 1].
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (timers_ == Timers::StartOnShow && !timersStarted_) {
    // A show event comes again whenever the window is hidden and shown, so the flag keeps the
    // timers from being started twice. With any other `timers_` value than StartOnShow they are
    // not started here.
    timersStarted_ = true;
    Timer1->start();
    Timer2->start();
  }
}

void Window::closeEvent(QCloseEvent* event) {
  std::int16_t cancel = 0;
  // Form_Unload can veto the closing by setting `cancel` to a value other than 0. Ignoring the
  // event then keeps the window open; accepting it lets Qt close the window.
  Form_Unload(cancel);
  if (cancel != 0) {
    event->ignore();
  } else {
    event->accept();
  }
}

// --- Panel --------------------------------------------------------------------

std::int16_t Window::ScrollValue(int bar) const {
  // `bar` is the number in the control's name, from 1 to 10. at() throws for an index outside the
  // table, but 0 passes that check and reaches the null filler.
  return static_cast<std::int16_t>(scrollBars_.at(bar)->value());
}

std::int16_t Window::CheckValue(int box) const {
  // Valid numbers are 1 to 13; slot 0 holds a null pointer that the next line would dereference.
  QCheckBox* check = checkBoxes_.at(box);
  return check->isChecked() ? 1 : 0;
}

// The width in logical pixels, so on a scaled display it is smaller than the number of device
// pixels drawn.
float Window::Pic1ScaleWidth() const { return static_cast<float>(Pic1->width()); }

float Window::Pic1ScaleHeight() const { return static_cast<float>(Pic1->height()); }

void Window::SetText16(float value) { SetReadOut(Text16, NumberText(value)); }

// Takes twips like the layout code and converts them with the same rounding, so 8175 gives exactly
// the outline's width.
void Window::SetShape2Width(float twips) { Shape2->resize(Pixels(twips), Shape2->height()); }

void Window::Yield() { Platform::Yield(); }

std::int16_t Window::GetAsyncKeyState(int vk) { return AsyncKeyState(vk); }

void Window::MessageBox(const std::string& text, const std::string& title) {
  Platform::MessageBox(text, title);
}

bool Window::FileExists(const std::string& path) const { return Platform::FileExists(path); }

std::string Window::ProgramFolder() const { return Platform::ProgramFolder(); }

void Window::ReportError(const std::string& file, const std::string& problem, bool showBox) {
  Platform::ReportError(file, problem, showBox);
}

void Window::End(int status) { Platform::End(status); }

// This and the graphics calls below go to the GLView that Pic1 owns, so they need the view to have
// been built. The handle returned here is what the later calls take as `dc`.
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

void Window::SwapBuffers(Handle dc) { Pic1->gl().SwapBuffers(dc); }

// `stride` is the number of bytes from one row to the next, padding included: a row 5 pixels wide
// holds 15 bytes, and with padding to a multiple of 4 its stride is 16. mirrored() makes a new
// image, so `rows` need only stay valid during the call. The size is in pixels, not twips.
void Window::SetTexpicPicture(int width, int height, const std::uint8_t* rows, int stride) {
  // The rows come bottom first; the box keeps the picture upright and sizes itself to it.
  texpicImage_ = QImage(rows, width, height, stride, QImage::Format_BGR888).mirrored();
  Texpic->resize(width, height);
}

}  // namespace Form1
