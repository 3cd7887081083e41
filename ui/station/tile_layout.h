// Where the tiles go: as many columns as the width holds, rows below, the
// same in every size of the window. Pixels, from the grid's top-left corner.
#pragma once

#include <cstddef>
#include <vector>

struct TileBox {
  int left, top, right, bottom;
};

struct TileLayout {
  int columns = 1;
  std::vector<TileBox> boxes;
  int height = 0;  // from the top of the first row to the bottom of the last, margins included
};

// `width`: the grid's width; `tileWidth` and `tileHeight` the size of one
// tile and `gap` the room around each. At least one column, however narrow.
TileLayout LayTiles(int width, std::size_t count, int tileWidth, int tileHeight, int gap);
