// DataFormat.h - the data folder's format, named once: the heightmap's grid
// and byte scale, the square of it that the viewer draws, and the folder's
// files. The importer writes it and the viewer reads it by these names.
#pragma once

#include <cstddef>

namespace Format {

// heightmap.raw: GridSide x GridSide bytes, row after row, one a sample.
inline constexpr int GridSide = 2048;
inline constexpr std::size_t GridSamples = std::size_t{GridSide} * GridSide;

// heightmap16.raw, beside heightmap.raw and read in its place when present:
// the same grid in the same order, each sample a signed 16-bit number in
// little-endian byte order (low byte first), 1/LevelsPerUnit world units a
// level and 0 at height 0: byte b of heightmap.raw is sample b - ZeroByte.
// heightmap.raw stays in the folder for the readers that know only it.
inline constexpr std::size_t WideSampleBytes = 2;
inline constexpr std::size_t WideHeightmapBytes = GridSamples * WideSampleBytes;  // 8,388,608

// Byte b is (b - ZeroByte) / LevelsPerUnit world units high, and one sample
// step is one world unit.
inline constexpr int ZeroByte = 98;
inline constexpr double LevelsPerUnit = 20;

// The viewer draws every DrawnStep-th sample of columns and rows
// DrawnFirst..DrawnLast (the normals reach two samples further); the rest of
// the grid is never seen.
inline constexpr int DrawnFirst = 100;
inline constexpr int DrawnLast = 1946;
inline constexpr int DrawnStep = 2;
inline constexpr int DrawnSide = DrawnLast - DrawnFirst + 1;

// The world's origin lies on this column and row.
inline constexpr int CentreSample = 1023;

// What the ground picture of an imported area is painted outside the area
// (a grey level, 0..255): the viewer lays the same ground beyond the map.
inline constexpr int PaddingGrey = 60;

// The files of a data folder: the heights and the ground picture are needed,
// the sky and the placement on the earth are not.
inline constexpr char HeightmapFile[] = "heightmap.raw";
inline constexpr char WideHeightmapFile[] = "heightmap16.raw";
inline constexpr char GroundFile[] = "ba.jpg";
inline constexpr char SkyFile[] = "sky.bmp";
inline constexpr char PlacementFileName[] = "placement.txt";

}  // namespace Format
