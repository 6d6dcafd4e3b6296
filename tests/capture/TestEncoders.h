// Stand-ins for the engine's encoder that the recorder hands to Grabcore: one that opens late,
// and one that refuses to open or refuses the samples after some, as a full disk would.
#pragma once

#include <atomic>

#include "QelVideoEngine.h"
#include "support/TestClock.h"

namespace capturetest {

// The engine's encoder, opening as on a loaded machine: the clock moves on while it opens.
class CLateEncoder final : public QELVE::QELVEEncoder {
 public:
  CLateEncoder(QELVE::QELVEEncoder* real, DWORD openMs) : m_real(real), m_openMs(openMs) {}
  long AddRef() override { return ++m_refs; }
  long Release() override {
    long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  bool Open(QELVE::QELVEEncoderOption* option) override {
    CTestClock::Advance(m_openMs);
    return m_real->Open(option);
  }
  bool WriteSample(int stream, QELVE::QELVEMediaSample* sample) override { return m_real->WriteSample(stream, sample); }
  bool Finish() override { return m_real->Finish(); }

 private:
  ~CLateEncoder() { m_real->Release(); }
  QELVE::QELVEEncoder* m_real;
  DWORD m_openMs;
  std::atomic<long> m_refs{1};
};

// The engine's encoder refusing to open (refuseAfter -1), or every sample after refuseAfter, as
// a full disk or a broken encoder does.
class CRefusingEncoder final : public QELVE::QELVEEncoder {
 public:
  CRefusingEncoder(QELVE::QELVEEncoder* real, int refuseAfter) : m_real(real), m_left(refuseAfter) {}
  long AddRef() override { return ++m_refs; }
  long Release() override {
    long left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  bool Open(QELVE::QELVEEncoderOption* option) override { return m_left >= 0 && m_real->Open(option); }
  bool WriteSample(int stream, QELVE::QELVEMediaSample* sample) override {
    return m_left-- > 0 && m_real->WriteSample(stream, sample);
  }
  bool Finish() override { return m_real->Finish(); }

 private:
  ~CRefusingEncoder() { m_real->Release(); }
  QELVE::QELVEEncoder* m_real;
  std::atomic<int> m_left;
  std::atomic<long> m_refs{1};
};

}  // namespace capturetest
