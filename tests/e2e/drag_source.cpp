// drag_source URL... - a small window, at the screen's top left, that starts
// a drag of these URLs (text/uri-list) when a mouse button is pressed in it,
// as a file manager does. The drag goes through the X server's drag-and-drop
// protocol to whatever window the pointer then releases it over. Prints
// "dropped" when the target took it, "refused" when not, and exits 0 a few
// seconds later; exits 1 when no drag started within 60 s.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int LingerMs = 3000;

class Source : public QWidget {
 public:
  explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("drag source"));
    setGeometry(0, 0, 120, 80);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* carried = new QMimeData;
    carried->setUrls(urls_);
    drag->setMimeData(carried);
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "dropped");
    std::fflush(stdout);
    // The target asks for the data after the drop: the source stays a while.
    QTimer::singleShot(LingerMs, [] { QApplication::exit(0); });
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (const QString& arg : QApplication::arguments().mid(1)) urls << QUrl::fromUserInput(arg);
  Source source(urls);
  source.show();
  QTimer::singleShot(60000, [] { QApplication::exit(1); });
  return QApplication::exec();
}
