// CFancySpinButtonCtrl: the flat spin control of the value slider: a light face with two black
// chevrons; clicks and arrow keys behave as in the standard spin control.
#pragma once

#include "afxcmn.h"

class CFancySpinButtonCtrl : public CSpinButtonCtrl {
  DECLARE_DYNAMIC(CFancySpinButtonCtrl)
 public:
  CFancySpinButtonCtrl() = default;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
