// Video for Windows: the version export by ordinal, the compressors and their queries, AVI
// files written frame by frame and read back, and saving streams into one file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "EngineMediaWriter.h"
#include "Utf.h"
#include "Vfw.h"
#include "support/TestPrograms.h"
#include "support/TestFuzzSeed.h"
#include "support/TestTempFolder.h"

namespace {

// Exercises the AVIFile and compressor calls on real files in a temporary folder, with AVIFileInit
// and AVIFileExit around each test. Most file tests build a small video with Write, reopen it
// through AVIStreamOpenFromFileW and compare what the stream reports with what went in. The save
// tests join such a video with a generated tone, wrap both in editable streams and pass them to
// AVISaveVW, then read the result back or inspect it with ffprobe. The last test skips Write and
// feeds the reader headers put together byte by byte, so that they can declare sizes no small real
// file would have.
class VfwTest : public testing::Test {
 protected:
  void SetUp() override {
    m_folder = m_temp.Path();
    AVIFileInit();
  }
  void TearDown() override {
    AVIFileExit();
  }
  std::u16string Path(const std::string& name) const { return Utf8ToUtf16(m_folder + "/" + name); }

  // An AVI of 32 x 16 frames at `fps`, one written at each index, with the handler's compressor.
  HRESULT Write(const std::u16string& path, DWORD handler, int fps, const std::vector<LONG>& indexes) {
    PAVIFILE file = nullptr;
    HRESULT hr = AVIFileOpenW(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr);
    if (hr != AVIERR_OK) return hr;
    AVISTREAMINFOW info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    // Frames per second is dwRate / dwScale, so a scale of 1 lets the rate carry fps directly.
    info.dwRate = (DWORD)fps;
    info.rcFrame = RECT{0, 0, 32, 16};
    PAVISTREAM stream = nullptr, compressed = nullptr;
    AVICOMPRESSOPTIONS options{};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = handler;
    options.dwQuality = 7500;
    // From here a step runs only while hr is still AVIERR_OK, so the first failure is the one
    // returned, and the releases at the end run on whatever pointers were set by then.
    hr = AVIFileCreateStreamW(file, &stream, &info);
    if (hr == AVIERR_OK) hr = AVIMakeCompressedStream(&compressed, stream, &options, nullptr);
    // The negative height marks a top-down image. One 32-bit frame takes 32 * 16 * 4 = 2048 bytes,
    // the same size as the pixel buffer below.
    BITMAPINFOHEADER bih{sizeof(bih), 32, -16, 1, 32, BI_RGB, 32 * 16 * 4, 0, 0, 0, 0};
    if (hr == AVIERR_OK) hr = AVIStreamSetFormat(compressed, 0, &bih, sizeof(bih));
    std::vector<BYTE> pixels(32 * 16 * 4, 0x80);
    for (LONG index : indexes) {
      // Stops at the first refused frame and keeps its error: for {3, 2} frame 3 is written, frame
      // 2 is turned down and its code is what the caller sees.
      if (hr != AVIERR_OK) break;
      hr = AVIStreamWrite(compressed, index, 1, pixels.data(), (LONG)pixels.size(), 0, nullptr, nullptr);
    }
    // Expects at least one index, because an empty list would arrive here with hr still AVIERR_OK
    // and no frame written to lock the format.
    if (hr == AVIERR_OK) {  // the format stays once frames are written
      EXPECT_EQ(AVIStreamSetFormat(compressed, 0, &bih, sizeof(bih)), AVIERR_READONLY);
    }
    // The compressed stream goes before the stream it wraps, and the file last. Callers reopen the
    // path straight after Write, so no reference to the file may be left open here.
    if (compressed) AVIStreamRelease(compressed);
    if (stream) AVIStreamRelease(stream);
    AVIFileRelease(file);
    return hr;
  }

  CTestTempFolder m_temp{"vfw-test"};
  std::string m_folder;
};

TEST_F(VfwTest, TheVersionIsFoundByOrdinalTwo) {
  HMODULE module = LoadLibraryW(u"msvfw32.dll");
  ASSERT_NE(module, nullptr);
  using VersionProc = DWORD (*)();
  // MAKEINTRESOURCEA puts the ordinal in the pointer argument in place of a name. The cast goes
  // through void (*)() because compilers accept that type as a neutral step between unrelated
  // function pointer types.
  auto byOrdinal = reinterpret_cast<VersionProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(2))));
  ASSERT_NE(byOrdinal, nullptr);
  EXPECT_EQ(byOrdinal(), 0x010A0000u);
  EXPECT_NE(GetProcAddress(module, "VideoForWindowsVersion"), nullptr);
  // An ordinal without an export has to give null, not some neighbouring function.
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(3)), nullptr);
  FreeLibrary(module);
}

// A driver procedure that answers 0 to DRV_OPEN and 1 to anything else, so installing it can
// succeed while opening it fails.
LRESULT CALLBACK Refusing(DWORD_PTR, HDRVR, UINT msg, LPARAM, LPARAM) { return msg == DRV_OPEN ? 0 : 1; }

TEST_F(VfwTest, CompressorsAreListedAndAnswerQueries) {
  std::vector<DWORD> handlers;
  ICINFO info{};
  // A small number in place of a handler code is taken as an index. The loop ends at the first
  // index ICInfo turns down, and the comparison below fixes the order as well as the set.
  for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) handlers.push_back(info.fccHandler);
  EXPECT_EQ(handlers, (std::vector<DWORD>{mmioFOURCC('M', 'J', 'P', 'G'), mmioFOURCC('F', 'M', 'P', '4'),
                                          mmioFOURCC('X', 'V', 'I', 'D')}));
  EXPECT_TRUE(ICInfo(ICTYPE_VIDEO, mmioFOURCC('x', 'v', 'i', 'd'), &info));  // by code, any case
  EXPECT_FALSE(ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), 0, &info));
  HIC hic = ICOpen(ICTYPE_VIDEO, mmioFOURCC('F', 'M', 'P', '4'), ICMODE_QUERY);
  ASSERT_NE(hic, nullptr);
  BITMAPINFO bi{};
  // A 64 x 48 top-down 32-bit image is the accepted baseline. The queries after it change one
  // field at a time, so a refusal can be put down to that field.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(ICCompressQuery(hic, &bi, nullptr), ICERR_OK);
  bi.bmiHeader.biWidth = 63;  // MPEG-4 takes even sizes
  EXPECT_EQ(ICCompressQuery(hic, &bi, nullptr), ICERR_BADFORMAT);
  // The width goes back to an accepted value first, otherwise the refusal below could still be due
  // to 63 and would say nothing about the 16-bit depth.
  bi.bmiHeader.biWidth = 64;
  bi.bmiHeader.biBitCount = 16;
  EXPECT_EQ(ICCompressQuery(hic, &bi, nullptr), ICERR_BADFORMAT);
  EXPECT_EQ(ICGetInfo(hic, &info, sizeof(info)), (LRESULT)sizeof(ICINFO));
  EXPECT_EQ(std::u16string(info.szDescription), u"MPEG-4 part 2 (FMP4)");
  EXPECT_EQ(ICClose(hic), ICERR_OK);
  // The handle is stale by now, and the second close has to notice that and report it.
  EXPECT_EQ(ICClose(hic), ICERR_BADPARAM);
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioFOURCC('N', 'O', 'P', 'E'), ICMODE_QUERY), nullptr);
  // An installed driver that refuses to open is not opened; a code cannot be installed twice.
  DWORD code = mmioFOURCC('R', 'E', 'F', 'U');
  // ICINSTALL_FUNCTION says that the LPARAM is a procedure address, not the name of a driver.
  ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, code, (LPARAM)&Refusing, nullptr, ICINSTALL_FUNCTION));
  EXPECT_FALSE(ICInstall(ICTYPE_VIDEO, code, (LPARAM)&Refusing, nullptr, ICINSTALL_FUNCTION));
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, code, ICMODE_QUERY), nullptr);
  // Takes the code out again, so that the driver does not stay installed for later tests in the
  // same process.
  EXPECT_TRUE(ICRemove(ICTYPE_VIDEO, code, 0));
  EXPECT_FALSE(ICRemove(ICTYPE_VIDEO, mmioFOURCC('M', 'J', 'P', 'G'), 0));  // built in
}

TEST_F(VfwTest, FramesLandAtTheirIndexesAndSkippedOnesStayEmpty) {
  struct Case {
    DWORD handler;
    // The code expected on reading back. 0 stands for the uncompressed case, where the handler is
    // not compared.
    DWORD fcc;
  } cases[] = {{0, 0}, {mmioFOURCC('M', 'J', 'P', 'G'), mmioFOURCC('M', 'J', 'P', 'G')},
               {mmioFOURCC('X', 'V', 'I', 'D'), mmioFOURCC('X', 'V', 'I', 'D')}};
  for (const Case& c : cases) {
    std::u16string path = Path("frames.avi");
    // The cases share one path, so OF_CREATE has to replace the file of the case before. Indexes 2
    // and 3 are left out on purpose: three writes must still give a length of 4 + 1 = 5.
    ASSERT_EQ(Write(path, c.handler, 10, {0, 1, 4}), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFileW(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    AVISTREAMINFOW info{};
    ASSERT_EQ(AVIStreamInfoW(stream, &info, sizeof(info)), AVIERR_OK);
    EXPECT_EQ(info.fccType, streamtypeVIDEO);
    // Only the quotient is checked, since a container may state ten frames a second as a fraction
    // other than 10 / 1.
    EXPECT_EQ(info.dwRate / info.dwScale, 10u);
    EXPECT_EQ(info.dwLength, 5u) << c.handler;  // index 4 is the fifth frame
    EXPECT_EQ(info.rcFrame.right, 32);
    EXPECT_EQ(info.rcFrame.bottom, 16);
    if (c.fcc) {
      EXPECT_EQ(info.fccHandler, c.fcc);
    }
    PAVISTREAM audio = nullptr;
    // The file has a video stream only, so asking for sound gives an error and no stream to
    // release.
    EXPECT_EQ(AVIStreamOpenFromFileW(&audio, path.c_str(), streamtypeAUDIO, 0, OF_READ, nullptr), AVIERR_NODATA);
    AVIStreamRelease(stream);
  }
  // Frames go forward; an unknown compressor is refused.
  EXPECT_EQ(Write(Path("back.avi"), 0, 10, {3, 2}), AVIERR_BADPARAM);
  EXPECT_EQ(Write(Path("none.avi"), mmioFOURCC('N', 'O', 'P', 'E'), 10, {0}), AVIERR_NOCOMPRESSOR);
}

TEST_F(VfwTest, SavingInterleavesStreamsAndACancelLeavesNoFile) {
  std::u16string video = Path("video.avi"), out = Path("out.avi");
  ASSERT_EQ(Write(video, mmioFOURCC('M', 'J', 'P', 'G'), 10, {0, 1, 2, 3, 4, 5}), AVIERR_OK);
  std::string wav = m_folder + "/tone.wav";
  // 0.6 seconds of tone lasts as long as the six frames at 10 a second, so both streams end
  // together.
  ASSERT_TRUE(testmedia::WriteToneWav(wav, 0.6, 440, 0.5));
  PAVISTREAM opened[2] = {}, streams[2] = {};
  ASSERT_EQ(AVIStreamOpenFromFileW(&opened[0], video.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
  ASSERT_EQ(AVIStreamOpenFromFileW(&opened[1], Utf8ToUtf16(wav).c_str(), streamtypeAUDIO, 0, OF_READ, nullptr),
            AVIERR_OK);
  for (int i = 0; i < 2; ++i) {
    // The opened stream is released right after the editable one is made from it, so the editable
    // stream has to keep its source alive by itself.
    ASSERT_EQ(CreateEditableStream(&streams[i], opened[i]), AVIERR_OK);
    AVIStreamRelease(opened[i]);
  }
  WAVEFORMATEX format{};
  // The size goes in as the room available in the buffer and is an in-out argument, so it needs a
  // variable of its own.
  LONG size = sizeof(format);
  ASSERT_EQ(AVIStreamReadFormat(streams[1], 0, &format, &size), AVIERR_OK);
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  // The callback is a plain function pointer, which only a lambda without captures converts to. A
  // static can be used without capturing it, but it outlives one run of the test and so is cleared
  // first.
  static std::vector<int> percents;
  percents.clear();
  auto record = [](int percent) -> BOOL {
    percents.push_back(percent);
    // FALSE lets the save go on; the cancelling callback further down returns TRUE.
    return FALSE;
  };
  ASSERT_EQ(AVISaveVW(out.c_str(), nullptr, record, 2, streams, nullptr), AVIERR_OK);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  // Strictly rising: a percentage reported twice fails as much as one that goes back.
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
  PAVISTREAM check = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileW(&check, out.c_str(), streamtypeAUDIO, 0, OF_READ, nullptr), AVIERR_OK);
  AVIStreamRelease(check);
  ASSERT_EQ(AVIStreamOpenFromFileW(&check, out.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
  AVISTREAMINFOW info{};
  AVIStreamInfoW(check, &info, sizeof(info));
  EXPECT_EQ(info.dwLength, 6u);
  AVIStreamRelease(check);
  // A cancel removes what was written.
  auto cancel = [](int) -> BOOL { return TRUE; };
  std::u16string cancelled = Path("cancelled.avi");
  // Uses the same two streams again, so the complete save before must have left them readable.
  EXPECT_EQ(AVISaveVW(cancelled.c_str(), nullptr, cancel, 2, streams, nullptr), AVIERR_USERABORT);
  struct stat st {};
  // stat gives 0 only for a path it can find, so any other result is taken to mean that the file
  // is gone.
  EXPECT_NE(stat(Utf16ToUtf8(cancelled).c_str(), &st), 0);
  for (PAVISTREAM s : streams) AVIStreamRelease(s);
}

TEST_F(VfwTest, SavingFollowsTheOptionsInterleaveAndCompressor) {
  // 6 uncompressed frames at 10 a second and 0.6 s of sound, saved with options as a merge makes them.
  std::u16string video = Path("raw.avi");
  ASSERT_EQ(Write(video, 0, 10, {0, 1, 2, 3, 4, 5}), AVIERR_OK);
  std::string wav = m_folder + "/tone.wav";
  ASSERT_TRUE(testmedia::WriteToneWav(wav, 0.6, 440, 0.5));
  auto open = [&](PAVISTREAM* streams) {
    PAVISTREAM opened[2] = {};
    ASSERT_EQ(AVIStreamOpenFromFileW(&opened[0], video.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIStreamOpenFromFileW(&opened[1], Utf8ToUtf16(wav).c_str(), streamtypeAUDIO, 0, OF_READ, nullptr),
              AVIERR_OK);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(CreateEditableStream(&streams[i], opened[i]), AVIERR_OK);
      AVIStreamRelease(opened[i]);
    }
  };
  PAVISTREAM streams[2] = {};
  open(streams);
  // The format is read from the stream itself, so that the options below name exactly what the
  // sound already is and ask for no conversion.
  WAVEFORMATEX sound{};
  LONG size = sizeof(sound);
  ASSERT_EQ(AVIStreamReadFormat(streams[1], 0, &sound, &size), AVIERR_OK);
  // The order of the packets in the file by their position ("v" and "a"; a reader may read a
  // file that is not interleaved in another order), and the codec of the video.
  auto packets = [](const std::string& path) {
    // ffprobe prints one line per packet, such as "video,5120": the first letter gives the kind
    // and the number after the comma the position in the file.
    std::istringstream lines(
        ProgramOutput({"ffprobe", "-v", "error", "-show_entries", "packet=codec_type,pos", "-of", "csv=p=0", path}));
    std::vector<std::pair<long long, char>> found;
    std::string line;
    while (std::getline(lines, line)) {
      size_t comma = line.find(',');
      if (comma != std::string::npos) found.push_back({std::atoll(line.c_str() + comma + 1), line[0]});
    }
    // Pairs compare by their first member, so this sorts by file position. The letters joined
    // afterwards show the layout on disk, not the order in which ffprobe read the packets.
    std::sort(found.begin(), found.end());
    std::string order;
    for (auto& f : found) order += f.second;
    return order;
  };
  auto codec = [](const std::string& path) {
    return ProgramOutput({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "stream=codec_name", "-of",
                          "csv=p=0", path});
  };
  struct Case {
    const char* name;
    // `every` goes into dwInterleaveEvery and is also the number of frames the check expects in a
    // block. 0 selects the check for a file that is not interleaved.
    DWORD flags, every, handler;
    const char* codec;
  } cases[] = {
      {"blocks.avi", AVICOMPRESSF_INTERLEAVE | AVICOMPRESSF_VALID, 2, 0, "rawvideo\n"},
      {"whole.avi", AVICOMPRESSF_VALID, 0, 0, "rawvideo\n"},
      {"mjpeg.avi", AVICOMPRESSF_INTERLEAVE | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID, 3,
       mmioFOURCC('M', 'J', 'P', 'G'), "mjpeg\n"},
  };
  for (const Case& c : cases) {
    AVICOMPRESSOPTIONS options[2] = {};
    options[0].fccType = streamtypeVIDEO;
    options[0].fccHandler = c.handler;
    options[0].dwKeyFrameEvery = 1;
    options[0].dwQuality = 9000;
    options[1].fccType = streamtypeAUDIO;
    options[1].lpFormat = &sound;
    options[1].cbFormat = sizeof(sound);
    // Both streams get the same flags and interleave, so the two sets of options cannot contradict
    // each other.
    for (AVICOMPRESSOPTIONS& o : options) {
      o.dwFlags = c.flags;
      o.dwInterleaveEvery = c.every;
    }
    // AVISaveVW takes an array of pointers to options, one per stream and in the order of the
    // streams.
    AVICOMPRESSOPTIONS* list[2] = {&options[0], &options[1]};
    std::string out = m_folder + "/" + c.name;
    ASSERT_EQ(AVISaveVW(Utf8ToUtf16(out).c_str(), nullptr, nullptr, 2, streams, list), AVIERR_OK) << c.name;
    EXPECT_EQ(codec(out), c.codec) << c.name;
    std::string order = packets(out);
    ASSERT_EQ(std::count(order.begin(), order.end(), 'v'), 6) << c.name << " " << order;
    ASSERT_GT(std::count(order.begin(), order.end(), 'a'), 0) << c.name;
    if (c.every == 0) {
      // Not interleaved: one stream after the other.
      EXPECT_EQ(order.find('a'), 6u) << order;
      EXPECT_EQ(order.find_last_of('v'), 5u) << order;
      continue;
    }
    // Each block of `every` frames follows the sound of its span, none of the next block's.
    size_t at = 0;
    // For `every` = 2 an order of "avvavvavv" passes: `at` starts on the 'a' at 0, moves to the
    // 'v' at 1, steps over two frames and stands on the 'a' at 3 for the next block. A block may
    // open with several sound packets, since the search skips to its first 'v'.
    for (int frames = 0; frames < 6; frames += (int)c.every) {
      EXPECT_EQ(order[at], 'a') << c.name << " block at frame " << frames << ": " << order;
      at = order.find('v', at);
      ASSERT_NE(at, std::string::npos);
      for (DWORD k = 0; k < c.every && at < order.size(); ++k, ++at) EXPECT_EQ(order[at], 'v') << c.name << " " << order;
    }
  }
  // A sound format the save would have to convert is refused, not ignored.
  WAVEFORMATEX other = sound;
  // Only the sample rate differs from the stream's own format, and that alone must be enough for a
  // refusal.
  other.nSamplesPerSec = 22050;
  AVICOMPRESSOPTIONS options[2] = {};
  options[0].fccType = streamtypeVIDEO;
  options[1].fccType = streamtypeAUDIO;
  options[1].lpFormat = &other;
  options[1].cbFormat = sizeof(other);
  AVICOMPRESSOPTIONS* list[2] = {&options[0], &options[1]};
  EXPECT_EQ(AVISaveVW(Path("refused.avi").c_str(), nullptr, nullptr, 2, streams, list), AVIERR_BADFORMAT);
  for (PAVISTREAM s : streams) AVIStreamRelease(s);
}

TEST_F(VfwTest, OptionsFreeTheirGlobalBlocks) {
  AVICOMPRESSOPTIONS options{};
  // With GMEM_FIXED the returned handle is the memory's address, so it can be stored as lpFormat
  // directly.
  options.lpFormat = GlobalAlloc(GMEM_FIXED, 16);
  options.cbFormat = 16;
  AVICOMPRESSOPTIONS* list[1] = {&options};
  EXPECT_EQ(AVISaveOptionsFree(1, list), AVIERR_OK);
  // The pointer and the size are both reset, so the options no longer refer to the freed block.
  EXPECT_EQ(options.lpFormat, nullptr);
  EXPECT_EQ(options.cbFormat, 0u);
}

}  // namespace

namespace {

// Appends the low `bytes` bytes of v, lowest first unless `big` is set: 0x1234 in two bytes gives
// 34 12, or 12 34 when big. Higher bits are dropped without notice.
void Put(std::string& s, uint64_t v, int bytes, bool big = false) {
  for (int i = 0; i < bytes; ++i) s += char(v >> (8 * (big ? bytes - 1 - i : i)));
}

// A PCM WAV header of the given rate and block, with 64 bytes of silence; as RF64 (its ds64 chunk
// naming `samples`) when that is not 0.
std::string Wave(uint32_t rate, uint16_t block, uint64_t samples = 0) {
  std::string fmt;
  // Tag 1 (PCM), one channel, rate, bytes a second and block size. For a rate of 0x7FFFFFFF and a
  // block of 8 the product is 0x3FFFFFFF8, and Put keeps only 0xFFFFFFF8 of it in the 4-byte
  // field.
  Put(fmt, 1, 2), Put(fmt, 1, 2), Put(fmt, rate, 4), Put(fmt, uint64_t(rate) * block, 4), Put(fmt, block, 2);
  Put(fmt, 8u * block, 2);
  std::string body = "WAVE";
  if (samples) {
    body += "ds64";
    // The chunk's 28 bytes are three 8-byte numbers (file size, left at 0, data size and sample
    // count) and a 4-byte table length of 0.
    Put(body, 28, 4), Put(body, 0, 8), Put(body, samples * block, 8), Put(body, samples, 8), Put(body, 0, 4);
  }
  body += "fmt ";
  Put(body, fmt.size(), 4);
  body += fmt + "data";
  // In an RF64 file a 32-bit size of 0xFFFFFFFF sends the reader to the ds64 chunk for the real
  // one.
  Put(body, samples ? 0xFFFFFFFFu : 64u, 4);
  body += std::string(64, '\0');
  std::string file = samples ? "RF64" : "RIFF";
  // This size counts from "WAVE" on and leaves out the 8 bytes of tag and size before it, which is
  // why the body is finished first.
  Put(file, samples ? 0xFFFFFFFFu : body.size(), 4);
  return file + body;
}

// Matroska elements (sizes below 16 KB), and a file of one 16 x 16 video track whose segment
// declares `milliseconds`.
std::string Element(const std::string& id, const std::string& payload) {
  std::string e = id;
  // The leading bit of the size tells how many bytes it takes: 8 becomes 0x88 and 200 becomes
  // 0x40C8. 127 already takes the two-byte form, because 0xFF in one byte is reserved for an
  // unknown size.
  if (payload.size() < 127) Put(e, 0x80 | payload.size(), 1);
  else Put(e, 0x4000 | payload.size(), 2, true);
  return e + payload;
}
std::string Byte(const std::string& id, uint8_t v) { return Element(id, std::string(1, char(v))); }
std::string Matroska(double milliseconds) {
  std::string duration;
  uint64_t bits;
  // Copies the bit pattern of the double, which Put then writes high byte first, as Matroska
  // stores its floats.
  std::memcpy(&bits, &milliseconds, 8);
  Put(duration, bits, 8, true);
  std::string scale;
  // The scale is in nanoseconds per tick: 1000000 makes a tick one millisecond, so the duration
  // can be given in milliseconds.
  Put(scale, 1000000, 4, true);
  const std::string header = Element("\x1a\x45\xdf\xa3", Element("\x42\x82", "matroska") + Byte("\x42\x87", 4) +
                                                           Byte("\x42\x85", 2));
  const std::string info = Element("\x15\x49\xa9\x66", Element("\x2a\xd7\xb1", scale) + Element("\x44\x89", duration));
  const std::string video = Element("\xe0", Byte("\xb0", 16) + Byte("\xba", 16));
  const std::string track = Element("\xae", Byte("\xd7", 1) + Byte("\x73\xc5", 1) + Byte("\x83", 1) +
                                                Element("\x86", "V_MJPEG") + video);
  // The block's bytes include zeros, so the string is built with an explicit length of 8; without
  // it the text would end at the first zero.
  const std::string cluster = Element("\x1f\x43\xb6\x75", Byte("\xe7", 0) + Element("\xa3", std::string("\x81\x00\x00\x80\xff\xd8\xff\xd9", 8)));
  const std::string body = info + Element("\x16\x54\xae\x6b", track) + cluster;
  // The final 0x01 announces a size of eight bytes, of which the other seven follow. A body of 200
  // bytes would give 01 00 00 00 00 00 00 C8.
  std::string segment = "\x18\x53\x80\x67\x01";
  Put(segment, body.size(), 7, true);
  return header + segment + body;
}

}  // namespace

TEST_F(VfwTest, DeclaredRatesAndLengthsBeyondTheHeaderFieldsAreHeld) {
  struct Case {
    const char* name;
    std::string bytes;
    DWORD type;
    double rate;  // dwRate / dwScale
    DWORD length;
  } cases[] = {
      // Bytes a second past 32 bits: the rate as samples over 1.
      {"rate.wav", Wave(0x7FFFFFFF, 8), streamtypeAUDIO, 2147483647.0, 8},
      {"plain.wav", Wave(48000, 4), streamtypeAUDIO, 48000.0, 16},
      // 2^40 samples, and ten thousand million seconds at the container's rate.
      {"long.wav", Wave(8000, 2, uint64_t(1) << 40), streamtypeAUDIO, 8000.0, 0xFFFFFFFFu},
      {"long.mkv", Matroska(1e13), streamtypeVIDEO, -1, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_folder + "/" + c.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    // The fuzz target's first byte: the extension (1 .wav, 2 .mkv) and the stream kind (4: audio).
    const bool wave = std::string(c.name).find(".wav") != std::string::npos;
    WriteFuzzSeed("avi_file", c.name, c.bytes.data(), c.bytes.size(), {uint8_t(wave ? 1 | 4 : 2)});
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFileW(&stream, Utf8ToUtf16(path).c_str(), c.type, 0, OF_READ, nullptr), AVIERR_OK);
    AVISTREAMINFOW info{};
    ASSERT_EQ(AVIStreamInfoW(stream, &info, sizeof(info)), AVIERR_OK);
    // Has to come before the division below.
    ASSERT_GT(info.dwScale, 0u);
    // The video case has -1 here, which leaves its rate unchecked.
    if (c.rate > 0) {
      EXPECT_DOUBLE_EQ(double(info.dwRate) / info.dwScale, c.rate);
    }
    // Lengths past 32 bits are held at 0xFFFFFFFF, not wrapped; the low 32 bits of 2^40 would read
    // as an empty stream.
    EXPECT_EQ(info.dwLength, c.length);
    if (c.type == streamtypeAUDIO) {
      WAVEFORMATEX wf{};
      LONG size = sizeof(wf);
      ASSERT_EQ(AVIStreamReadFormat(stream, 0, &wf, &size), AVIERR_OK);
      // Worked out in double so that the product cannot wrap before it is limited: 48000 * 4 gives
      // 192000, while 2147483647 * 8 is held at 4294967295. That differs from the 0xFFFFFFF8 in
      // the header, so the header's own field must not be passed on.
      EXPECT_EQ(wf.nAvgBytesPerSec, DWORD(std::min(c.rate * wf.nBlockAlign, 4294967295.0)));
    }
    AVIStreamRelease(stream);
  }
}
