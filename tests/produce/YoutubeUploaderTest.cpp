// The upload client against the video site played on a loopback HTTPS server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "DualRegKey.h"
#include "ProduceTestSupport.h"
#include "Utf.h"
#include "YoutubeUploader.h"
#include "support/LoopbackVideoSite.h"
#include "support/TestClock.h"

namespace {

// Records what the uploader tells its caller, so a test can check the whole sequence after
// UploadFile returns. It also stands in for a user who cancels: the answer is no at exactly one
// chosen check.
struct CRecordingCallback : IUploadFileCallback {
  std::vector<uint32_t> progress;
  int checks = 0;
  // The counter is raised before it is compared, so the first check is number 1 and 0 can never
  // match.
  int cancelAtCheck = 0;  // 0: never
  std::vector<UploadResult> results;
  void OnProgress(uint32_t percent) override { progress.push_back(percent); }
  // Only the chosen check answers false; a later one would answer true again. An uploader that
  // kept asking after a refusal would therefore carry on, and the count in checks would show it.
  bool ShouldContinue() override { return ++checks != cancelAtCheck; }
  // Copies the result, so the tests don't depend on how long the uploader keeps the object behind
  // the pointer. Collecting in a vector lets them assert that exactly one result arrived.
  void OnFinished(const UploadResult* result) override { results.push_back(*result); }
};

// Replaces the uploader's two hooks that would hold up a test run: messages are collected instead
// of shown, and the pause between share pages is counted instead of waited for.
class CTestUploader : public CYoutubeUploader {
 public:
  using CYoutubeUploader::CYoutubeUploader;
  std::vector<CString> messages;
  int pauses = 0;

 protected:
  void ShowMessage(const CString& text) override { messages.push_back(text); }
  void PauseBetweenPages() override { ++pauses; }
};

// Where each named header comes among the request's headers; -1 when missing.
int HeaderIndex(const SLoopbackRequest& request, const std::string& name) {
  // Header names are compared without regard to case, as HTTP defines them, and the first match
  // wins.
  for (size_t i = 0; i < request.headers.size(); ++i) {
    if (strcasecmp(request.headers[i].first.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Checks relative order only, so other headers may stand between the named ones: Host at 0,
// Content-Length at 2 and Content-Type at 3 pass.
void ExpectHeaderOrder(const SLoopbackRequest& request, const std::vector<std::string>& names) {
  // Starting at -1 makes a missing first header fail too, because HeaderIndex gives -1 and -1 is
  // not greater than -1.
  int last = -1;
  for (const std::string& name : names) {
    const int index = HeaderIndex(request, name);
    EXPECT_GT(index, last) << name << " out of order in " << request.path;
    // After a missing header this falls back to -1, so one gap is reported once and does not fail
    // the headers that follow it.
    last = index;
  }
}

// Points the uploader at a loopback site that plays all six endpoints, and fills in upload details
// whose characters need escaping. Tests change m_settings or m_info before building an uploader
// from them.
class YoutubeUploaderTest : public ProduceTest {
 protected:
  void SetUp() override {
    ProduceTest::SetUp();
    ASSERT_TRUE(m_site.Started());
    // The old value is copied into a string before setenv below, because the pointer from getenv
    // may not survive a change of the environment. m_hadCa remembers whether the variable existed
    // at all, so TearDown can remove it again instead of leaving it empty.
    const char* old = getenv("ORVANE_NET_CA_FILE");
    m_oldCa = old ? old : "";
    m_hadCa = old != nullptr;
    // The uploader speaks HTTPS to the loopback server, whose certificate is accepted only through
    // this CA file; it has to be set before the first request.
    setenv("ORVANE_NET_CA_FILE", m_site.Server().CaFile().c_str(), 1);
    const CString authority = U16(m_site.Authority());
    m_settings = YoutubeUploadSettings::Defaults();
    // All the endpoints share one authority, so the tests tell requests apart by path and not by
    // host.
    for (YoutubeEndpoint* endpoint : {&m_settings.auth, &m_settings.token, &m_settings.api, &m_settings.watch,
                                      &m_settings.facebook, &m_settings.twitter})
      *endpoint = YoutubeEndpoint::Parse(authority);
    m_info.strCode = u"4/granted-code";
    // The quotes and line break here, and the backslash and tab in the description, each need
    // their own JSON escape in the start request.
    m_info.strTitle = u"My \"trip\"\nday two";
    m_info.strDescription = u"Back\\slash and tab\there";
    m_info.strCategoryId = u"22";
    // Leading, doubled and trailing commas, and a space before c: the tags sent must be "a", "b"
    // and " c".
    m_info.strKeywords = u",a,,b, c,";
  }
  void TearDown() override {
    if (m_hadCa) setenv("ORVANE_NET_CA_FILE", m_oldCa.c_str(), 1);
    else unsetenv("ORVANE_NET_CA_FILE");
    ProduceTest::TearDown();
  }

  // A file of `size` bytes of a repeating pattern.
  std::string MakeFile(size_t size) {
    std::string content(size, '\0');
    // The second term keeps blocks from looking alike. With i * 7 alone the bytes would repeat
    // every 256; with it, byte 0 is 0 and byte 256 is 1, so a piece sent twice or out of place
    // changes the comparison.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string path = m_folder + "/video.mp4";
    WriteFile(path, content);
    // Each call writes the same path and points m_info at it. The content is returned so that a
    // test can compare it with the body the server received.
    m_info.strFilePath = U16(path);
    return content;
  }

  // Matches the path without its query and keeps the order of the server's list. The start of an
  // upload and the upload itself share a path, so they come back as entries 0 and 1.
  std::vector<SLoopbackRequest> Requests(const std::string& path) {
    std::vector<SLoopbackRequest> found;
    for (const SLoopbackRequest& request : m_site.Server().Requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  // GoogleTest builds a new fixture for each test, so the site's request list starts empty there.
  // Inside one test that loops over cases it keeps growing.
  CLoopbackVideoSite m_site;
  YoutubeUploadSettings m_settings;
  YoutubeUploadInfo m_info;
  std::string m_oldCa;
  bool m_hadCa = false;
};

TEST_F(YoutubeUploaderTest, WholeFlowSendsTheRequestsAndGivesTheWatchLink) {
  const std::string content = MakeFile(20000);
  // Holds a slash, a space, an ampersand and an equals sign, which must reach the token request as
  // %2F, +, %26 and %3D.
  m_info.strCode = u"4/a b&scope=x";
  CRecordingCallback callback;
  CTestUploader uploader(m_settings);
  ASSERT_TRUE(uploader.UploadFile(m_info, &callback));

  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].nStatus, 0);
  EXPECT_EQ(callback.results[0].nCode, 0);
  EXPECT_TRUE(callback.results[0].strText.IsEmpty());
  EXPECT_EQ(U8(callback.results[0].strLink), "https://" + m_site.Authority() + "/watch?v=vid_42-X");
  // Two full pieces and an empty last one: 0, 50, 100 after the empty piece, 100 at the end.
  EXPECT_EQ(callback.progress, (std::vector<uint32_t>{0, 50, 100, 100}));

  const auto tokens = Requests("/o/oauth2/token");
  ASSERT_EQ(tokens.size(), 1u);
  const SLoopbackRequest& token = tokens[0];
  EXPECT_EQ(token.method, "POST");
  ExpectHeaderOrder(token, {"Host", "Content-Length", "Content-Type"});
  EXPECT_EQ(token.Header("Host"), m_site.Authority());
  EXPECT_EQ(token.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(token.Header("User-Agent"), "");
  // Every value form-encoded: the code's '&' and '=' add no fields.
  EXPECT_EQ(token.body, "code=4%2Fa+b%26scope%3Dx&client_id=" + U8(m_settings.strClientId) +
                            "&client_secret=" + U8(m_settings.strClientSecret) +
                            "&redirect_uri=urn%3Aietf%3Awg%3Aoauth%3A2.0%3Aoob&grant_type=authorization_code");
  // The length counts the encoded body, not the raw values.
  EXPECT_EQ(token.Header("Content-Length"), std::to_string(token.body.size()));

  const auto uploads = Requests("/upload/youtube/v3/videos");
  ASSERT_EQ(uploads.size(), 2u);
  const SLoopbackRequest& start = uploads[0];
  EXPECT_EQ(start.query, "uploadType=resumable&part=snippet,status,contentDetails");
  ExpectHeaderOrder(start, {"Host", "Authorization", "Content-Length", "Content-Type", "x-upload-content-length",
                            "X-Upload-Content-Type"});
  EXPECT_EQ(start.Header("Authorization"), "Bearer ya29.test-token");
  EXPECT_EQ(start.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(start.Header("x-upload-content-length"), "20000");
  EXPECT_EQ(start.Header("X-Upload-Content-Type"), "video/*");
  // The whole body is compared as text, which pins the order of the JSON fields, the escapes and
  // the closing line break.
  EXPECT_EQ(start.body,
            "{\"snippet\":{\"title\":\"My \\\"trip\\\"\\nday two\",\"description\":\"Back\\\\slash and tab\\there\","
            "\"tags\":[\"a\",\"b\",\" c\"],\"categoryId\":\"22\"},\"status\":{\"privacyStatus\":\"public\"}}\r\n");

  const SLoopbackRequest& upload = uploads[1];
  // The upload_id in the query shows that the second request went to the address the site handed
  // out in answer to the start.
  EXPECT_EQ(upload.query, std::string("uploadType=resumable&upload_id=") + CLoopbackVideoSite::UploadId());
  ExpectHeaderOrder(upload, {"Host", "Authorization", "Connection", "Content-Length", "Content-Type"});
  EXPECT_EQ(upload.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.0; Windows NT 5.0)");
  EXPECT_EQ(upload.Header("Content-Type"), "video/*");
  EXPECT_EQ(upload.Header("Content-Length"), "20000");
  // Compared inside EXPECT_TRUE so that a failure prints the received size instead of 20000 bytes
  // of binary data.
  EXPECT_TRUE(upload.body == content) << "the server received " << upload.body.size() << " bytes";
  EXPECT_TRUE(uploader.messages.empty());
  EXPECT_TRUE(Launches().empty());
}

// Keywords are split at commas and empty pieces are dropped, but spaces stay: "a, b" gives "a" and
// " b".
TEST_F(YoutubeUploaderTest, KeywordsBecomeTags) {
  struct SCase {
    const char* keywords;
    std::vector<std::string> tags;
  };
  const SCase cases[] = {
      {"a,b", {"a", "b"}}, {",a,,b,", {"a", "b"}}, {"", {""}}, {",,", {""}}, {"a, b", {"a", " b"}},
  };
  for (const SCase& c : cases) EXPECT_EQ(CYoutubeUploader::KeywordTags(c.keywords), c.tags) << c.keywords;
}

TEST_F(YoutubeUploaderTest, PrivateUploadOfAnOddSizeReportsEveryPiece) {
  // 25001 bytes go out as 10000, 10000 and 5001. The last piece is short, so no empty one follows
  // and 100 is reported once.
  const std::string content = MakeFile(25001);
  m_info.bPrivate = 1;
  m_info.strKeywords.Empty();
  CRecordingCallback callback;
  CTestUploader uploader(m_settings);
  ASSERT_TRUE(uploader.UploadFile(m_info, &callback));
  // 10000 of 25001 is 39.998 percent and 20000 is 79.997, so 40 and 80 hold only if the percentage
  // is not cut down to a whole number.
  EXPECT_EQ(callback.progress, (std::vector<uint32_t>{0, 40, 80, 100}));
  const auto uploads = Requests("/upload/youtube/v3/videos");
  ASSERT_EQ(uploads.size(), 2u);
  // Without keywords the tags field is still sent, as a list holding one empty string.
  EXPECT_NE(uploads[0].body.find("\"tags\":[\"\"]"), std::string::npos);
  EXPECT_NE(uploads[0].body.find("\"privacyStatus\":\"private\""), std::string::npos);
  EXPECT_TRUE(uploads[1].body == content);
}

// Breaks the exchange at one step per case and checks the code, the text and how far the uploader
// got.
TEST_F(YoutubeUploaderTest, EachFailureEndsWithItsCode) {
  struct SCase {
    const char* name;
    void (*change)(CLoopbackVideoSite::SBehaviour&);
    int code;
    const char* text;
    // One request means it stopped at the token, two at the start of the upload, three at the
    // upload itself. The case without a location still expects three.
    size_t requests;  // requests the server saw
  };
  const SCase cases[] = {
      {"token refused", [](CLoopbackVideoSite::SBehaviour& b) { b.tokenStatus = 400; }, 2, "Invalid Request Param.", 1},
      // Checked right after the token answer, so it does not read as a missing channel.
      {"no token", [](CLoopbackVideoSite::SBehaviour& b) { b.accessToken.clear(); }, 9, "Authenticate Failed.", 1},
      {"no channel", [](CLoopbackVideoSite::SBehaviour& b) { b.startStatus = 401; }, 6,
       "You need to create a YouTube channel before you can upload videos.", 2},
      {"no location", [](CLoopbackVideoSite::SBehaviour& b) { b.omitLocation = true; }, 5, "No response.", 3},
      {"upload refused", [](CLoopbackVideoSite::SBehaviour& b) { b.uploadStatus = 500; }, 5, "No response.", 3},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so one case's change does not carry over into the next.
    CLoopbackVideoSite::SBehaviour behaviour;
    c.change(behaviour);
    m_site.Set(behaviour);
    // The server's list runs on through all the cases, so only the growth since this point belongs
    // to the current one.
    const size_t before = m_site.Server().Requests().size();
    MakeFile(12345);
    CRecordingCallback callback;
    CTestUploader uploader(m_settings);
    EXPECT_FALSE(uploader.UploadFile(m_info, &callback));
    ASSERT_EQ(callback.results.size(), 1u);
    EXPECT_EQ(callback.results[0].nStatus, 1);
    EXPECT_EQ(callback.results[0].nCode, c.code);
    EXPECT_EQ(U8(callback.results[0].strText), c.text);
    EXPECT_TRUE(callback.results[0].strLink.IsEmpty());
    EXPECT_EQ(m_site.Server().Requests().size() - before, c.requests);
  }
}

TEST_F(YoutubeUploaderTest, SetUpFailuresAndAMissingFile) {
  MakeFile(100);
  // Nobody listens on the token endpoint: the request cannot be begun.
  YoutubeUploadSettings unreachable = m_settings;
  // The code is 2, as for a refused token, so the text is what tells a failed connection from a
  // refusal.
  unreachable.token = YoutubeEndpoint::Parse(u"127.0.0.1:1");
  CRecordingCallback callback;
  CTestUploader uploader(unreachable);
  EXPECT_FALSE(uploader.UploadFile(m_info, &callback));
  // Read from the uploader itself: the result stays available there as well as going to the
  // callback.
  EXPECT_EQ(uploader.GetResult().nCode, 2);
  EXPECT_EQ(U8(uploader.GetResult().strText), "Internet Connection Error.");

  m_info.strFilePath = U16(m_folder + "/missing.mp4");
  CRecordingCallback missing;
  CTestUploader second(m_settings);
  EXPECT_FALSE(second.UploadFile(m_info, &missing));
  ASSERT_EQ(missing.results.size(), 1u);
  EXPECT_EQ(missing.results[0].nCode, 10);
  EXPECT_FALSE(missing.results[0].strText.IsEmpty());
  // The first run went to another port, and the second must fail on the file before it asks for a
  // token, so the site has seen nothing.
  EXPECT_TRUE(m_site.Server().Requests().empty());
}

TEST_F(YoutubeUploaderTest, CancelIsHonouredAtEveryCheck) {
  // 25000 bytes make two full pieces of 10000 and a short one of 5000, which gives the checks
  // numbered below.
  MakeFile(25000);
  // The checks: after the file, after the token, after the start, after connecting, after the
  // begin, after each of the two full pieces, before the answer, after each answer piece.
  for (int check = 1; check <= 8; ++check) {
    SCOPED_TRACE(check);
    CRecordingCallback callback;
    callback.cancelAtCheck = check;
    CTestUploader uploader(m_settings);
    EXPECT_FALSE(uploader.UploadFile(m_info, &callback));
    ASSERT_EQ(callback.results.size(), 1u);
    EXPECT_EQ(callback.results[0].nCode, 11);
    EXPECT_EQ(U8(callback.results[0].strText), "User Cancelled.");
    // The refused check must also be the last one asked: the uploader stops there and still
    // reports exactly one result.
    EXPECT_EQ(callback.checks, check);
  }
}

TEST_F(YoutubeUploaderTest, ABeginStalledPastThirtySecondsEndsWithCode8) {
  MakeFile(30000);
  // The thirty seconds pass on this clock, so the test does not wait for them in real time.
  CTestClock clock;
  // Connections: the token request, the start, then the upload, which is held.
  m_site.Server().StallConnection(3);
  CRecordingCallback callback;
  CTestUploader uploader(m_settings);
  std::atomic<bool> done{false};
  // UploadFile blocks while the server holds the connection, so it runs on its own thread and this
  // one moves the clock.
  std::thread worker([&] {
    uploader.UploadFile(m_info, &callback);
    done = true;
  });
  // The begin is held by the server, and the uploader waits for it on the test clock.
  while (!m_site.Server().Stalled()) std::this_thread::yield();
  // Called only once the server reports the stall; earlier, the clock could end some wait other
  // than the one for the held upload.
  EXPECT_TRUE(CTestClock::AdvanceToNextWait());
  // The callback is filled on the worker thread without a lock, so it may be read only after the
  // join.
  worker.join();
  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].nCode, 8);
  EXPECT_EQ(U8(callback.results[0].strText), "Internet Connection Error.");
  // No piece was sent, because the stall comes before the body.
  EXPECT_TRUE(callback.progress.empty());
  m_site.Server().ReleaseStall();
}

TEST_F(YoutubeUploaderTest, ADroppedConnectionEndsWithCode13) {
  // Far more than the sockets can hold, so the drop meets writes still to come.
  MakeFile(32u << 20);
  // 300000 bytes is under one percent of the 33554432 in the file, so the connection drops while
  // the body is still being sent.
  m_site.Server().DropConnectionAfter("/upload/youtube/v3/videos", 300000);
  CRecordingCallback callback;
  CTestUploader uploader(m_settings);
  EXPECT_FALSE(uploader.UploadFile(m_info, &callback));
  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].nCode, 13);
  EXPECT_EQ(U8(callback.results[0].strText), "Internet Connection Error.");
  // Some progress must have been reported, which sets this failure apart from one while the upload
  // is being begun.
  ASSERT_FALSE(callback.progress.empty());
  EXPECT_LT(callback.progress.back(), 100u);
}

TEST_F(YoutubeUploaderTest, SharePagesAreEncodedHttpsAddresses) {
  MakeFile(500);
  // The space, ampersand and hash would break a query if left as they are. They must appear as
  // %20, %26 and %23; unlike the token form, a space does not become a plus.
  m_info.strTitle = u"Fish & chips #1";
  m_info.bShareFacebook = 1;
  m_info.bShareTwitter = 1;
  CRecordingCallback callback;
  CTestUploader uploader(m_settings);
  ASSERT_TRUE(uploader.UploadFile(m_info, &callback));
  const std::string origin = "https://" + m_site.Authority();
  const std::string link = origin + "/watch?v=vid_42-X";
  const auto launches = Launches();
  ASSERT_EQ(launches.size(), 2u);
  // The address is the last argument of a launch. The watch link is encoded whole, down to its
  // colons and slashes, so that it stays one query value.
  EXPECT_EQ(Utf16ToUtf8(launches[0].back()),
            origin + "/sharer/sharer.php?u=https%3A%2F%2F127.0.0.1%3A" + std::to_string(m_site.Server().Port()) +
                "%2Fwatch%3Fv%3Dvid_42-X&t=Fish%20%26%20chips%20%231");
  // This page takes title and link in a single value, parted by an encoded carriage return.
  EXPECT_EQ(Utf16ToUtf8(launches[1].back()),
            origin + "/?status=Fish%20%26%20chips%20%231%0Dhttps%3A%2F%2F127.0.0.1%3A" +
                std::to_string(m_site.Server().Port()) + "%2Fwatch%3Fv%3Dvid_42-X");
  // Two pages need one pause: it falls between them, not after each.
  EXPECT_EQ(uploader.pauses, 1);
  EXPECT_TRUE(uploader.messages.empty());
  (void)link;
}

TEST_F(YoutubeUploaderTest, AnAnswerWithoutIdSucceedsWithoutLinkAndSaysSharingFailed) {
  MakeFile(500);
  CLoopbackVideoSite::SBehaviour behaviour;
  // Well-formed JSON without an id: the upload counts as done, but no watch link can be built from
  // it.
  behaviour.uploadAnswer = "{\"kind\": \"youtube#video\"}";
  m_site.Set(behaviour);
  m_info.bShareTwitter = 1;
  CRecordingCallback callback;
  CTestUploader uploader(m_settings);
  ASSERT_TRUE(uploader.UploadFile(m_info, &callback));
  ASSERT_EQ(callback.results.size(), 1u);
  EXPECT_EQ(callback.results[0].nStatus, 0);
  EXPECT_TRUE(callback.results[0].strLink.IsEmpty());
  ASSERT_EQ(uploader.messages.size(), 1u);
  EXPECT_EQ(U8(uploader.messages[0]), "Failed to share video to Twitter!");
  // One launch is expected even though the message says that sharing failed.
  EXPECT_EQ(Launches().size(), 1u);
  EXPECT_EQ(uploader.pauses, 0);
}

TEST_F(YoutubeUploaderTest, SettingsComeFromTheEditorKeyWithTheirDefaults) {
  // Loaded before the test stores its own values, so these are the built-in defaults.
  const YoutubeUploadSettings defaults = YoutubeUploadSettings::Load(HKEY_CURRENT_USER, kProduceTestKey);
  EXPECT_TRUE(defaults.IsConfigured());
  EXPECT_EQ(defaults.token.nPort, 443);
  // The default HTTPS port is left out of the origin, while 8443 below has to appear in it.
  EXPECT_EQ(U8(defaults.api.Origin()), "https://www.googleapis.com");
  {
    // The inner block closes the key before the settings are loaded a second time.
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, kProduceTestKey);
    key.SetString(u"YoutubeClientSecret", u"");
    key.SetString(u"YoutubeApiHost", u"127.0.0.1:8443");
  }
  const YoutubeUploadSettings stored = YoutubeUploadSettings::Load(HKEY_CURRENT_USER, kProduceTestKey);
  EXPECT_FALSE(stored.IsConfigured());
  // A value that was not stored keeps its default, even though others under the same key were
  // changed.
  EXPECT_EQ(stored.strClientId, defaults.strClientId);
  EXPECT_EQ(U8(stored.api.strHost), "127.0.0.1");
  EXPECT_EQ(stored.api.nPort, 8443);
  EXPECT_EQ(U8(stored.api.Origin()), "https://127.0.0.1:8443");
}

}  // namespace
