// OpenDialog.cpp - the open dialog: Qt's own dialog rather than the
// desktop's, the same under every desktop and driven by the keys alone.
#include "app/OpenDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <string>

#include "app/DataPlaces.h"
#include "app/Drop.h"
#include "app/Window.h"

namespace Form1 {
namespace {

const char* const DialogName = "OpenDialog";

// A file dialog that also takes a data folder: Enter on one (typed or
// selected) opens it, where the dialog would go into any other folder.
class DataDialog : public QFileDialog {
 public:
  explicit DataDialog(QWidget* parent) : QFileDialog(parent) {}

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir() &&
        NotADataFolder(chosen.front().toStdString()).empty()) {
      emit fileSelected(chosen.front());
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
};

// Where the next dialog starts: the folder the last one was left in.
QString LastFolder;

QFileDialog* MadeDialog(Window& w) {
  if (auto* made = w.findChild<QFileDialog*>(QLatin1String(DialogName))) return made;
  auto* dialog = new DataDialog(&w);
  dialog->setObjectName(QLatin1String(DialogName));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Open a data folder or an elevation raster"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters(OpenFilters());
  dialog->setDirectory(LastFolder.isEmpty() ? QDir::currentPath() : LastFolder);
  QObject::connect(dialog, &QFileDialog::fileSelected, &w, [&w](const QString& path) {
    // After the dialog has gone: an import's progress and its boxes are the window's.
    QTimer::singleShot(0, &w, [chosen = path.toStdString()] { Form_Drop(chosen); });
  });
  // The keys go back to the view at once. The window is made the active one
  // here as well as asked for: with no window manager to hand the focus
  // back, an import's wait would otherwise leave no window active, and the
  // window's keys dead.
  QObject::connect(dialog, &QDialog::finished, &w, [&w, dialog] {
    LastFolder = dialog->directory().absolutePath();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.Pic1->setFocus(Qt::OtherFocusReason);
  });
  return dialog;
}

}  // namespace

QStringList OpenFilters() {
  return {
      QStringLiteral("Elevation rasters (*.tif *.tiff *.hgt *.asc *.dem *.nc *.img *.bil *.flt *.grd *.dt0 *.dt1 "
                     "*.dt2 *.vrt)"),
      QStringLiteral("GeoTIFF (*.tif *.tiff)"),
      QStringLiteral("SRTM height files (*.hgt)"),
      QStringLiteral("ESRI ASCII grids (*.asc)"),
      QStringLiteral("USGS DEM (*.dem)"),
      QStringLiteral("netCDF (*.nc)"),
      QStringLiteral("Erdas Imagine (*.img)"),
      QStringLiteral("All files (*)"),
  };
}

void ShowOpenDialog(Window& w) {
  QFileDialog* dialog = MadeDialog(w);
  if (!dialog->isVisible()) {
    if (!TakesPath()) return;
    dialog->open();
  }
  // The keys go to its name box at once, with or without a window manager
  // to hand it the focus: a path typed and Enter open it.
  dialog->raise();
  dialog->activateWindow();
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setFocus();
}

}  // namespace Form1
