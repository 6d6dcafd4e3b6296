/*
 * Runs an image filter on a bitmap and gives derived filters shared services: format conversion,
 * threads, alpha handling and caches. Apply is the entry: it converts the source if needed, then
 * splits the rows into bands or calls Run once, and converts the result back. Worker threads run
 * the bands with a filter object each, created by type code, while the calling thread takes the
 * last band; RunBands starts and joins them, and an atomic flag lets a failed band stop the
 * others. Failure shows as an empty output handle. Blur and HSL caches describe the current Source
 * and must be cleared before another image is used.
 */
#include "ImageFilter.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <omp.h>

#include "BlendModes.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"
#include "FilterTypes.h"

namespace {

// One flag for the whole process, atomic because Apply may read it on one thread while another
// sets it.
std::atomic<bool> g_acceleratorReady{false};

bool FormatHasAlpha(int format) { return format == DIB_FORMAT_BGRA32 || format == DIB_FORMAT_RGBA64; }

bool IsGreyFormat(int format) {
  return format == DIB_FORMAT_GREY8 || format == DIB_FORMAT_GREY16 || format == DIB_FORMAT_GREY1 ||
         format == DIB_FORMAT_GREY4;
}

// One stored row of `dib` as hue, saturation and lightness; 16-bit sources stay at 16 bits.
void HslRow(const CDIB* dib, int row, HslEntry* out) {
  const int w = dib->GetWidth();
  const BYTE* line = dib->GetScanLine(row);
  const int format = dib->GetFormat();
  if (format == DIB_FORMAT_RGBA64) {
    const WORD* p = reinterpret_cast<const WORD*>(line);  // red, green, blue, alpha words
    for (int x = 0; x < w; ++x, p += 4)
      RGBToHSL16(p[0], p[1], p[2], &out[x].hue, &out[x].saturation, &out[x].lightness);
  } else if (format == DIB_FORMAT_GREY16) {
    const WORD* p = reinterpret_cast<const WORD*>(line);
    for (int x = 0; x < w; ++x) RGBToHSL16(p[x], p[x], p[x], &out[x].hue, &out[x].saturation, &out[x].lightness);
  } else if (format == DIB_FORMAT_BGR24 || format == DIB_FORMAT_BGRA32) {
    const int n = format == DIB_FORMAT_BGR24 ? 3 : 4;
    for (int x = 0; x < w; ++x) {
      // Bytes lie blue, green, red, so the indices run 2, 1, 0. Pixel 5 starts at byte 15 with 24
      // bits and at byte 20 with 32.
      const BYTE* p = line + n * x;
      RGBToHSL8(p[2], p[1], p[0], &out[x].hue, &out[x].saturation, &out[x].lightness);
    }
  } else {
    const int top = dib->GetHeight() - 1 - row;  // GetPixelColor counts rows from the top
    for (int x = 0; x < w; ++x) {
      RGBQUAD c = dib->GetPixelColor(x, top);
      RGBToHSL8(c.rgbRed, c.rgbGreen, c.rgbBlue, &out[x].hue, &out[x].saturation, &out[x].lightness);
    }
  }
}

// While it lives, OpenMP loops started on this thread run on it alone: inside a band, so that the
// bands and the filters' own OpenMP loops share one thread budget instead of each band starting a
// full team of its own.
class CBandThreadBudget {
 public:
  // omp_set_num_threads changes the setting of the calling thread alone, so the object has to be
  // created on the thread that runs the band. Restoring matters for the caller's thread, which
  // lives on after its band.
  CBandThreadBudget() : m_saved(omp_get_max_threads()) { omp_set_num_threads(1); }
  ~CBandThreadBudget() { omp_set_num_threads(m_saved); }
  CBandThreadBudget(const CBandThreadBudget&) = delete;
  CBandThreadBudget& operator=(const CBandThreadBudget&) = delete;

 private:
  int m_saved;
};

// One banded run's meeting point. Once every started band has ended, the caller decides on this thread
// whether the run goes on; each band's thread then runs the step that follows for its own band. The
// threads wait on a condition, not in a spinning team, so nothing is left busy for the next run.
class CBandRendezvous {
 public:
  explicit CBandRendezvous(const std::function<void(int)>* after) : m_after(after) {}
  const std::function<void(int)>* After() const { return m_after; }

  void Arrive() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Counted under the lock, so AwaitBands cannot test the old value and then miss the wake-up.
    ++m_arrived;
    m_changed.notify_all();
  }
  void AwaitBands(int count) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate covers bands that arrived before the wait began; with a count of 0 it returns
    // at once.
    m_changed.wait(lock, [&] { return m_arrived >= count; });
  }
  void Release(bool go) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_released = true;
    // Set under the same lock as m_released, so a woken band reads the decision that came with the
    // release.
    m_go = go;
    m_changed.notify_all();
  }
  bool AwaitRelease() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_released; });
    return m_go;
  }

 private:
  const std::function<void(int)>* m_after;
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_arrived = 0;
  bool m_released = false;
  bool m_go = false;
};

// Argument of one worker thread. It points to a record and a rendezvous owned by others, and all
// three must outlive the thread; RunBands joins the threads before its locals go.
struct CBandWorker {
  FilterBandRecord* record = nullptr;
  CBandRendezvous* rendezvous = nullptr;
  int index = 0;
};

// Runs the band, then, if a follow-up step exists, reports its arrival and sleeps until the caller
// decides. A failed band arrives too, because BandThreadProc catches what Run throws; otherwise
// AwaitBands would wait for it forever.
unsigned __stdcall BandWorkerProc(void* argument) {
  auto* worker = static_cast<CBandWorker*>(argument);
  CImageFilter::BandThreadProc(worker->record);
  CBandRendezvous& rendezvous = *worker->rendezvous;
  if (!rendezvous.After()) return 0;
  rendezvous.Arrive();
  if (rendezvous.AwaitRelease()) {
    // An exception that left the thread procedure would end the process.
    try {
      (*rendezvous.After())(worker->index);
    } catch (...) {
    }
  }
  return 0;
}

// Waits for, closes and forgets every started worker.
void JoinWorkers(std::vector<HANDLE>& threads) {
  for (HANDLE h : threads) {
    // A thread that could not be started left a null handle.
    if (!h) continue;
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  threads.clear();
}

// Starts a worker thread per record, runs the caller's own band (`last`) on this thread and waits
// for the workers. A band that throws has no result, which fails the run once every band has ended.
// With `after`, once every band has ended `ready` runs here; if it says yes, every band's thread runs
// `after` with its band's index (the caller's band is the last one) before the run ends.
void RunBands(std::vector<FilterBandRecord>& records, const std::function<void()>& last,
              const std::function<bool()>& ready = {}, const std::function<void(int)>& after = {}) {
  CBandRendezvous rendezvous(after ? &after : nullptr);
  // Sized once up front: the threads hold pointers to the elements, which a reallocation would
  // move.
  std::vector<CBandWorker> workers(records.size());
  std::vector<HANDLE> handles;
  handles.reserve(records.size());
  int started = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    workers[i] = CBandWorker{&records[i], &rendezvous, int(i)};
    unsigned id = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &BandWorkerProc, &workers[i], 0, &id));
    handles.push_back(h);
    // Just the started threads will arrive. If one of 3 fails to start, the caller must wait for 2
    // or it would hang.
    if (h) ++started;
  }
  {
    // This scope lifts the one-thread limit as soon as the caller's band is done.
    CBandThreadBudget budget;
    try {
      last();
    } catch (...) {
    }
  }
  if (after) {
    // A worker that never started has no result, so `ready` fails the run.
    rendezvous.AwaitBands(started);
    bool go = false;
    try {
      go = ready && ready();
    } catch (...) {
    }
    // Reached even when ready throws, with go still false. The workers sleep until this call, and
    // JoinWorkers would otherwise wait for them without end.
    rendezvous.Release(go);
    if (go) {
      try {
        after(int(records.size()));
      } catch (...) {
      }
    }
  }
  JoinWorkers(handles);
}

}  // namespace

// Progress callback for worker bands: it returns the run's shared flag, 1 to carry on and 0 to
// stop, and ignores the row counts. Without a flag the band runs to its end.
int32_t BandContinue(void* continueFlag, int32_t, int32_t) {
  if (!continueFlag) return 1;
  return static_cast<std::atomic<int32_t>*>(continueFlag)->load();
}

CImageFilter::CImageFilter() = default;

CImageFilter::~CImageFilter() {
  ClearCaches();
  Source.Release();
}

void CImageFilter::SetAcceleratorReady(bool ready) { g_acceleratorReady = ready; }
bool CImageFilter::IsAcceleratorReady() { return g_acceleratorReady; }

// Turning caching off also drops what is held, which FilterAlphaChannel relies on when it switches
// images.
void CImageFilter::SetKeepCaches(int32_t keep) {
  if (keep) {
    KeepCaches = 1;
  } else {
    ClearCaches();
    KeepCaches = 0;
  }
}

// Default that leaves the result empty and the fallback flag untouched. A filter that answers true
// from HasAcceleratedPath has to override it, or Apply ends with an empty image.
CDIBHandle& CImageFilter::RunAccelerated(CDIBHandle& out, const CDIBHandle&, CFilterParams*, int32_t*) {
  out.Release();
  return out;
}

bool CImageFilter::IsFormatSupported(int format, const CFilterParams*) {
  return std::find(SupportedFormats.begin(), SupportedFormats.end(), format) != SupportedFormats.end();
}

// RegisterFilterType refuses 0, so a filter that returns true from CanRunInBands must override
// this with a registered code; otherwise no band filter can be created and the run fails.
int32_t CImageFilter::GetFilterType() { return 0; }
bool CImageFilter::CanRunInBands() { return false; }
bool CImageFilter::WritesIntoSharedOutput() { return false; }

SIZE CImageFilter::GetOutputSize(const CDIBHandle& source, const CFilterParams*) {
  return source.IsNull() ? SIZE{0, 0} : source->GetSize();
}

int32_t CImageFilter::GetNameStringID() { return IDS_FILTER_UNKNOWN; }
void CImageFilter::ReleaseSource() { Source.Release(); }
bool CImageFilter::HasAcceleratedPath(const CFilterParams*) { return false; }

// Accepting an alpha format is taken to mean that the filter handles alpha itself. One that
// accepts it but does not keep it has to override this.
bool CImageFilter::PreservesAlpha(const CFilterParams* params) {
  return IsFormatSupported(DIB_FORMAT_BGRA32, params) || IsFormatSupported(DIB_FORMAT_RGBA64, params);
}

// Extra rows a band gets on either side of its own, for filters that read neighbouring rows.
int32_t CImageFilter::GetBandOverlap(int, const CFilterParams*) { return 0; }

int32_t CImageFilter::GetThreadCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  int32_t n = int32_t(info.dwNumberOfProcessors);
  if (n < 1) n = 1;
  // A limit of -1 means none. On 8 processors a limit of 4 gives 4 and a limit of 16 gives 8.
  if (ThreadLimit != -1 && n >= ThreadLimit) return ThreadLimit;
  return n;
}

CDIBHandle& CImageFilter::ConvertToSupportedFormat(CDIBHandle& out, const CDIBHandle& source, const CFilterParams*) {
  out.Release();
  if (SupportedFormats.empty() || source.IsNull()) return out;
  int target = FindNearestDIBFormat(source->GetFormat(), SupportedFormats.data(), int(SupportedFormats.size()));
  // out stays empty here, which Apply and FilterAlphaChannel take as failure.
  if (target < 0) return out;
  out = ConvertDIBFormat(source, target);
  return out;
}

// Treats the alpha channel as a grey image, runs it through this same filter with the same
// parameters and writes it into result. False means that a step failed.
bool CImageFilter::FilterAlphaChannel(const CDIBHandle& source, const CDIBHandle& result, CFilterParams* params) {
  CDIBHandle plane = ExtractAlphaPlane(source);
  if (plane.IsNull()) return false;
  if (!IsFormatSupported(plane->GetFormat(), params)) {
    CDIBHandle converted;
    ConvertToSupportedFormat(converted, plane, params);
    plane = converted;
    if (plane.IsNull()) return false;
  }
  // The caches may still describe the colour image. The blur is found again by its radius, so
  // without this the plane could receive the blurred colours.
  SetKeepCaches(0);
  CDIBHandle filtered;
  Run(filtered, plane, params);
  // A filter may answer a grey plane with a colour image, so it is brought back to grey at the
  // depth of result.
  if (!filtered.IsNull() && !IsGreyFormat(filtered->GetFormat())) {
    int grey = result->IsHighBitDepth() ? DIB_FORMAT_GREY16 : DIB_FORMAT_GREY8;
    filtered = ConvertDIBFormat(filtered, grey);
  }
  bool ok = !filtered.IsNull() && PutAlphaPlane(filtered, result);
  // What was cached now describes the alpha plane and must not serve the next image.
  SetKeepCaches(0);
  return ok;
}

// Converts, filters and converts back; out is emptied first and stays empty on failure, including
// an exception from Run. The source's attributes are carried over to the result on both the banded
// and the unbanded path.
CDIBHandle& CImageFilter::Apply(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (source.IsNull() || !params || !source->GetHeader()) return out;
  const DWORD attributes = source->GetAttributes();
  const int sourceFormat = source->GetFormat();

  CDIBHandle work = source;
  bool converted = false;
  if (params->AllowConversion && !IsFormatSupported(sourceFormat, params)) {
    ConvertToSupportedFormat(work, source, params);
    converted = true;
    if (work.IsNull()) return out;
  }

  // Set when the conversion dropped the alpha channel or the filter does not keep it. It also
  // rules out bands below, because neither banded path restores alpha.
  bool restoreAlpha = false;
  if (FormatHasAlpha(sourceFormat))
    restoreAlpha = (converted && !FormatHasAlpha(work->GetFormat())) || !PreservesAlpha(params);

  int threads = GetThreadCount();
  const int overlap = GetBandOverlap(work->GetHeight(), params);
  const int height = source->GetHeight();
  // Never more bands than rows, so every band has at least one row of its own.
  threads = std::min(threads, height);

  // The overlap may be at most 40 percent of the height: with 100 rows an overlap of 40 passes (20
  // <= 20) and 41 does not (20 <= 18).
  const bool banded = params->AllowBands && CanRunInBands() && threads >= 2 && height >= 20 &&
                      0.2 * height <= height - 2.0 * overlap && !restoreAlpha;
  if (banded) {
    if (WritesIntoSharedOutput()) {
      ApplySharedOutput(out, source, work, converted, params, threads);
    } else if (!work->IsStriped()) {
      ApplySeparateResults(out, source, work, converted, params, threads, overlap);
    } else {
      goto unbanded;  // striped images have no contiguous rows to view
    }
    if (!out.IsNull()) out->AddAttributes(attributes);
    return out;
  }

unbanded:
  try {
    CDIBHandle result;
    if (HasAcceleratedPath(params) && IsAcceleratorReady()) {
      int32_t fallBack = 0;
      // The accelerated path receives the unconverted source; the fallback uses work, whose format
      // Run supports.
      RunAccelerated(result, source, params, &fallBack);
      if (fallBack) Run(result, work, params);
    } else {
      Run(result, work, params);
    }
    if (converted) {
      work.Release();
      if (!result.IsNull()) result = ConvertDIBFormat(result, sourceFormat);
    }
    // Comes after the conversion back, because the working format may have no alpha channel to
    // write to. An AlphaMode other than 0, 2 and 3 leaves the result as it is.
    if (!result.IsNull() && restoreAlpha) {
      if (AlphaMode == 2)
        FilterAlphaChannel(source, result, params);
      else if (AlphaMode == 0)
        CopyDIBAlpha(source, result);
      else if (AlphaMode == 3)
        SetDIBAlpha(result, 1.0f);
    }
    out = result;
  } catch (...) {
  }
  if (!out.IsNull()) out->AddAttributes(attributes);
  return out;
}

// Lets the bands write into one image, handed to them as Target. Each band sees the whole of work
// and learns its rows from FirstRow and EndRow, so nothing is stitched. The image returned is the
// one the caller's band got from Run, so Run has to hand back Target.
CDIBHandle& CImageFilter::ApplySharedOutput(CDIBHandle& out, const CDIBHandle& source, const CDIBHandle& work,
                                            bool converted, CFilterParams* params, int threads) {
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  SIZE size = GetOutputSize(work, params);
  CDIBHandle output;
  if (factory) {
    factory->GetDIB(output, size.cx, size.cy, work->GetBitCount(), work->GetColorCount(), work->GetColorTable(),
                    nullptr, work->GetFormat() == DIB_FORMAT_GREY16);
  }
  if (output.IsNull()) return out;

  // One more than the quotient, so the bands cover a height that does not divide evenly: 103 rows
  // on 4 threads give 26, and the workers take 0-26, 26-52 and 52-78, end excluded.
  const int rows = size.cy / threads + 1;
  const int workers = threads - 1;
  std::atomic<int32_t> continueFlag{1};
  // A copy, so the caller's parameters keep their own Target and rows. Target is set before the
  // workers' copies are cloned, since nothing sets it on them later.
  CFilterParams* mine = params->Clone();
  mine->Target = output;

  std::vector<FilterBandRecord> records(workers);
  for (int i = 0; i < workers; ++i) {
    FilterBandRecord& r = records[i];
    r.Source = work;
    r.FilterType = GetFilterType();
    r.Params = mine->Clone();
    // Without the clamp late bands could pass the end: 20 rows on 16 threads give 2 rows each, so
    // worker 10 starts at 20 and has an empty range.
    r.Params->FirstRow = std::clamp(i * rows, 0, int(size.cy));
    r.Params->EndRow = std::clamp(i * rows + rows, 0, int(size.cy));
    r.Params->Progress = &BandContinue;
    r.Params->ProgressData = &continueFlag;
  }

  mine->FirstRow = std::max(0, int(size.cy) - rows);
  mine->EndRow = size.cy;
  CDIBHandle result;
  RunBands(records, [&] {
    try {
      Run(result, work, mine);
    } catch (...) {
      result.Release();
    }
    if (result.IsNull()) continueFlag = 0;
  });
  bool ok = !result.IsNull();
  // One missing band would leave a hole in the shared image, so it fails the whole run.
  for (int i = 0; i < workers; ++i) {
    if (records[i].Result.IsNull()) ok = false;
    delete records[i].Params;
    records[i].Params = nullptr;
  }
  delete mine;
  records.clear();

  if (ok && converted) result = ConvertDIBFormat(result, source->GetFormat());
  if (ok) out = result;
  return out;
}

// Gives each band a view of its rows plus the overlap, lets it produce an image of its own, and
// copies the wanted rows into one output.
CDIBHandle& CImageFilter::ApplySeparateResults(CDIBHandle& out, const CDIBHandle& source, const CDIBHandle& work,
                                               bool converted, CFilterParams* params, int threads, int overlap) {
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return out;
  const int height = work->GetHeight();
  const int width = work->GetWidth();
  const int per = height / threads;
  const size_t stride = size_t(work->GetStride());
  const int workers = threads - 1;
  const BOOL grey16 = work->GetFormat() == DIB_FORMAT_GREY16;

  // Views are clipped to the image; `skip` is the overlap a view really has above its own rows.
  std::vector<CDIBHandle> views(threads);
  std::vector<int> skip(threads);
  // With 103 rows, 4 threads and an overlap of 5, per is 25. Band 1 views rows 20 to 55, end
  // excluded, and skips 5; the last views 70 to 103 and owns the remaining 28.
  for (int i = 0; i < threads; ++i) {
    int own = i * per;
    int first = std::max(0, own - overlap);
    int end = i == threads - 1 ? height : std::min(height, own + per + overlap);
    skip[i] = own - first;
    factory->CreateView(views[i], width, end - first, work->GetBitCount(), work->GetColorCount(),
                        work->GetColorTable(), grey16, work, size_t(first) * stride);
    // No thread has been started yet, so there is nothing to stop or join.
    if (views[i].IsNull()) return out;
  }

  std::atomic<int32_t> continueFlag{1};
  std::vector<FilterBandRecord> records(workers);
  for (int i = 0; i < workers; ++i) {
    FilterBandRecord& r = records[i];
    r.Source = views[i];
    r.FilterType = GetFilterType();
    // Cloned because the progress members are replaced. The caller's own params, with its own
    // callback, serves the last band on this thread.
    r.Params = params->Clone();
    r.Params->Progress = &BandContinue;
    r.Params->ProgressData = &continueFlag;
  }

  // Each band copies its own rows into the output on its own thread as soon as every band has a
  // result: the copy touches fresh pages, which one thread alone pays for slowly.
  CDIBHandle last;
  CDIBHandle output;
  std::atomic<bool> stitched{true};
  auto copyRows = [&](const CDIBHandle& band, int firstOut, int count, int bandSkip) -> bool {
    // A filter may return another shape. Equal width and bit count make the row lengths agree, and
    // the band must hold its skipped rows plus the ones to copy.
    if (band->GetWidth() != width || band->GetBitCount() != output->GetBitCount() ||
        band->GetHeight() < bandSkip + count)
      return false;
    const size_t rowBytes = size_t(output->GetStride());
    for (int r = 0; r < count; ++r)
      std::memcpy(output->GetScanLine(firstOut + r), band->GetScanLine(bandSkip + r), rowBytes);
    return true;
  };
  // Runs while the workers wait for the release, so their results can be read without a lock. The
  // output takes its depth and colours from the last band's result, as a filter may change them.
  auto ready = [&]() -> bool {
    if (last.IsNull()) return false;
    for (const FilterBandRecord& r : records)
      if (r.Result.IsNull()) return false;
    factory->GetDIB(output, width, height, last->GetBitCount(), last->GetColorCount(), last->GetColorTable(),
                    nullptr, last->GetFormat() == DIB_FORMAT_GREY16);
    return !output.IsNull();
  };
  // The bands fill separate rows and need no lock: in the example above the workers write rows 0
  // to 74 and the caller 75 to 102.
  auto stitch = [&](int i) {
    bool done = i < workers ? copyRows(records[i].Result, i * per, per, skip[i])
                            : copyRows(last, workers * per, height - workers * per, skip[threads - 1]);
    if (!done) stitched = false;
  };
  RunBands(
      records,
      [&] {
        try {
          Run(last, views[threads - 1], params);
        } catch (...) {
          last.Release();
        }
        if (last.IsNull()) continueFlag = 0;
      },
      ready, stitch);
  // output is created in ready, so it is still null when a band failed.
  bool ok = !output.IsNull() && stitched;
  for (int i = 0; i < workers; ++i) {
    delete records[i].Params;
    records[i].Params = nullptr;
  }
  views.clear();
  records.clear();
  if (!ok) return out;

  if (converted) output = ConvertDIBFormat(output, source->GetFormat());
  out = output;
  return out;
}

// Uses a filter object of its own, because Source and the caches are members that threads must not
// share. Members set on the original filter are not carried over, so what a band needs has to be
// in its Params.
unsigned __stdcall CImageFilter::BandThreadProc(void* argument) {
  auto* record = static_cast<FilterBandRecord*>(argument);
  if (!record || record->Source.IsNull() || !record->Params) return 0;
  CBandThreadBudget budget;
  CImageFilter* filter = CreateFilterByType(record->FilterType);
  if (filter) {
    CDIBHandle result;
    try {
      filter->Run(result, record->Source, record->Params);
    } catch (...) {
      result.Release();
    }
    record->Result = result;
    delete filter;
  }
  // A failed band ends the others of its run at their next report.
  if (record->Result.IsNull() && record->Params->Progress == &BandContinue && record->Params->ProgressData)
    static_cast<std::atomic<int32_t>*>(record->Params->ProgressData)->store(0);
  return 0;
}

// Returns a blurred copy of image, or of Source when image is null, and keeps it for later calls.
// The handle is null if no creator is registered for code 10 or the blur fails.
CDIBHandle CImageFilter::GetBlurredSource(float radius, int32_t variant, FilterProgressCallback progress, void* data,
                                          const CDIBHandle& image, double progressStart, double progressEnd) {
  const CDIBHandle& input = image.IsNull() ? Source : image;
  if (IsBlurCacheValid(radius)) return m_blurCache;
  ResetBlurCache();
  CImageFilter* blur = CreateFilterByType(10);
  if (!blur) return CDIBHandle();
  CGaussianBlurParams p;
  p.Radius = radius;
  p.Mode = variant;
  p.Progress = progress;
  p.ProgressData = data;
  p.ProgressStart = progressStart;
  p.ProgressEnd = progressEnd;
  blur->Apply(m_blurCache, input, &p);
  delete blur;
  // Recorded after success alone, so a failed or cancelled blur is tried again on the next call.
  if (!m_blurCache.IsNull()) m_blurRadius = radius;
  return m_blurCache;
}

bool CImageFilter::IsBlurCacheValid(float radius) const {
  // Radii 2.0 and 2.000001 share one blur; 2.0 and 2.001 do not.
  return !m_blurCache.IsNull() && std::fabs(radius - m_blurRadius) < 0.00001f;
}

void CImageFilter::ResetBlurCache() {
  m_blurCache.Release();
  m_blurRadius = -99999.0f;
}

// Returns hue, saturation and lightness of Source in stored row order, pixel x of row y at y *
// width + x. The filter owns the table until ClearCaches; null means no source or a cancelled run.
const HslEntry* CImageFilter::GetHslTable(FilterProgressCallback progress, void* data) {
  if (m_hslTable) return m_hslTable;
  if (Source.IsNull() || !Source->GetHeader()) return nullptr;
  const CDIB* source = Source.Get();
  const int w = source->GetWidth(), h = source->GetHeight();
  // Multiplied as size_t, since 50000 by 50000 pixels would overflow an int.
  auto* table = new HslEntry[size_t(w) * size_t(h)];
  std::atomic<int> done{0};
  std::atomic<bool> cancelled{false};
  // Rows run in parallel; progress (rows done of the height) is reported from the calling thread only,
  // which always has rows of its own (the first block).
#pragma omp parallel for schedule(static, 16)
  for (int y = 0; y < h; ++y) {
    // An OpenMP for loop cannot be left with break, so the remaining rows are passed over one by
    // one.
    if (cancelled.load(std::memory_order_relaxed)) continue;
    HslRow(source, y, table + size_t(y) * size_t(w));
    int rows = done.fetch_add(1) + 1;
    if (progress && omp_get_thread_num() == 0 && progress(data, rows, h) == 0) cancelled = true;
  }
  // A partial table is discarded; if stored, the next call would return it as complete.
  if (cancelled) {
    delete[] table;
    return nullptr;
  }
  m_hslTable = table;
  return m_hslTable;
}

void CImageFilter::ClearCaches() {
  ResetBlurCache();
  delete[] m_hslTable;
  // Nulled because GetHslTable tests it, and because the destructor clears once more.
  m_hslTable = nullptr;
  m_cloudCache.Clear();
  m_radialWavesCache.Clear();
  m_radialBlurCache.Clear();
  m_zoomBlurCache.Clear();
  m_dauberCache.Clear();
  m_pixelateCache.Clear();
  m_oldCache.Clear();
  m_glowingEdgesCache.Clear();
  m_rippleCache.Clear();
}

const CAppServiceSlot<CImageFilter::D2DEffectRunner> AppD2DEffectRunner{u"Direct2D effect runner"};

CDIBHandle& CImageFilter::RunD2DEffectOnDIB(CDIBHandle& out, const CDIBHandle& source, SIZE targetSize,
                                            const EffectBuilder& builder) {
  // The local shared_ptr keeps the runner alive during the call. Both it and the function inside
  // may be empty, and then out is returned empty.
  std::shared_ptr<D2DEffectRunner> runner = RequireAppService(AppD2DEffectRunner, u"ImageFilter");
  if (runner && *runner) return (*runner)(out, source, targetSize, builder);
  out.Release();
  return out;
}
