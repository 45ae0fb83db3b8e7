// Colouring.cpp - the ground picture: coloured from the heights, or an image
// warped or stretched onto the area.
#include "ImportSteps.h"

#include <algorithm>
#include <cstdint>

#include "SlowStep.h"
#include "format/DataFormat.h"

namespace maketerrain::dem {

namespace {

// The image's first three bands (or its one band as grey, or its palette
// expanded) as bytes.
Dataset ImageAsRgb(GDALDatasetH image) {
  // The copy is a VRT, a description of the conversion, so the pixels are converted when they are
  // read; the image it is made from has to stay open as long as the copy is used.
  CPLStringList args;
  args.AddString("-of");
  args.AddString("VRT");
  GDALRasterBandH first = GDALGetRasterBand(image, 1);
  if (first == nullptr) return {};
  const int bands = GDALGetRasterCount(image);
  // A palette counts when there are fewer than three bands. Its numbers are indexes and not
  // shades, so they are expanded into three colour bands before anything averages or interpolates
  // them.
  if (bands < 3 && GDALGetRasterColorTable(first) != nullptr) {
    args.AddString("-expand");
    args.AddString("rgb");
  } else {
    // One or two bands without a palette give band 1 three times, which is grey. With four bands
    // the first three are taken and the fourth, often an alpha, is left out.
    for (int b : bands >= 3 ? std::array{1, 2, 3} : std::array{1, 1, 1}) {
      args.AddString("-b");
      args.AddString(std::to_string(b).c_str());
    }
  }
  // The first band's type decides for all three. Without the scaling, 16-bit samples above 255
  // would all be cut to 255; -scale without numbers stretches the range found in the data to 0 to
  // 255.
  if (GDALGetRasterDataType(first) != GDT_Byte) {
    args.AddString("-ot");
    args.AddString("Byte");
    args.AddString("-scale");
  }
  return Translate(image, args);
}

// The image's window in memory, thinned by averaging when it holds more
// samples than a full reading, as the heights are.
Dataset ReadImageWindow(GDALDatasetH rgb, const Window& w, const ImportProgress& progress) {
  const double thinned = Thinning(w.xSize, w.ySize);
  // Both sides are divided by the same factor and neither drops below 2 samples: with a factor of
  // 2.5, a window of 5000 x 3 is read as 2000 x 2, as 3 / 2.5 rounds to 1.
  const int width = std::max(2, static_cast<int>(std::lround(w.xSize / thinned)));
  const int height = std::max(2, static_cast<int>(std::lround(w.ySize / thinned)));
  SlowStep step{progress, "reading the image", kImageReadingShare};
  return ReadWindow(rgb, w, width, height, "Byte", "average", step);
}

// The image warped onto the 2048-square map by both georeferences, from its
// window under the area; the area's part of it goes into `ground`, the
// padding stays as it is.
DemOutcome WarpImageOnto(const std::string& name, GDALDatasetH rgb, const Working& w, const Placement& p,
                         const ImportProgress& progress, QImage& ground) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  Dataset onto(mem ? GDALCreate(mem, "", Format::GridSide, Format::GridSide, 3, GDT_Byte, nullptr) : nullptr);
  // The target takes its spatial reference from the working heights, so a pixel of the picture and
  // the height sample at the same column and row lie at the same place.
  std::array<double, 6> gt = MapTransform(w, p);
  if (!onto || GDALSetGeoTransform(onto.get(), gt.data()) != CE_None ||
      GDALSetSpatialRef(onto.get(), GDALGetSpatialRef(w.dataset.get())) != CE_None) {
    return NotWritten(name + ": GDAL cannot make the map's picture to warp it onto: " + Reason());
  }
  // This transformer goes from the image's pixels to the map's and serves to find the window under
  // the area, so that a large image is not read whole.
  const Transformer onMap(GDALCreateGenImgProjTransformer2(rgb, onto.get(), nullptr));
  if (!onMap) return Refusal(name + ": GDAL cannot find where it lies on the area: " + Reason());
  const Extent area{static_cast<double>(p.column), static_cast<double>(p.row), static_cast<double>(p.column + p.width),
                    static_cast<double>(p.row + p.height)};
  const Dataset part = ReadImageWindow(
      rgb, WindowUnder(onMap.get(), area, GDALGetRasterXSize(rgb), GDALGetRasterYSize(rgb)), progress);
  if (!part) return Refusal(name + ": GDAL cannot read it: " + Reason());
  CPLStringList args;
  for (const char* a : {"-r", "bilinear", "-wo", "NUM_THREADS=ALL_CPUS"}) args.AddString(a);
  SlowStep step{progress, "warping the image onto the area", kImageWarpingShare};
  // The target is handed over to the warp and comes back as its result; an empty one means the
  // warp failed, and the target is gone with it.
  onto = Warp(std::move(onto), part.get(), args, step);
  if (!onto) return Refusal(name + ": GDAL cannot warp it onto the area: " + Reason());
  QImage whole(Format::GridSide, Format::GridSide, QImage::Format_RGB888);
  if (whole.isNull()) return NotWritten(name + ": there is no memory for the warped picture");
  // The spacings of 3, bytesPerLine and 1 interleave the bands as RGB888 wants them: band b of
  // column c goes to byte 3 * c + b - 1 of its row.
  if (GDALDatasetRasterIO(onto.get(), GF_Read, 0, 0, Format::GridSide, Format::GridSide, whole.bits(), Format::GridSide,
                          Format::GridSide, GDT_Byte, 3, nullptr, 3, static_cast<int>(whole.bytesPerLine()),
                          1) != CE_None) {
    return Refusal(name + ": GDAL cannot read it: " + Reason());
  }
  // Both pictures are map-sized, so the same row and column serve for both. Copying the area alone
  // keeps what the warp put outside it from covering the grey padding.
  for (int r = p.row; r < p.row + p.height; ++r) {
    std::copy_n(whole.constScanLine(r) + 3 * p.column, 3 * p.width, ground.scanLine(r) + 3 * p.column);
  }
  return {};
}

// The whole image resampled over the area, for an image or a raster without
// a georeference.
DemOutcome StretchImageOver(const std::string& name, GDALDatasetH rgb, const Placement& p,
                            const ImportProgress& progress, QImage& ground) {
  const Dataset all = ReadImageWindow(rgb, {0, 0, GDALGetRasterXSize(rgb), GDALGetRasterYSize(rgb)}, progress);
  if (!all) return Refusal(name + ": GDAL cannot read it: " + Reason());
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  // The default would be the nearest sample, which shows as blocks where a small image is
  // enlarged.
  extra.eResampleAlg = GRIORA_Bilinear;
  // Rows are packed here without padding, 3 * p.width bytes each, and the buffer starts at the
  // area's corner. Row r therefore goes to row p.row + r of the map, unlike in the warped case.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  if (GDALDatasetRasterIOEx(all.get(), GF_Read, 0, 0, GDALGetRasterXSize(all.get()), GDALGetRasterYSize(all.get()),
                            pixels.data(), p.width, p.height, GDT_Byte, 3, nullptr, 3, 3 * p.width, 1,
                            &extra) != CE_None) {
    return Refusal(name + ": GDAL cannot read it: " + Reason());
  }
  for (int r = 0; r < p.height; ++r) {
    std::copy_n(pixels.data() + static_cast<std::size_t>(r) * 3 * p.width, 3 * p.width,
                ground.scanLine(p.row + r) + 3 * p.column);
  }
  return {};
}

}  // namespace

// The ground picture: coloured from the heights, or the image laid on the area.
DemOutcome PaintGroundPicture(const DemRequest& request, const Source& s, const Working& w, const Placement& p,
                              const Map& map, const ImportProgress& progress, Ground& ground) {
  // Without an image the picture comes from the heights. The caller sets trueHeights when the unit
  // is known, and the report's wording follows it.
  if (!s.image) {
    ground.picture = PaintGround(map.land, request.seed, map.style);
    ground.how = map.style.trueHeights
                     ? "coloured by height above sea level (heights in " + s.unit.name +
                           (s.unit.assumed ? ", as the raster names no unit for them: --height-unit says otherwise"
                                           : "") +
                           "), the relief shaded in"
                     : "coloured from the heights and slopes, the relief shaded in (the heights' unit is not known: "
                       "--height-unit m colours them by height above sea level)";
    return {};
  }
  const std::string name = request.image.string();
  const Dataset rgb = ImageAsRgb(s.image.get());
  if (!rgb) return Refusal(name + ": GDAL cannot read its colours: " + Reason());
  ground.picture = QImage(Format::GridSide, Format::GridSide, QImage::Format_RGB888);
  if (ground.picture.isNull()) return NotWritten(name + ": there is no memory for the ground picture");
  // A new QImage's pixels are uninitialised, and both ways of laying the image write inside the
  // area alone, so the padding has to be filled before them.
  ground.picture.fill(QColor(kPaddingGrey, kPaddingGrey, kPaddingGrey));
  DemOutcome laid;
  // The warp needs both georeferences. If the image has one, the message below blames the
  // elevation raster; if neither has, it names the image.
  if (HasGeoreference(s.image.get()) && HasGeoreference(s.dataset.get())) {
    ground.how = name + ", warped onto the area by both georeferences";
    laid = WarpImageOnto(name, rgb.get(), w, p, progress, ground.picture);
  } else {
    ground.how = name + ", stretched over the whole area (" +
                 (HasGeoreference(s.image.get()) ? "the elevation raster" : "the image") + " has no georeference)";
    laid = StretchImageOver(name, rgb.get(), p, progress, ground.picture);
  }
  // The picture may be half made at this point; the import ends on this outcome before anything is
  // written from it.
  if (!laid.ok()) return laid;
  // Where the heights have no data the picture has none either.
  for (int r = p.row; r < p.row + p.height; ++r) {
    uchar* line = ground.picture.scanLine(r);
    for (int c = p.column; c < p.column + p.width; ++c) {
      // The mask covers the whole map, not just the area, so it is indexed by map row and column:
      // row 2, column 5 is entry 2 * 2048 + 5 = 4101, and its pixel is bytes 15 to 17 of the line.
      if (map.style.inArea[static_cast<std::size_t>(r) * Format::GridSide + static_cast<std::size_t>(c)] == 0) {
        std::fill_n(line + 3 * c, 3, kPaddingGrey);
      }
    }
  }
  return {};
}

}  // namespace maketerrain::dem
