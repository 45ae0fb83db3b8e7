// OpenDialog.cpp - the open dialog: Qt's own dialog rather than the
// desktop's, the same under every desktop and driven by the keys alone.
#include "app/OpenDialog.h"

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

// Where the dialog starts: beside the last path chosen, else the working directory.
QString LastFolder;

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
  if (auto* shown = w.findChild<QFileDialog*>(QLatin1String(DialogName))) {
    shown->raise();
    shown->activateWindow();
    return;
  }
  if (!TakesPath()) return;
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
    LastFolder = QFileInfo(path).absolutePath();
    // After the dialog has gone: an import's progress and its boxes are the window's.
    QTimer::singleShot(0, &w, [chosen = path.toStdString()] { Form_Drop(chosen); });
  });
  dialog->open();
  // The name box has the focus: a path typed and Enter open it.
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setFocus();
}

}  // namespace Form1
