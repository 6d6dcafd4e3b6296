// CAppearanceModel: the colour appearance model the advanced colour processor edits colours in
// (CIECAM02 with this system's own matrices: the third CAT02 response is Z itself, and the last
// reverse step uses the inverse of the full CAT02 matrix). Forward gives all six correlates; the
// reverse starts from lightness, saturation and hue. Read-only after Create: Forward and Reverse
// may run on many threads at once.
#pragma once

#include <cstdint>

struct AppearanceViewingConditions {
  double whiteX, whiteY, whiteZ;  // on the scale of the XYZ values passed later
  double Yb;                      // background relative luminance
  double La;                      // adapting luminance, cd/m2
  int32_t surround;               // 1 average, 2 dim, 3 dark, 4 cut-sheet; other values average
  double D;                       // degree of adaptation; -1: from F and La
};

struct AppearanceCorrelates {
  double J, C, h, Q, M, s;
};

class CAppearanceModel {
 public:
  static CAppearanceModel* Create(const AppearanceViewingConditions& conditions);
  static void Destroy(CAppearanceModel* model);
  AppearanceCorrelates Forward(double X, double Y, double Z) const;
  void Reverse(double J, double s, double h, double& X, double& Y, double& Z) const;

  double F = 1, c = 0.69, Nc = 1;
  double n = 0, z = 0, Nbb = 0, Ncb = 0, FL = 0, D = 1;
  double Yw = 0, Aw = 0;
  double RGBw[3] = {0, 0, 0};

 private:
  CAppearanceModel() = default;
  struct Work;
  // Forward steps 1 to 4 (responses, adaptation, HPE, compression and A).
  void Steps1To4(Work& w) const;

  AppearanceViewingConditions m_conditions{};
};
