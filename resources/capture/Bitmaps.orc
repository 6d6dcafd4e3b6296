// The region window's pictures: the move handle (0xFEFEFE pixels are left out of the window's
// shape) and the resize handle.

143 BITMAP "RegionMove.bmp"
145 BITMAP "RegionHandle.bmp"
