// CTransitionConnectionKey: ties two transitions at the joint of two touching clips into one
// cross-over. Each transition owns its own key; the pair's keys carry equal texts. A broken key
// (flag 1) no longer joins anything and is never saved.
#pragma once

#include <cstdint>

#include "AfxString.h"

class CTransitionConnectionKey {
 public:
  explicit CTransitionConnectionKey(const CString& text) : m_strText(text) {}
  virtual ~CTransitionConnectionKey() = default;

  const CString& GetText() const { return m_strText; }
  int32_t GetFlag() const { return m_nFlag; }
  void SetFlag(int32_t flag) { m_nFlag = flag; }
  bool IsBroken() const { return m_nFlag != 0; }

 private:
  CString m_strText;
  int32_t m_nFlag = 0;
};
