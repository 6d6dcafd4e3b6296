// CDialog with its modal loop, and dialog data exchange.
#pragma once

// Included by afxwin.h after CWnd.

class CDialog;

// Thrown by a failed exchange; UpdateData catches it.
class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
};
[[noreturn]] void AfxThrowUserException();

class CDataExchange {
public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0), m_bEditLastControl(FALSE) {}
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  UINT m_idLastControl;
  BOOL m_bEditLastControl;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// Dialog procedure of MFC dialogs: WM_INITDIALOG calls OnInitDialog of the CDialog attached to the
// window; everything else goes through the message map first (AfxWndProc) and then DefDlgProcW.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

#define WF_CONTINUEMODAL 0x0001
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless: the window from the template (resource of AfxFindResourceHandle), then
  // WM_INITDIALOG. FALSE when there is no such template or its creation fails.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                              void* lpDialogInit = nullptr);
  // A template in memory for DoModal (instead of a resource).
  BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr, void* lpDialogInit = nullptr);
  // Modal: disables the owner, creates, runs RunModalLoop until EndDialog; -1 without a template.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

  int RunModalLoop(DWORD dwFlags = 0);
  virtual void EndModalLoop(int nResult);
  BOOL ContinueModal() override { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
  // Keyboard messages of the dialog's windows go through IsDialogMessage.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  UINT m_nIDHelp;
  LPCTSTR m_lpszTemplateName;
  CWnd* m_pParentWnd;

protected:
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange*) {}
  CWnd* GetSafeOwnerForModal() const;
  BOOL CreateDlgIndirect(const void* lpTemplate, SIZE_T cbTemplate, CWnd* pParentWnd, HINSTANCE hInst);
  // The template named by m_lpszTemplateName, or the one given to InitModalIndirect.
  const void* LoadTemplate(SIZE_T* pcb) const;

  UINT m_nIDTemplate;
  UINT m_nFlags;
  int m_nModalResult;
  LPCDLGTEMPLATE m_lpDialogTemplate;
  void* m_lpDialogInit;
  DECLARE_MESSAGE_MAP()
};
