// A 512 MB upload over HTTPS to the loopback server: the Internet functions streaming the file in
// pieces of 10000 bytes (as the video upload does) beside the curl program posting the same file
// (`curl --data-binary @file`) to the same server, in the same run. Counters: MB/s of wall time
// and the client's CPU seconds (the calling thread's for the Internet functions, the child's for
// curl); the server runs in this process for both.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "Utf.h"
#include "WinInet.h"

// Compares two upload clients on equal terms. Both benchmarks use one fixture, built on first use
// before the timed loop, which holds the server and the file to send. Around every upload they
// read a CPU clock suited to the client, add up the differences and pass the sum to Report.
extern char** environ;

namespace {

// 536,870,912 bytes, which fits the 32-bit DWORD that dwBufferTotal needs.
const size_t kFileSize = 512u << 20;
// The file makes 53,687 full pieces and a last one of 912 bytes.
const size_t kPiece = 10000;

struct SFixture {
  CLoopbackServer server{CLoopbackServer::Https};
  std::string file;
  SFixture() {
    server.KeepBodies(false);
    server.Serve("/put", 200, "ok");
    char name[] = "/tmp/orvane-netbench-XXXXXX";
    int fd = mkstemp(name);
    file = name;
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    // The size is a whole multiple of the 1 MiB block, so the loop runs 512 times.
    for (size_t written = 0; written < kFileSize; written += block.size())
      if (write(fd, block.data(), block.size()) < 0) break;
    close(fd);
    // Set while the fixture is built, so it is in place before the first upload. curl gets the
    // same path through --cacert.
    setenv("ORVANE_NET_CA_FILE", server.CaFile().c_str(), 1);
  }
  ~SFixture() { unlink(file.c_str()); }
};

SFixture& Fixture() {
  static SFixture* fixture = new SFixture();
  return *fixture;
}

// Counts only the calling thread, which keeps the server's threads in this process out of the
// figure.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// RUSAGE_CHILDREN covers only children that have ended and been waited for. The waitpid in
// UploadWithCurl must therefore come before the second reading. The total keeps growing, so only
// differences mean anything.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

bool UploadWithInternetFunctions(const SFixture& f) {
  FILE* in = fopen(f.file.c_str(), "rb");
  if (!in) return false;
  HINTERNET session = InternetOpenW(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectW(session, u"127.0.0.1", f.server.Port(), nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connection, u"POST", u"/put", u"HTTP/1.1", nullptr, nullptr,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_UI, 0);
  std::u16string headers = u"Content-Type: video/*\r\nContent-Length: " + Utf8ToUtf16(std::to_string(kFileSize));
  // A length of -1 tells the function to measure the null-terminated string itself.
  HttpAddRequestHeadersW(request, headers.c_str(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof(buffers);
  buffers.dwBufferTotal = static_cast<DWORD>(kFileSize);
  bool ok = HttpSendRequestExW(request, &buffers, nullptr, HSR_INITIATE, 0);
  std::vector<char> piece(kPiece);
  // The body follows the headers piece by piece. End of file leaves ok true; a failed or short
  // write makes it false, and the request is then not completed below.
  while (ok) {
    const size_t n = fread(piece.data(), 1, piece.size(), in);
    if (n == 0) break;
    DWORD written = 0;
    ok = InternetWriteFile(request, piece.data(), static_cast<DWORD>(n), &written) && written == n;
  }
  ok = ok && HttpEndRequestW(request, nullptr, 0, 0);
  InternetCloseHandle(session);
  fclose(in);
  return ok;
}

bool UploadWithCurl(const SFixture& f) {
  const std::string url = f.server.Url("/put");
  const std::string data = "@" + f.file;
  // "Expect:" with no value removes the header that curl would otherwise add to a large post, so
  // it does not wait for the server's go-ahead before sending the body.
  std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", "--cacert", f.server.CaFile(), "-H",
                                   "Content-Type: video/*", "-H", "Expect:", "--data-binary", data, url};
  std::vector<char*> argv;
  // These pointers refer to the strings inside args, so args must stay unchanged until the process
  // has been started. The list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks for curl in PATH and returns an error number rather than setting errno; zero means the
  // child was started.
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// cpu is the sum over all passes and becomes an average per upload. Three passes count
// 1,610,612,736 bytes.
void Report(benchmark::State& state, double cpu) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.counters["client_cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}

void BM_UploadInternetFunctions(benchmark::State& state) {
  SFixture& f = Fixture();
  double cpu = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    if (!UploadWithInternetFunctions(f)) state.SkipWithError("upload failed");
    cpu += ThreadCpuSeconds() - start;
  }
  Report(state, cpu);
}

void BM_UploadCurlProgram(benchmark::State& state) {
  SFixture& f = Fixture();
  double cpu = 0;
  for (auto _ : state) {
    const double start = ChildCpuSeconds();
    if (!UploadWithCurl(f)) state.SkipWithError("curl failed (is it installed?)");
    cpu += ChildCpuSeconds() - start;
  }
  Report(state, cpu);
}

}  // namespace

// A fixed count stops the library from repeating such long uploads to settle its timing. Wall time
// matters most for curl, whose work happens in another process.
BENCHMARK(BM_UploadInternetFunctions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UploadCurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
