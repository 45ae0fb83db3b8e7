// key_help_test.cpp - the one key table and its three readers: the key help
// dialog that F1 opens (a table a screen reader walks, closed by Escape), the
// usage text, and the man page's KEYS section.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "app/KeyTable.h"
#include "app/Window.h"

using namespace Form1;

class KeyHelpTest : public QObject {
  Q_OBJECT

 private slots:
  void f1ShowsTheTableAndEscapeClosesIt();
  void usageListsTheTable();
  void manPageListsTheTable();
};

void KeyHelpTest::f1ShowsTheTableAndEscapeClosesIt() {
  Window w(Window::Timers::Held);
  w.show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  w.Pic1->setFocus();
  QString shown, seen;
  int rows = 0;
  bool closedByTest = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    shown = dialog->objectName();
    if (auto* table = dialog->findChild<QTableWidget*>()) {
      rows = table->rowCount();
      QAccessibleInterface* access = QAccessible::queryAccessibleInterface(table);
      seen = access->text(QAccessible::Name) + " | " + table->item(rows - 1, 0)->text() + " | " +
             table->item(rows - 1, 1)->text();
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
    // A dialog that Escape leaves open would hold the test: close it, and fail.
    QTimer::singleShot(2000, [&] {
      if (QWidget* open = QApplication::activeModalWidget()) {
        closedByTest = true;
        open->close();
      }
    });
  });
  QTest::keyClick(w.Pic1, Qt::Key_F1);
  QCOMPARE(shown, QStringLiteral("KeyHelp"));
  QCOMPARE(rows, static_cast<int>(KeyActions().size()));
  const KeyAction& last = KeyActions().back();
  QCOMPARE(seen, QStringLiteral("Keys | %1 | %2").arg(last.keys, last.action));
  QTest::qWait(2100);
  QVERIFY2(!closedByTest, "Escape left the key help open");
}

void KeyHelpTest::usageListsTheTable() {
  QProcess viewer;
  viewer.start(QStringLiteral(QUARVEL_EXE), {QStringLiteral("--help")});
  QVERIFY(viewer.waitForFinished(10000));
  QCOMPARE(viewer.exitCode(), 0);
  const std::string usage = viewer.readAllStandardOutput().toStdString();
  QVERIFY2(usage.find(KeyTableText()) != std::string::npos, usage.c_str());
}

void KeyHelpTest::manPageListsTheTable() {
  QFile page(QStringLiteral(QUARVEL_SOURCE_DIR "/dist/quarvel.1.in"));
  QVERIFY(page.open(QIODevice::ReadOnly));
  const std::string text = page.readAll().toStdString();
  const std::string heading = ".SH KEYS\n";
  const std::size_t from = text.find(heading);
  QVERIFY(from != std::string::npos);
  const std::size_t start = from + heading.size(), end = text.find(".PP\n", start);
  // The section's entries are the table's, then its paragraphs.
  QCOMPARE(text.substr(start, end - start), KeyTableRoff());
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  KeyHelpTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "key_help_test.moc"
