// Correlated colour temperature and tint of a chromaticity, by Robertson's isotemperature lines in
// the CIE 1960 uv plane (1,667 K and up). Tint is the offset along the isotemperature line, 3000
// per uv unit, positive towards magenta (below the blackbody locus), negative towards green.
#pragma once

#include "dng_xy_coord.h"

class dng_temperature {
 public:
  dng_temperature() = default;
  dng_temperature(double temperature, double tint) : fTemperature(temperature), fTint(tint) {}
  explicit dng_temperature(const dng_xy_coord& xy) { Set_xy_coord(xy); }

  double Temperature() const { return fTemperature; }
  double Tint() const { return fTint; }
  void SetTemperature(double temperature) { fTemperature = temperature; }
  void SetTint(double tint) { fTint = tint; }

  void Set_xy_coord(const dng_xy_coord& xy);
  // Temperatures below the table's range are taken at its lowest temperature; 0 K or an
  // infinite one at the top of the table.
  dng_xy_coord Get_xy_coord() const;

 private:
  double fTemperature = 5000.0;
  double fTint = 0.0;
};
