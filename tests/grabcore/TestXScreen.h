// The test's own client of the X server: windows filled with colours, pointers, the pointer's
// place and the screen's outputs (RandR monitors). Every call returns after the server has done
// it. No X header is seen here (their macros clash with the program's names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTestXScreen {
 public:
  explicit CTestXScreen(const std::string& display);
  ~CTestXScreen();
  bool Open() const;

  // A mapped window without decorations at (x, y), filled with rgb (0xRRGGBB); returns its id.
  unsigned long Window(int x, int y, int width, int height, uint32_t rgb);
  void Fill(unsigned long window, int x, int y, int width, int height, uint32_t rgb);
  void Move(unsigned long window, int x, int y);
  // A pointer of width x height in one colour with its hot spot, or an invisible one (all
  // transparent), shown over every window made here.
  void SetPointer(int width, int height, int hotX, int hotY, uint32_t rgb);
  void HidePointer();
  void Warp(int x, int y);
  // The outputs become these rectangles (left, top, width, height); the first is primary and
  // holds the screen's one real output. Reset goes back to the server's own.
  void SetOutputs(const std::vector<std::vector<int>>& rects);
  void ResetOutputs();

 private:
  struct State;
  std::unique_ptr<State> m;
};
