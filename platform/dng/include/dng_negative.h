// What the colour code needs of a decoded raw image: its number of colour channels and its
// analog balance (empty: none), and the host object that makes negatives.
#pragma once

#include <cstdint>
#include <memory>

#include "dng_matrix.h"

class dng_negative {
 public:
  uint32_t ColorChannels() const { return fColorChannels; }
  void SetColorChannels(uint32_t channels) { fColorChannels = channels; }
  const dng_vector& AnalogBalance() const { return fAnalogBalance; }
  void SetAnalogBalance(const dng_vector& balance) { fAnalogBalance = balance; }

 private:
  uint32_t fColorChannels = 0;
  dng_vector fAnalogBalance;
};

class dng_host {
 public:
  std::unique_ptr<dng_negative> Make_dng_negative() const { return std::make_unique<dng_negative>(); }
};
