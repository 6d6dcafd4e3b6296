// orvane-trackshot <file.png>
// Draws one timeline track holding a clip of each kind, headless, into a PNG: an image, a video
// (its first frame as thumbnails), a selected audio clip with its waveform and a volume envelope of
// three points, a caption, and a video whose file is missing. The video and the sound are written
// with the video engine into a temporary folder; the skin comes from "<program folder>/theme".
// Exit code 0 when the picture was saved, 1 on bad arguments, 2 when the media could not be
// made, 4 when the file cannot be written, 5 when the caption's body or the image's thumbnail is
// not where the layout put them.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/DemoSupport.h"
#include "SkinTables.h"
#include "AppContext.h"
#include "TestViewer.h"
#include "AudioInfo.h"
#include "DibFactory.h"
#include "DpiScale.h"
#include "EngineMediaWriter.h"
#include "ImageInfo.h"
#include "MediaInfoManager.h"
#include "SkinLoader.h"
#include "TAudio.h"
#include "TCaption.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TVideo.h"
#include "Timeline.h"
#include "VideoInfo.h"
#include "Viewer.h"
#include "atlimage.h"

namespace {

const int kShotWidth = 900;
const int kShotHeight = 100;

// Room for the ruler and the track above the picture's row.
class CShotViewer : public CTestViewer {
 public:
  CShotViewer() { view = RECT{0, 0, kShotWidth, 400}; }
};

// A still image whose thumbnail is a small sunset gradient, standing for a decoded photo.
class CShotImage : public CImageInfo {
 public:
  CShotImage() : CImageInfo(u"/pictures/sunset.png") {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 120;
    bi.bmiHeader.biHeight = -90;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; px && y < 90; ++y)
      for (int x = 0; x < 120; ++x) {
        const uint32_t r = 255, g = static_cast<uint32_t>(60 + y * 2), b = static_cast<uint32_t>(40 + x);
        px[y * 120 + x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    SetState(StateReady);
  }
  ~CShotImage() override { DeleteObject(m_bitmap); }
  int32_t GetWidth() override { return 1200; }
  int32_t GetHeight() override { return 900; }
  HBITMAP GetThumbnail() override { return m_bitmap; }
  int32_t GetThumbnailWidth() override { return 120; }
  int32_t GetThumbnailHeight() override { return 90; }

 private:
  HBITMAP m_bitmap;
};

CString ShotU16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// A moving colour band over a blue-green ramp.
testmedia::FramePainter ShotPainter() {
  return [](int frame, uint8_t* bgra, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = bgra + (y * w + x) * 4;
        const bool band = (x + frame) % w < w / 4;
        p[0] = static_cast<uint8_t>(band ? 40 : 200 - y * 2);
        p[1] = static_cast<uint8_t>(band ? 200 : 80 + x);
        p[2] = static_cast<uint8_t>(band ? 240 : 30);
        p[3] = 255;
      }
  };
}

CTElement* ShotClip(CTDocument& doc, CTTrack* track, int mediaId, int begin, int end) {
  CTElementHandle clip;
  doc.CreateElement(clip, track, mediaId);
  if (!clip) return nullptr;
  clip->SetBegin(CTimeStamp(begin, 0, 30));
  clip->SetEnd(CTimeStamp(end, 0, 30));
  clip->SetInternalBegin(CTimeStamp(0, 0, 30));
  clip->SetInternalEnd(CTimeStamp(end - begin, 0, 30));
  track->AddChild(clip);
  return clip.Get();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-trackshot <file.png>\n");
    return 1;
  }
  std::error_code folderError;
  std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path(), folderError);
  char pattern[] = "/tmp/orvane-trackshot-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string folder = pattern;
  const std::string video = folder + "/beach.mp4", wav = folder + "/voice.wav";
  const bool made = testmedia::WriteVideo(video, 64, 48, 60, ShotPainter()) &&
                    testmedia::WriteToneWav(wav, 6.0, 220.0, 0.6);
  if (!made) {
    std::fprintf(stderr, "orvane-trackshot: cannot write the media\n");
    return 2;
  }

  // The program's services (none beyond the defaults here), ended in reverse order at exit.
  CAppContext context;
  SetSkinRootFolder(CString((LPCWSTR)(DemoProgramFolder() + u"/theme").c_str()));
  InitSkin(0);
  CDpiScale::OverrideDpi(96, 96);
  CDIBFactory::CreateInstance();  // thumbnails are decoded through it
  CTimeline::GetInstance()->BuildZoomTable();
  CTimeline::GetInstance()->SetZoomLevel(30);

  CShotViewer viewer;
  int result = 0;
  {
    CTDocument doc(nullptr);
    doc.SetViewer(&viewer);
    auto* bin = new CMediaInfoManager();
    doc.SetMediaInfoManager(bin);
    for (int isVirtual = 1; isVirtual >= 0; --isVirtual) {
      CTElementHandle track;
      doc.CreateTrack(track, isVirtual);
      doc.AddChild(track);
    }
    CTTrack* track = doc.GetTrack(1);

    CRefHandle<CMediaInfo> image(new CShotImage());
    CRefHandle<CMediaInfo> movie(new CVideoInfo(ShotU16(video)));
    CRefHandle<CMediaInfo> sound(new CAudioInfo(ShotU16(wav)));
    CRefHandle<CMediaInfo> missing(new CVideoInfo(u"/videos/holiday.mp4"));
    image->SetMediaId(1);
    movie->SetMediaId(2);
    sound->SetMediaId(3);
    missing->SetMediaId(4);
    const bool probed = movie->Probe() && sound->Probe();
    if (probed && !movie->GetThumbnail()) movie->Validate(0);
    if (!probed || !movie->GetThumbnail()) {
      std::fprintf(stderr, "orvane-trackshot: cannot read the media\n");
      return 2;
    }
    missing->SetState(CMediaInfo::StateMissing);
    bin->AddItems({image, movie, sound, missing});
    // The missing clip is made while its item still looks usable, as a loaded project has it.
    missing->SetState(CMediaInfo::StateReady);

    ShotClip(doc, track, 1, 0, 4);
    ShotClip(doc, track, 2, 4, 10);
    auto* audio = static_cast<CTAudio*>(ShotClip(doc, track, 3, 10, 16));
    CTElementHandle caption;
    doc.CreateElement(caption, track, -1);
    caption->SetBegin(CTimeStamp(16, 0, 30));
    caption->SetEnd(CTimeStamp(20, 0, 30));
    track->AddChild(caption);
    auto* lost = static_cast<CTMedia*>(ShotClip(doc, track, 4, 20, 25));
    missing->SetState(CMediaInfo::StateMissing);
    if (lost) lost->SetMediaUnavailable(1);

    // The waveform: the sound's levels, which the clip's worker copies into its envelope.
    static_cast<CAudioInfo*>(sound.Get())->DecodeWaveform(nullptr);
    for (int i = 0; audio && i < 1000 && !audio->AreLevelsComplete(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (audio && audio->GetVolumeLine()) {
      audio->GetVolumeLine()->AddPoint(CAudioControlPointHandle(new CAudioControlPoint(CTimeStamp(2, 0, 30), 160, 0)));
      audio->GetVolumeLine()->AddPoint(CAudioControlPointHandle(new CAudioControlPoint(CTimeStamp(4, 0, 30), 40, 1)));
      audio->SetSelected(1);
    }

    doc.SetAllTrackHeights(CDpiScale::ScaleY(90));
    doc.MoveTo(CTimeStamp());
    RECT view;
    viewer.GetViewRect(view);
    doc.Layout(view);
    if (audio) audio->LayoutVolumeLine();
    CImage picture;
    picture.Create(kShotWidth, kShotHeight, 32);
    CDC dc;
    dc.Attach(picture.GetDC());
    dc.FillSolidRect(0, 0, kShotWidth, kShotHeight, RGB(0x1E, 0x22, 0x26));
    const RECT row = track->GetClientRect();
    // The picture shows the track row from its top.
    doc.Draw(&dc, RECT{0, row.top, kShotWidth, row.top + kShotHeight});
    const RECT words = caption->GetClientRect();
    const auto* shotCaption = static_cast<const CTCaption*>(caption.Get());
    const COLORREF body = shotCaption->IsActive() ? GetSkinColor109() : GetSkinColorTimelineElementBk();
    RECT thumb = static_cast<CTMedia*>(track->GetChild(0).Get())->GetThumbnailRect();
    OffsetRect(&thumb, 0, CDpiScale::ScaleY(46) - row.top);
    const COLORREF photo = dc.GetPixel((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    if (dc.GetPixel(words.right - 4, words.top - row.top + 3) != body || GetRValue(photo) < 200 || IsRectEmpty(&thumb)) {
      std::fprintf(stderr, "orvane-trackshot: the clips are not painted where they were laid out\n");
      result = 5;
    }
    dc.Detach();
    picture.ReleaseDC();
    if (result == 0) {
      if (FAILED(picture.Save(ShotU16(argv[1]).GetString()))) {
        std::fprintf(stderr, "orvane-trackshot: cannot write %s\n", argv[1]);
        result = 4;
      } else {
        std::printf("orvane-trackshot: saved %s\n", argv[1]);
      }
    }
    bin->StopWorkers();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
