// MapView.cpp - the map: the area's ground picture scaled down, the eye's
// marks over it, and a click or a drag that moves the eye.
#include "app/MapView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Motor.h"
#include "format/DataFormat.h"

namespace Form1 {
namespace {

constexpr int HeadingTipPixels = 12;  // the heading's line from the eye
constexpr int EyeRadiusPixels = 3;
constexpr double FarOffPixels = 1e6;
// The view's reach where its edge looks at or above the horizon: far past
// the area's edge, where the map clips it.
constexpr double ReachPastArea = 2.0;
const QColor ReachFill(255, 255, 255, 70);
const QColor ReachEdge(255, 255, 255, 200);
const QColor EyeColour(220, 30, 30);
const QColor PaddingColour(128, 128, 128);

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

struct Vec3 {
  double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// Where the ray from `eye` along `dir` meets the ground level, or, when it
// does not come down to it within `reach`, the point `reach` away along it.
QPointF GroundPoint(Vec3 eye, Vec3 dir, double level, double reach) {
  const double across = std::hypot(dir.x, dir.z);
  if (dir.y < 0) {
    const double t = (level - eye.y) / dir.y;
    if (t * across <= reach) return {eye.x + dir.x * t, eye.z + dir.z * t};
  }
  if (across == 0) return {eye.x, eye.z};
  return {eye.x + dir.x / across * reach, eye.z + dir.z / across * reach};
}

}  // namespace

QRectF MapWorldArea(const Format::SampleArea& area) {
  return {static_cast<double>(area.column - Format::CentreSample), static_cast<double>(area.row - Format::CentreSample),
          static_cast<double>(area.width), static_cast<double>(area.height)};
}

MapMarks MarksOf(const MapEye& eye, const QRectF& world, const QRectF& shown) {
  if (world.isEmpty() || shown.isEmpty()) return {};
  // An eye flown far off the area stays a pixel far off the map, within int.
  const auto toMap = [&](QPointF p) {
    const double x = shown.left() + (p.x() - world.left()) / world.width() * shown.width();
    const double y = shown.top() + (p.y() - world.top()) / world.height() * shown.height();
    return QPointF(std::clamp(x, -FarOffPixels, FarOffPixels), std::clamp(y, -FarOffPixels, FarOffPixels)).toPoint();
  };
  // The stored state holds the eye negated; heading 0 looks along -z, the map's top.
  const Vec3 at{-eye.viewer.x, -eye.viewer.y, -eye.viewer.z};
  const double pitch = Radians(eye.viewer.angleX), heading = Radians(eye.viewer.angleY);
  MapMarks marks;
  marks.eye = toMap({at.x, at.z});
  marks.headingTip = marks.eye +
                     QPointF(std::sin(heading) * HeadingTipPixels, -std::cos(heading) * HeadingTipPixels).toPoint();
  if (at.y <= eye.groundLevel) return marks;  // under the ground: it sees none of it

  const Vec3 forward{std::sin(heading) * std::cos(pitch), -std::sin(pitch), -std::cos(heading) * std::cos(pitch)};
  const Vec3 right{std::cos(heading), 0, std::sin(heading)};
  const Vec3 up{std::sin(heading) * std::sin(pitch), std::cos(pitch), -std::cos(heading) * std::sin(pitch)};
  const double upward = std::tan(Radians(Motor::FieldOfViewY / 2));
  const double across = upward * eye.aspect;
  const double reach = ReachPastArea * std::max(world.width(), world.height());
  // The view's corners, the near edge first.
  for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
    const Vec3 dir = forward + right * (sx * across) + up * (sy * upward);
    marks.reach << toMap(GroundPoint(at, dir, eye.groundLevel, reach));
  }
  return marks;
}

MapView::MapView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  // Everything is painted, so nothing behind it need be.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapView::ShowScene(const QImage& ground, const Format::SampleArea& area) {
  world_ = MapWorldArea(area);
  // The picture covers the whole grid: the area's part of it, in its pixels.
  const double toPixelX = static_cast<double>(ground.width()) / Format::GridSide;
  const double toPixelY = static_cast<double>(ground.height()) / Format::GridSide;
  ground_ = ground.copy(
      QRectF(area.column * toPixelX, area.row * toPixelY, area.width * toPixelX, area.height * toPixelY).toRect());
  Rescale();
  marks_ = MarksOf(eye_, world_, Shown());
  update();
}

void MapView::ShowEye(const MapEye& eye) {
  eye_ = eye;
  if (world_.isEmpty()) return;
  MapMarks marks = MarksOf(eye_, world_, Shown());
  if (marks == marks_) return;
  marks_ = std::move(marks);
  update();
}

QRectF MapView::Shown() const {
  if (world_.isEmpty()) return rect();
  const QSizeF fitted = world_.size().scaled(QSizeF(size()), Qt::KeepAspectRatio);
  return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void MapView::Rescale() {
  const QRect shown = Shown().toRect();
  if (ground_.isNull() || shown.isEmpty()) {
    scaled_ = QImage();
    return;
  }
  // In device pixels, so a scaled screen shows it sharp.
  const qreal ratio = devicePixelRatioF();
  scaled_ = ground_.scaled(shown.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled_.setDevicePixelRatio(ratio);
}

void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Rescale();
  marks_ = MarksOf(eye_, world_, Shown());
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), PaddingColour);
  const QRect shown = Shown().toRect();
  painter.drawImage(shown.topLeft(), scaled_);
  painter.setClipRect(shown);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(ReachEdge);
  painter.setBrush(ReachFill);
  painter.drawPolygon(marks_.reach);
  // The eye may stand off the area, as it does at the start over imported
  // data: its marks go on into the map's margin.
  painter.setClipping(false);
  painter.setPen(QPen(EyeColour, 2));
  painter.drawLine(marks_.eye, marks_.headingTip);
  painter.setBrush(EyeColour);
  painter.drawEllipse(marks_.eye, EyeRadiusPixels, EyeRadiusPixels);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void MapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) MoveToPoint(event->position());
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveToPoint(event->position());
}

void MapView::MoveToPoint(QPointF at) {
  const QRectF shown = Shown();
  if (!move_ || world_.isEmpty() || shown.isEmpty()) return;
  // A drag past the map's edge keeps to the area's edge.
  const double fx = std::clamp((at.x() - shown.left()) / shown.width(), 0.0, 1.0);
  const double fy = std::clamp((at.y() - shown.top()) / shown.height(), 0.0, 1.0);
  move_(static_cast<float>(world_.left() + fx * world_.width()),
        static_cast<float>(world_.top() + fy * world_.height()));
}

}  // namespace Form1
