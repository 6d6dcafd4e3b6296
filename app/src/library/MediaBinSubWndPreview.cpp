// The media bin's Preview command: the selected item in a preview dialog of its kind.
#include "MediaBinSubWnd.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "PreviewAudioDialog.h"
#include "PreviewImageDialog.h"
#include "PreviewVideoDialog.h"
#include "VideoInfo.h"

// There is one slot per media kind, so a new video preview replaces the previous video dialog but
// leaves an open audio or image preview alone.
struct CMediaBinPreviews {
  std::unique_ptr<CPreviewVideoDialog> video;
  std::unique_ptr<CPreviewAudioDialog> audio;
  std::unique_ptr<CPreviewImageDialog> image;
};

namespace {

struct MonitorPick {
  CRect window;
  CRect primary;
  CRect picked;
  bool found = false;
};

// Records the primary monitor and the first enumerated monitor that overlaps the window. It
// returns TRUE even after a match, because the primary monitor may come later in the enumeration.
BOOL CALLBACK PickMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* pick = reinterpret_cast<MonitorPick*>(data);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!::GetMonitorInfoW(monitor, &mi)) return TRUE;
  if (mi.dwFlags & MONITORINFOF_PRIMARY) pick->primary = mi.rcMonitor;
  CRect both;
  if (!pick->found && both.IntersectRect(&pick->window, &mi.rcMonitor)) {
    pick->picked = mi.rcMonitor;
    pick->found = true;
  }
  return TRUE;
}

void RememberPreviewPosition(POINT point) {
  if (CMontrixApp* app = GetMontrixApp()) app->SetPreviewDialogPos(point);
}

}  // namespace

void CMediaBinSubWnd::PreviewSelected() {
  CMediaInfoManager* model = GetModel();
  if (!model) return;
  CMediaInfoVector selected;
  model->GetSelectedItems(selected);
  // An empty or multiple selection does nothing.
  if (selected.size() != 1) return;
  CMediaInfo* item = selected[0].Get();
  MonitorPick pick;
  GetWindowRect(&pick.window);
  ::EnumDisplayMonitors(nullptr, nullptr, &PickMonitor, reinterpret_cast<LPARAM>(&pick));
  if (!m_previews) m_previews = std::make_shared<CMediaBinPreviews>();
  CPreviewDialog::SetPositionSink(&RememberPreviewPosition);

  const CString name = item->GetFileName(), path = item->GetFilePath();
  CPreviewDialog* dialog = nullptr;
  int rotation = 0;
  switch (item->GetType()) {
    case 1: {
      // The old dialog is reset first because assigning from make_unique alone would construct the
      // new one while the old one still exists. The other two cases follow the same order.
      m_previews->video.reset();
      int w = item->GetWidth(), h = item->GetHeight();
      if (auto* video = dynamic_cast<CVideoInfo*>(item)) rotation = video->GetRotation();
      // A quarter turn swaps the frame size: 1920x1080 with rotation 90 or 270 is previewed as
      // 1080x1920, while 0 and 180 keep it.
      if (rotation % 90 == 0 && rotation % 180 != 0) std::swap(w, h);
      m_previews->video = std::make_unique<CPreviewVideoDialog>(name, path, w, h, item->GetDuration());
      dialog = m_previews->video.get();
      break;
    }
    case 2:
      m_previews->audio.reset();
      m_previews->audio = std::make_unique<CPreviewAudioDialog>(name, path, item->GetDuration());
      dialog = m_previews->audio.get();
      break;
    case 3:
      m_previews->image.reset();
      m_previews->image = std::make_unique<CPreviewImageDialog>(name, path, item->GetWidth(), item->GetHeight());
      dialog = m_previews->image.get();
      break;
    default: return;
  }
  CMontrixApp* app = GetMontrixApp();
  // A position stored through RememberPreviewPosition is reused for the next preview of whichever
  // kind.
  if (app && app->HasPreviewDialogPos()) {
    POINT point;
    app->GetPreviewDialogPos(&point);
    dialog->SetPlacementPoint(point);
  }
  // Audio previews get no primary monitor rectangle, unlike video and images.
  if (item->GetType() != 2) dialog->SetPlacementRect(pick.primary);
  dialog->SetPlacementRect2(pick.picked);
  // If creation fails, the dialog object stays in its slot until the next preview of that kind
  // resets it.
  if (!dialog->Create(CWnd::GetDesktopWindow())) return;
  dialog->ShowWindow(SW_SHOW);
  if (CPreviewPlayerWnd* player = dialog->GetPlayerWnd()) {
    // Start has to know the kind before Play; rotation is passed on for video alone.
    player->Start(item->GetType() == 1 ? 1 : 0, item->GetType() == 1 ? rotation : 0);
    player->Play();
  }
}
