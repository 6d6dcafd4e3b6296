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
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// Makes the window of a dialog from its template. Until the window manager builds windows from
// templates, the program registers one; without it a dialog is an empty frame of its own class.
typedef HWND (*AFX_DIALOG_FACTORY)(CDialog* pDialog, HINSTANCE hInst, LPCTSTR lpszTemplateName, HWND hWndParent);
void AfxSetDialogFactory(AFX_DIALOG_FACTORY pfnFactory);
// The class name of the frames made without a factory; its procedure is AfxWndProc.
#define AFX_DIALOG_CLASS_NAME u"AfxDialog"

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

  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID) { m_nDefID = nID; }
  DWORD GetDefID() const { return m_nDefID; }

  int RunModalLoop(DWORD dwFlags = 0);
  virtual void EndModalLoop(int nResult);
  BOOL ContinueModal() override { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  UINT m_nIDHelp;
  LPCTSTR m_lpszTemplateName;
  CWnd* m_pParentWnd;

protected:
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange*) {}
  afx_msg void OnClose();
  CWnd* GetSafeOwnerForModal() const;
  HWND CreateDialogWindow(HWND hWndParent);

  UINT m_nIDTemplate;
  UINT m_nFlags;
  int m_nModalResult;
  UINT m_nDefID;
  DECLARE_MESSAGE_MAP()
};
