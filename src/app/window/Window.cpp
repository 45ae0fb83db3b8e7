// Window.cpp - the main window's life: made with its controls, the timers
// started when it is first shown, and its close handed to Form_Unload.
#include "app/Window.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QShortcut>
#include <QShowEvent>

#include <tuple>

#include "app/Accessibility.h"
#include "app/Announce.h"
#include "app/Controls.h"
#include "app/Drop.h"
#include "app/GoToPlace.h"
#include "app/KeyState.h"
#include "app/KeyTable.h"
#include "app/Layout.h"
#include "app/MapView.h"
#include "app/OpenDialog.h"
#include "app/RenderThread.h"
#include "app/SceneReload.h"
#include "app/ViewPicture.h"
#include "icon/Icon.h"

namespace Form1 {
namespace {

Window* TheWindow = nullptr;

// The window as it opens, and the margin right of the view then, kept right
// of and below the view when the window grows with it (twips).
constexpr int StartWidth = 11475, StartHeight = 10455;
constexpr int ViewMargin = 300;

const QString ProgramName = QStringLiteral("Quarvel");

}  // namespace

Window& Form() { return *TheWindow; }

Window::Window(Timers timers) : timers_(timers) {
  TheWindow = this;
  ForgetReload();
  Accessibility::Install();
  PaceAccessibility(this);

  setObjectName(QStringLiteral("Form1"));
  NameData({});
  setWindowIcon(WindowIcon());
  resize(StartSize());
  // The panel was laid out for an 8.25-point font; larger ones clip its captions.
  QFont panelFont = font();
  panelFont.setPointSizeF(8.25);
  setFont(panelFont);

  // The controls, the view first: it heads the tab order and takes the focus on opening.
  BuildControls(*this);
  Pic1->SetEvents({Pic1_GotFocus, Pic1_LostFocus, pic1_Resize, Pic1_MouseMove, DragOver, Dropped});
  SetTabOrder(*this);
  DescribeControls(*this);
  StatusLine->hide();  // until there is something to say (ShowStatus)
  Pic1->setFocus(Qt::OtherFocusReason);
  setAcceptDrops(true);
  Map->OnMove(Map_MoveTo);
  Map->OnPlaceText(Map_PlaceText);
  auto* savePicture = new QShortcut(QKeySequence::Save, this);
  savePicture->setObjectName(QStringLiteral("SavePicture"));
  connect(savePicture, &QShortcut::activated, this, [] { SaveViewPicture(); });
  auto* open = new QShortcut(QKeySequence::Open, this);
  open->setObjectName(QStringLiteral("OpenPath"));
  connect(open, &QShortcut::activated, this, [this] { ShowOpenDialog(*this); });
  auto* home = new QShortcut(Qt::Key_Home, this);
  home->setObjectName(QStringLiteral("StartView"));
  connect(home, &QShortcut::activated, this, [] { HomeKey(); });
  // "+" (or "=", unshifted on many layouts) and "-", on the keypad too,
  // whose digits steer: a shortcut without the keypad's modifier takes it as well.
  for (const auto& [name, keys, faster] : {std::tuple{"Faster", QList<QKeySequence>{Qt::Key_Plus, Qt::Key_Equal}, true},
                                           std::tuple{"Slower", QList<QKeySequence>{Qt::Key_Minus}, false}}) {
    auto* speed = new QShortcut(this);
    speed->setObjectName(QString::fromLatin1(name));
    speed->setKeys(keys);
    connect(speed, &QShortcut::activated, this, [faster] { SpeedKey(faster); });
  }
  auto* keyHelp = new QShortcut(Qt::Key_F1, this);
  keyHelp->setObjectName(QStringLiteral("KeyHelp"));
  connect(keyHelp, &QShortcut::activated, this, [this] { ShowKeyHelp(this); });
  auto* goTo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
  goTo->setObjectName(QStringLiteral("GoTo"));
  connect(goTo, &QShortcut::activated, this, [this] { AskGoTo(*this); });
  // The vertical exaggeration of imported data, a step up or down.
  for (const bool up : {true, false}) {
    auto* step = new QShortcut(up ? QKeySequence(Qt::Key_E) : QKeySequence(Qt::SHIFT | Qt::Key_E), this);
    step->setObjectName(up ? QStringLiteral("ExaggerateMore") : QStringLiteral("ExaggerateLess"));
    connect(step, &QShortcut::activated, this, [this, up] { ExaggerateScene(*this, up); });
  }

  auto* whereabouts = new QShortcut(QKeySequence(Qt::Key_W), this);
  whereabouts->setObjectName(QStringLiteral("SayWhereabouts"));
  connect(whereabouts, &QShortcut::activated, this, [] { SayWhereabouts(); });

  scrollBars_ = {nullptr,  HScroll1, HScroll2, HScroll3, HScroll4, HScroll5,
                 HScroll6, HScroll7, HScroll8, HScroll9, HScroll10};
  checkBoxes_ = {nullptr, Check1, Check2, Check3,  Check4,  Check5,  Check6,
                 Check7,  Check8, Check9, Check10, Check11, Check12, Check13};

  Timer1 = new Platform::IntervalTimer(this, "Timer1", 10, Qt::PreciseTimer, Timer1_Timer);
  Timer2 = new Platform::IntervalTimer(this, "Timer2", 1000, Qt::CoarseTimer, Timer2_Timer);

  InstallKeyFilter();
}

Window::~Window() {
  RenderThread::Stop();
  ForgetReload();
  if (TheWindow == this) TheWindow = nullptr;
}

QSize Window::StartSize() { return {Pixels(StartWidth), Pixels(StartHeight)}; }

void Window::NameData(const std::string& path) {
  if (path.empty()) {
    setWindowTitle(ProgramName);
    return;
  }
  const QString full = QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
  const QString name = QFileInfo(full).fileName();
  setWindowTitle(ProgramName + QStringLiteral(" - ") + (name.isEmpty() ? full : name));
}

QSize Window::SizeHolding(QSize view) const {
  const QPoint farEdge = Pic1->pos() + QPoint(view.width(), view.height());
  const int margin = Pixels(ViewMargin);
  return StartSize().expandedTo(QSize(farEdge.x() + margin, farEdge.y() + margin));
}

void Window::dragEnterEvent(QDragEnterEvent* event) { DragOver(event); }

void Window::dragMoveEvent(QDragMoveEvent* event) { DragOver(event); }

void Window::dropEvent(QDropEvent* event) { Dropped(event); }

void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (timers_ == Timers::StartOnShow && !timersStarted_) {
    timersStarted_ = true;
    Timer1->start();
    Timer2->start();
  }
}

void Window::closeEvent(QCloseEvent* event) {
  std::int16_t cancel = 0;
  Form_Unload(cancel);
  if (cancel != 0) {
    event->ignore();
  } else {
    event->accept();
  }
}

}  // namespace Form1
