// a file that is not there
5 BITMAP "Missing.bmp"
