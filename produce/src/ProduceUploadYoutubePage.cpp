/*
 * Collects the title, description, category, keywords and sharing choices for a YouTube upload and
 * packs them into m_uploadInfo. The constructor parses the category ids, and InitControls fills
 * the combo box from a separate list of captions; the two are tied by index alone. While the user
 * types, the change handlers set two limit flags that PreTranslateMessage reads to hold back
 * further keys. Validate copies the controls into members and rebuilds m_uploadInfo only when
 * there is a title and a real category.
 */
#include "ProduceUploadYoutubePage.h"

#include "DpiScale.h"
#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "SkinLoader.h"
#include "SkinTables.h"

using namespace produce;

namespace {

const int kTitleLimit = 90;           // characters, at most
const int kDescriptionLimit = 5000;   // characters, below

CString PageText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"UploadYoutube", key, defaultText); }

struct SCategoryEntry {
  LPCWSTR key;
  LPCWSTR defaultText;
};
// Captions in combo box order. Row i must describe the same category as entry i of the id table,
// so both have to be reordered or extended together: row 6, Gaming, goes with id 20.
const SCategoryEntry kCategories[16] = {
    {u"IDS_CATEGORY_ZERO", u"Choose Category"},        {u"IDS_CATEGORY_ONE", u"Autos & Vehicles"},
    {u"IDS_CATEGORY_TWO", u"Comedy"},                  {u"IDS_CATEGORY_Three", u"Education"},
    {u"IDS_CATEGORY_FOUR", u"Entertainment"},          {u"IDS_CATEGORY_FIVE", u"Film & Animation"},
    {u"IDS_CATEGORY_SIX", u"Gaming"},                  {u"IDS_CATEGORY_SEVEN", u"Howto & Style"},
    {u"IDS_CATEGORY_EIGHT", u"Music"},                 {u"IDS_CATEGORY_NINE", u"News & Politics"},
    {u"IDS_CATEGORY_TEN", u"Nonprofits & Activism"},   {u"IDS_CATEGORY_ELEVEN", u"People & Blogs"},
    {u"IDS_CATEGORY_TWELVE", u"Pets & Animals"},       {u"IDS_CATEGORY_THIRTEEN", u"Science & Technology"},
    {u"IDS_CATEGORY_FOURTEEN", u"Sports"},             {u"IDS_CATEGORY_FIFTEEN", u"Travel & Events"},
};

// Pairs in the form "id,name;". The blank name of the first pair is needed: NextToken skips
// leading delimiters, so with "-1,;2,Autos;" it would take "2,Autos" as the name and shift the
// following entries by one.
const char16_t kCategoryTable[] =
    u"-1, ;2,Autos;23,Comedy;27,Education;24,Entertainment;1,Film;20,Games;26,Howto;10,Music;25,News;"
    u"29,Nonprofit;22,People;15,Animals;28,Tech;17,Sports;19,Travel;";

// The next token up to `delimiter`, leading delimiters skipped.
CString NextToken(const CString& text, int& position, char16_t delimiter) {
  while (position < text.GetLength() && text[position] == delimiter) ++position;
  const int start = position;
  while (position < text.GetLength() && text[position] != delimiter) ++position;
  const CString token = text.Mid(start, position - start);
  // Steps over the delimiter but not past the end, so once the text is used up each later call
  // returns an empty token, which ends the loop in ParseCategoryTable.
  if (position < text.GetLength()) ++position;
  return token;
}

// The handle test lets this be asked before the window exists; the answer is then false.
bool IsChecked(const CButton& button) { return button.m_hWnd != nullptr && button.GetCheck() == BST_CHECKED; }

}  // namespace

IMPLEMENT_DYNAMIC(CProduceUploadYoutubePage, CDialog)

BEGIN_MESSAGE_MAP(CProduceUploadYoutubePage, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_EN_CHANGE(IDC_UPLOAD_TITLE, OnTitleChanged)
  ON_EN_CHANGE(IDC_UPLOAD_DESCRIPTION, OnDescriptionChanged)
END_MESSAGE_MAP()

CProduceUploadYoutubePage::CProduceUploadYoutubePage() : CProduceUploadPage(IDD_PRODUCE_UPLOAD_YOUTUBE) {
  m_categories = ParseCategoryTable(PageText(u"IDS_CATEGORY_COMMON", kCategoryTable));
}

std::vector<std::pair<CString, CString>> CProduceUploadYoutubePage::ParseCategoryTable(const CString& text) {
  std::vector<std::pair<CString, CString>> table;
  // The added blank becomes part of the first id, so "-1" is stored as " -1". That entry is the
  // placeholder at index 0, which Validate turns down, so it does not get into m_uploadInfo.
  const CString all = u" " + text;
  int position = 0;
  CString name;
  // The two delimiters take turns: the id ends at a comma, the name at a semicolon, so
  // "23,Comedy;" gives "23" and "Comedy".
  for (CString id = NextToken(all, position, u','); !id.IsEmpty(); id = NextToken(all, position, u',')) {
    const CString read = NextToken(all, position, u';');
    if (!read.IsEmpty()) name = read;  // an empty name keeps the one before
    table.emplace_back(id, name);
  }
  return table;
}

BOOL CProduceUploadYoutubePage::CreatePage(CWnd* pWizard) {
  return Create(IDD_PRODUCE_UPLOAD_YOUTUBE, pWizard);
}

void CProduceUploadYoutubePage::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_UPLOAD_GROUP, m_group);
  DDX_Control(pDX, IDC_UPLOAD_TITLE_LABEL, m_stcTitle);
  DDX_Control(pDX, IDC_UPLOAD_TITLE, m_editTitle);
  DDX_Control(pDX, IDC_UPLOAD_DESCRIPTION_LABEL, m_stcDescription);
  DDX_Control(pDX, IDC_UPLOAD_DESCRIPTION, m_editDescription);
  DDX_Control(pDX, IDC_UPLOAD_CATEGORY_LABEL, m_stcCategory);
  DDX_Control(pDX, IDC_UPLOAD_CATEGORY, m_comboCategory);
  DDX_Control(pDX, IDC_UPLOAD_KEYWORDS_LABEL, m_stcKeywords);
  DDX_Control(pDX, IDC_UPLOAD_KEYWORDS, m_editKeywords);
  DDX_Control(pDX, IDC_UPLOAD_PRIVATE, m_chkPrivate);
  DDX_Control(pDX, IDC_UPLOAD_FACEBOOK, m_chkFacebook);
  DDX_Control(pDX, IDC_UPLOAD_TWITTER, m_chkTwitter);
  DDX_Control(pDX, IDC_UPLOAD_TERMS, m_stcTerms);
  // Keep this one last: LayoutControls takes a handle in m_link as the sign that the controls are
  // attached.
  DDX_Control(pDX, IDC_UPLOAD_TERMS_LINK, m_link);
}

BOOL CProduceUploadYoutubePage::OnInitDialog() {
  CDialog::OnInitDialog();
  InitControls();
  return TRUE;
}

void CProduceUploadYoutubePage::InitControls() {
  m_group.SetTitle(PageText(u"IDS_GROUP_TEXT", u"Enter video information"), GetSkinColorGroupBoxBk(),
                   GetSkinColorGroupBoxText());
  m_stcTitle.SetText(PageText(u"IDS_TITLE", u"Title"));
  m_stcDescription.SetText(PageText(u"IDS_DESCRIPTION", u"Description"));
  m_stcCategory.SetText(PageText(u"IDS_Category", u"Category"));
  m_stcKeywords.SetText(PageText(u"IDS_KEYWORDS", u"Keywords"));
  m_stcTerms.SetText(PageText(
      u"IDS_YOUTUBE_TERMS_WARNING",
      u"By clicking \"Produce,\" you certify that you own all rights to the content or that you are authorized by the "
      u"owner to make the content publicly available on YouTube, and that it otherwise complies with the YouTube "
      u"Terms of Service located at:"));
  for (CMXStatic* label : {&m_stcTitle, &m_stcDescription, &m_stcCategory, &m_stcKeywords, &m_stcTerms}) {
    label->SetBkColor(GetSkinColorDialogBk());
    label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    label->m_bLeftSingleLine = label != &m_stcTerms;
    label->SetTextFont(SkinFontArial14);
  }
  for (CXTPEdit* edit : {&m_editTitle, &m_editDescription, &m_editKeywords}) {
    edit->SetTheme(xtpControlThemeVisualStudio2015);
    edit->SetWindowText(u"");
  }
  m_chkPrivate.SetWindowText(PageText(u"IDS_PRIVATE", u"Private"));
  m_chkFacebook.SetWindowText(PageText(u"IDS_SHARE_FACEBOOK", u"Share YouTube link on Facebook"));
  m_chkTwitter.SetWindowText(PageText(u"IDS_SHARE_TWITTER", u"Share YouTube link on Twitter"));
  // The check boxes take their state from the members, which Validate writes, while the edit boxes
  // above start empty.
  const std::pair<CXTPButton*, int32_t> checks[] = {
      {&m_chkPrivate, m_bPrivate}, {&m_chkFacebook, m_bFacebook}, {&m_chkTwitter, m_bTwitter}};
  for (const auto& check : checks) {
    check.first->SetTheme(xtpControlThemeVisualStudio2015);
    check.first->SetFont(SkinFontArial14);
    check.first->SetCheck(check.second ? BST_CHECKED : BST_UNCHECKED);
  }

  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  m_comboCategory.SetReadOnly();
  if (arrow != nullptr) m_comboCategory.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
  m_comboCategory.SetBkColor(GetSkinColorButtonBk());
  m_comboCategory.SetItemHeight(YS(22));
  m_comboCategory.ResetContent();
  // Inserted at fixed positions, because Validate uses the selected index to look up the id; a
  // sorted list would break that link.
  for (int i = 0; i < 16; ++i) m_comboCategory.InsertString(i, PageText(kCategories[i].key, kCategories[i].defaultText));
  // Index -1 is the selection field of a combo box, 0 to 15 are its list lines.
  for (int i = -1; i < 16; ++i) m_comboCategory.SetItemHeight(i, YS(22));
  m_comboCategory.SetCurSel(m_nCategoryIndex < 0 ? 0 : m_nCategoryIndex);

  // The address comes from the language file; the link opens web addresses only.
  const CString terms = PageText(u"IDS_YOUTUBE_TERMS_OF_SERVICE", u"https://www.youtube.com/t/terms");
  m_link.SetURL(terms);
  m_link.SetTipText(terms);
  m_link.SetColors(RGB(0x23, 0x71, 0xC1), RGB(0x23, 0x71, 0xC1), RGB(0x37, 0x85, 0xD5));
  LayoutControls();
}

bool CProduceUploadYoutubePage::Validate() {
  m_editTitle.GetWindowText(m_strTitle);
  m_editDescription.GetWindowText(m_strDescription);
  m_editKeywords.GetWindowText(m_strKeywords);
  m_bPrivate = IsChecked(m_chkPrivate) ? 1 : 0;
  m_nCategoryIndex = m_comboCategory.GetCurSel();
  // The table comes from translated text and may have fewer entries than the combo box, so the
  // index is checked; outside the table the id is empty.
  m_strCategoryId = m_nCategoryIndex >= 0 && m_nCategoryIndex < static_cast<int>(m_categories.size())
                        ? m_categories[static_cast<size_t>(m_nCategoryIndex)].first
                        : CString();
  m_bFacebook = IsChecked(m_chkFacebook) ? 1 : 0;
  m_bTwitter = IsChecked(m_chkTwitter) ? 1 : 0;
  if (m_strTitle.IsEmpty()) {
    ::MessageBoxW(m_hWnd, PageText(u"IDS_MESSAGE_TITLE1", u"A title is required."), GetProduceAppName(),
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // No selection counts as the placeholder.
  if (m_nCategoryIndex <= 0) {
    ::MessageBoxW(m_hWnd, PageText(u"IDS_MESSAGE_CATEGORY", u"Please select a category."), GetProduceAppName(),
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The file path is not entered on this page, so it is carried over the reset, which clears
  // whatever an earlier pass left in the other fields.
  const CString filePath = m_uploadInfo.strFilePath;
  m_uploadInfo = YoutubeUploadInfo();
  m_uploadInfo.strCode = m_strSignInCode;
  m_uploadInfo.strTitle = m_strTitle;
  m_uploadInfo.strDescription = m_strDescription;
  m_uploadInfo.strCategoryId = m_strCategoryId;
  m_uploadInfo.strKeywords = m_strKeywords;
  m_uploadInfo.strFilePath = filePath;
  m_uploadInfo.bPrivate = m_bPrivate;
  m_uploadInfo.bShareFacebook = m_bFacebook;
  m_uploadInfo.bShareTwitter = m_bTwitter;
  return true;
}

void CProduceUploadYoutubePage::OnTitleChanged() {
  CString text;
  m_editTitle.GetWindowText(text);
  // A title of 90 characters still passes; the 91st is accepted and then clears the flag, after
  // which PreTranslateMessage blocks keys.
  m_bTitleWithinLimit = text.GetLength() <= kTitleLimit ? 1 : 0;
}

void CProduceUploadYoutubePage::OnDescriptionChanged() {
  CString text;
  m_editDescription.GetWindowText(text);
  // Here the limit itself is already too much: 4999 characters set the flag, 5000 clear it.
  m_bDescriptionWithinLimit = text.GetLength() < kDescriptionLimit ? 1 : 0;
}

BOOL CProduceUploadYoutubePage::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    const bool inTitle = pMsg->hwnd == m_editTitle.m_hWnd;
    const bool inDescription = pMsg->hwnd == m_editDescription.m_hWnd;
    // Over the limit, only Backspace gets through. The test stands before the Tab and Return
    // handling, so those keys are held back too until the text is shorter.
    if (((inTitle && !m_bTitleWithinLimit) || (inDescription && !m_bDescriptionWithinLimit)) &&
        pMsg->wParam != VK_BACK)
      return TRUE;
    if (pMsg->wParam == VK_TAB) {
      const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
      // The focus does not leave the page past its first and last controls.
      if ((!shift && ::GetFocus() == m_chkTwitter.m_hWnd) || (shift && ::GetFocus() == m_editTitle.m_hWnd)) return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) {
      // The parent gets Return instead of CDialog, which would treat it as OK and end this page.
      if (CWnd* parent = GetParent()) parent->PostMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CProduceUploadYoutubePage::LayoutControls() {
  if (m_link.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  if (rc.IsRectEmpty()) return;
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  // Here right is the left edge of the input column, not a right border. With lengths unscaled and
  // a client 800 wide it is 400, and the 300 wide boxes end at 700, which leaves the same margin
  // of 100 as on the left.
  const int left = L + XS(100), right = R - XS(400);
  m_group.MoveWindow(L + XS(40), T + YS(36), R - L - XS(80), YS(300));
  m_stcTitle.MoveWindow(left, T + YS(72), XS(60), YS(20));
  m_editTitle.MoveWindow(right, T + YS(72), XS(300), YS(20));
  m_stcDescription.MoveWindow(left, T + YS(128), XS(80), YS(20));
  m_editDescription.MoveWindow(right, T + YS(128), XS(300), YS(20));
  m_stcCategory.MoveWindow(left, T + YS(184), XS(60), YS(20));
  m_comboCategory.MoveWindow(right, T + YS(184), XS(300), YS(20));
  m_stcKeywords.MoveWindow(left, T + YS(240), XS(80), YS(20));
  m_editKeywords.MoveWindow(right, T + YS(240), XS(300), YS(20));
  // Unscaled this is 120 * 2 / 3 - 22 = 58, so with L at 0 the next box starts at 100 + 58 + 50 =
  // 208. In a client 300 wide, 300 - 100 - 208 is -8, and max turns that into a width of 0.
  const int privateWidth = XS(120) * 2 / 3 - XS(22);
  m_chkPrivate.MoveWindow(L + XS(100), T + YS(274), privateWidth, YS(20));
  const int facebookLeft = L + XS(100) + privateWidth + XS(50);
  m_chkFacebook.MoveWindow(facebookLeft, T + YS(274), std::max(0, R - XS(100) - facebookLeft), YS(20));
  m_chkTwitter.MoveWindow(L + XS(100), T + YS(302), R - L - XS(200), YS(20));
  const int linkTop = B - YS(26);
  // The terms text gets what is left between the check boxes and the link: unscaled, in a client
  // 400 high, the link is at 374 and the text is 374 - 343 = 31 high.
  m_stcTerms.MoveWindow(L + XS(40), T + YS(343), R - L - XS(80), std::max(0, linkTop - (T + YS(343))));
  m_link.MoveWindow(L + XS(40), linkTop, R - L - XS(80), YS(20));
}

void CProduceUploadYoutubePage::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, GetSkinColorPanelBk());
}

BOOL CProduceUploadYoutubePage::OnEraseBkgnd(CDC*) { return TRUE; }

void CProduceUploadYoutubePage::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (cx > 0 && cy > 0) LayoutControls();
}

HBRUSH CProduceUploadYoutubePage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // Handles are compared, not pointers, because MFC may pass a temporary CWnd object for the
  // control.
  if (pWnd != nullptr && (pWnd->m_hWnd == m_chkPrivate.m_hWnd || pWnd->m_hWnd == m_chkFacebook.m_hWnd ||
                          pWnd->m_hWnd == m_chkTwitter.m_hWnd || pWnd->m_hWnd == m_link.m_hWnd)) {
    // The brush is made on first use and kept in a member, since Windows still paints with it
    // after this handler returns.
    if (m_brDialog.m_hObject == nullptr) m_brDialog.CreateSolidBrush(GetSkinColorDialogBk());
    pDC->SetBkColor(GetSkinColorDialogBk());
    pDC->SetTextColor(GetSkinColorDialogText());
    return static_cast<HBRUSH>(m_brDialog.m_hObject);
  }
  return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
