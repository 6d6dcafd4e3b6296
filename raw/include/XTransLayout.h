// The 6 x 6 colour layout that CDemosaik reads for CFA word 9 (X-Trans): colour code (0 red,
// 1 green, 2 blue) at stored row r % 6, column c % 6. A RAW decoder aligns its mosaic to it.
#pragma once

constexpr int kXTransLayout[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                     {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};
