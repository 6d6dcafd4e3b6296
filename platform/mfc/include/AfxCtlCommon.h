// The common-control wrappers: CSliderCtrl, CSpinButtonCtrl, CProgressCtrl, CToolTipCtrl
// (included by afxcmn.h). Thin wrappers over the controls' messages.
#pragma once

// Gives C++ call syntax to four Windows common controls: the inline methods pack their arguments
// into window messages, send them to the control and cast the reply. The classes declare no data
// members that mirror the control, so range, position, colours and tip texts live in the window
// and go away with it. A window must therefore be attached before a setter can have effect. Set
// the range before the position, since the controls fit a position to the range in force. Tooltip
// tools are identified by a window plus an id, and later calls about a tool must repeat that pair.
class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
public:
  CSliderCtrl() = default;
  // The using line that follows keeps the base Create overloads callable; without it, name lookup
  // would stop at this declaration and hide them.
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;
  virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::CreateEx;

  int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
  // TRUE in wParam asks for a redraw at the new position. A value outside the range is moved to
  // the nearer end.
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  int GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
  int GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
  void GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
  }
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
  // The minimum goes out without a redraw and the maximum carries bRedraw, so the control repaints
  // at most once: SetRange(0, 100, TRUE) sends 0 with FALSE, then 100 with TRUE.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    SendMessage(TBM_SETRANGEMAX, bRedraw, nMax);
  }
  int GetPageSize() const { return (int)SendMessage(TBM_GETPAGESIZE); }
  int SetPageSize(int nSize) { return (int)SendMessage(TBM_SETPAGESIZE, 0, nSize); }
  int GetLineSize() const { return (int)SendMessage(TBM_GETLINESIZE); }
  int SetLineSize(int nSize) { return (int)SendMessage(TBM_SETLINESIZE, 0, nSize); }
  // Works only with the TBS_AUTOTICKS style; a frequency of 10 over 0 to 100 puts a tick at every
  // tenth value.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, nFreq); }
  BOOL SetTic(int nTic) { return (BOOL)SendMessage(TBM_SETTIC, 0, nTic); }
  void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
  int GetNumTics() const { return (int)SendMessage(TBM_GETNUMTICS); }
  void GetThumbRect(LPRECT lprc) const { SendMessage(TBM_GETTHUMBRECT, 0, (LPARAM)lprc); }
  void GetChannelRect(LPRECT lprc) const { SendMessage(TBM_GETCHANNELRECT, 0, (LPARAM)lprc); }
  void SetThumbLength(int nLength) { SendMessage(TBM_SETTHUMBLENGTH, nLength); }
  int GetThumbLength() const { return (int)SendMessage(TBM_GETTHUMBLENGTH); }
  // Needs the TBS_ENABLESELRANGE style. Redraw is off for the start and on for the end, so the
  // highlight is painted once both ends are in place.
  void SetSelection(int nMin, int nMax) {
    SendMessage(TBM_SETSELSTART, FALSE, nMin);
    SendMessage(TBM_SETSELEND, TRUE, nMax);
  }
  void GetSelection(int& nMin, int& nMax) const {
    nMin = (int)SendMessage(TBM_GETSELSTART);
    nMax = (int)SendMessage(TBM_GETSELEND);
  }
  void ClearSel(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARSEL, bRedraw); }
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
  CSpinButtonCtrl() = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;
  virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::CreateEx;

  // The reply is the previous buddy's handle. In MFC, FromHandle may return a temporary object, so
  // the pointer should not be stored.
  CWnd* SetBuddy(CWnd* pWndBuddy) {
    return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)AfxSafeHwnd(pWndBuddy)));
  }
  CWnd* GetBuddy() const { return CWnd::FromHandle((HWND)SendMessage(UDM_GETBUDDY)); }
  // UDM_SETRANGE wants the upper limit in the low word and the lower in the high word, the reverse
  // of the parameters: SetRange(0, 100) sends 0x00000064. Wider limits need SetRange32.
  void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  DWORD GetRange() const { return (DWORD)SendMessage(UDM_GETRANGE); }
  void GetRange(int& lower, int& upper) const {
    DWORD r = GetRange();
    // The casts to short restore the sign of each 16-bit limit: -5 travels as 0xFFFB and would
    // read as 65531 without them.
    lower = (short)HIWORD(r);
    upper = (short)LOWORD(r);
  }
  void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper); }
  void GetRange32(int& lower, int& upper) const { SendMessage(UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper); }
  // The previous position is in the low word of the reply. Only 16 bits of nPos are sent (70000
  // would arrive as 4464), so use SetPos32 for larger values.
  int SetPos(int nPos) { return (short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0))); }
  // Returns the raw reply: the position in the low word and a nonzero high word on error. The
  // caller separates the two and casts the low word to short if positions can be negative.
  int GetPos() const { return (int)(DWORD)SendMessage(UDM_GETPOS); }
  int SetPos32(int nPos) { return (int)SendMessage(UDM_SETPOS32, 0, (LPARAM)nPos); }
  // The error flag comes back through lpbError, apart from the position, so all 32 bits of the
  // result are usable.
  int GetPos32(LPBOOL lpbError = nullptr) const { return (int)SendMessage(UDM_GETPOS32, 0, (LPARAM)lpbError); }
  BOOL SetAccel(int nAccel, UDACCEL* pAccel) { return (BOOL)SendMessage(UDM_SETACCEL, nAccel, (LPARAM)pAccel); }
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const {
    return (UINT)SendMessage(UDM_GETACCEL, nAccel, (LPARAM)pAccel);
  }
  // Accepts 10 or 16 and returns the previous base, or 0 when nBase is neither.
  int SetBase(int nBase) { return (int)SendMessage(UDM_SETBASE, nBase); }
  UINT GetBase() const { return (UINT)SendMessage(UDM_GETBASE); }
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
public:
  CProgressCtrl() = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;
  virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::CreateEx;

  // Here the lower limit takes the low word, the opposite of CSpinButtonCtrl::SetRange: 0 to 100
  // is sent as 0x00640000.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper); }
  void GetRange(int& nLower, int& nUpper) const {
    PBRANGE r{};
    // The control writes both limits into r, so the return value is ignored. The zeroed r yields 0
    // and 0 if nothing fills it.
    SendMessage(PBM_GETRANGE, TRUE, (LPARAM)&r);
    nLower = r.iLow;
    nUpper = r.iHigh;
  }
  int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
  int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, nPos); }
  // Returns the position before the move. The sum is held at the ends of the range, whereas StepIt
  // starts over.
  int OffsetPos(int nPos) { return (int)SendMessage(PBM_DELTAPOS, nPos); }
  int SetStep(int nStep) { return (int)SendMessage(PBM_SETSTEP, nStep); }
  // Advances by the SetStep amount, 10 unless changed, and begins again from the minimum once the
  // maximum is passed.
  int StepIt() { return (int)SendMessage(PBM_STEPIT); }
  COLORREF SetBarColor(COLORREF clrBar) { return (COLORREF)SendMessage(PBM_SETBARCOLOR, 0, clrBar); }
  COLORREF SetBkColor(COLORREF clrNew) { return (COLORREF)SendMessage(PBM_SETBKCOLOR, 0, clrNew); }
  int SetState(int iState) { return (int)SendMessage(PBM_SETSTATE, iState); }
  int GetState() const { return (int)SendMessage(PBM_GETSTATE); }
  // Animates only with the PBS_MARQUEE style; nInterval is the milliseconds between updates, and 0
  // picks the control's default.
  BOOL SetMarquee(BOOL fMarqueeMode, int nInterval) {
    return (BOOL)SendMessage(PBM_SETMARQUEE, fMarqueeMode, nInterval);
  }
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
public:
  CToolTipCtrl() = default;
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  using CWnd::Create;
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwStyle = 0, DWORD dwStyleEx = 0);
  using CWnd::CreateEx;

  // With the default text the control requests the string by notification when it needs one, so it
  // can vary without UpdateTipText.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  BOOL GetToolInfo(TOOLINFO* lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolInfo(LPTOOLINFO lpToolInfo) { SendMessage(TTM_SETTOOLINFOW, 0, (LPARAM)lpToolInfo); }
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const { return (int)SendMessage(TTM_GETTOOLCOUNT); }
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
  // Needed for tools not registered with TTF_SUBCLASS: the control sees the mouse only through the
  // messages passed here.
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }
  void Pop() { SendMessage(TTM_POP); }
  void Popup() { SendMessage(TTM_POPUP); }
  void Update() { SendMessage(TTM_UPDATE); }
  // TTDT_AUTOMATIC derives all three delays from one number: 500 gives 500 ms before showing, 5000
  // ms on screen and 100 ms between tools.
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, (LPARAM)nDelay); }
  // Despite its name, dwDuration selects which delay to set (a TTDT_ value); iTime is the time in
  // milliseconds and must fit the low word.
  void SetDelayTime(DWORD dwDuration, int iTime) { SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0)); }
  int GetDelayTime(DWORD dwDuration) const { return (int)SendMessage(TTM_GETDELAYTIME, dwDuration); }
  // Setting a width also enables line breaks in the tip text; -1 removes the limit.
  int SetMaxTipWidth(int iWidth) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth); }
  int GetMaxTipWidth() const { return (int)SendMessage(TTM_GETMAXTIPWIDTH); }
  void SetTipBkColor(COLORREF clr) { SendMessage(TTM_SETTIPBKCOLOR, clr); }
  void SetTipTextColor(COLORREF clr) { SendMessage(TTM_SETTIPTEXTCOLOR, clr); }
  COLORREF GetTipBkColor() const { return (COLORREF)SendMessage(TTM_GETTIPBKCOLOR); }
  COLORREF GetTipTextColor() const { return (COLORREF)SendMessage(TTM_GETTIPTEXTCOLOR); }
  BOOL SetTitle(UINT uIcon, LPCTSTR lpstrTitle) { return (BOOL)SendMessage(TTM_SETTITLEW, uIcon, (LPARAM)lpstrTitle); }
  // Applies to a tool added with TTF_TRACK, whose tip stays where TrackPosition puts it, in screen
  // coordinates, until deactivated.
  void TrackActivate(BOOL bActivate, LPTOOLINFO lpToolInfo) {
    SendMessage(TTM_TRACKACTIVATE, bActivate, (LPARAM)lpToolInfo);
  }
  void TrackPosition(int xPos, int yPos) { SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(xPos, yPos)); }

protected:
  void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};
