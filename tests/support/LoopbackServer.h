// A web server for tests on 127.0.0.1 with a port of its own: HTTP, or HTTPS with a certificate
// authority and a server certificate made when it starts (CaFile() names the authority for the
// client's trust). Routes answer with handlers; every request is recorded. An FTP server of the
// same kind serves files from memory for the FTP road of the Internet functions.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct SLoopbackRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // after '?', empty when none
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;      // empty when the server keeps no bodies
  size_t bodySize = 0;   // bytes received
  // The first header of that name (any case), empty when missing.
  std::string Header(const std::string& name) const;
};

struct SLoopbackReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them when wanted
};

class CLoopbackServer {
 public:
  typedef std::function<SLoopbackReply(const SLoopbackRequest&)> Handler;
  enum Kind { Http, Https };

  explicit CLoopbackServer(Kind kind = Http);
  ~CLoopbackServer();
  CLoopbackServer(const CLoopbackServer&) = delete;
  CLoopbackServer& operator=(const CLoopbackServer&) = delete;

  bool Started() const { return m_daemon != nullptr; }
  unsigned short Port() const { return m_port; }
  // "http://127.0.0.1:<port>" + path (https for an HTTPS server).
  std::string Url(const std::string& path) const;
  std::u16string UrlW(const std::string& path) const;
  // PEM file of the authority that signed the server's certificate (HTTPS only).
  const std::string& CaFile() const { return m_caFile; }

  // A handler for a method ("" for any) and an exact path; later routes come first. Requests
  // without a route get 404.
  void Route(const std::string& method, const std::string& path, Handler handler);
  // A fixed answer.
  void Serve(const std::string& path, int status, const std::string& body,
             const std::string& contentType = "text/plain; charset=utf-8");
  std::vector<SLoopbackRequest> Requests() const;

  // The next-but-(n-1) connection (1: the next one) is held before its TLS handshake or first
  // read, and the whole server with it, until ReleaseStall (or the server ends).
  void StallConnection(int n);
  void ReleaseStall();
  // True once a stalled connection is being held.
  bool Stalled() const;
  // Bodies are kept (the default) or only counted (a large upload for a benchmark).
  void KeepBodies(bool keep) { m_keepBodies = keep; }
  bool KeepsBodies() const { return m_keepBodies; }
  // A request to path whose body has reached `bytes` loses its connection without an answer.
  void DropConnectionAfter(const std::string& path, size_t bytes);

  // Called by the server's thread.
  void OnConnection();
  bool ShouldDrop(const SLoopbackRequest& request) const;
  void Record(const SLoopbackRequest& request);

  SLoopbackReply Answer(const SLoopbackRequest& request);

 private:
  struct SRoute {
    std::string method;
    std::string path;
    Handler handler;
  };

  void* m_daemon = nullptr;
  unsigned short m_port = 0;
  Kind m_kind;
  std::string m_folder;
  std::string m_caFile;
  std::string m_keyPem;
  std::string m_certPem;
  mutable std::mutex m_lock;
  std::vector<SRoute> m_routes;
  std::vector<SLoopbackRequest> m_requests;
  int m_stallCountdown = 0;
  bool m_stalled = false;
  bool m_released = false;
  std::condition_variable m_stallChanged;
  std::atomic<bool> m_keepBodies{true};
  std::string m_dropPath;
  size_t m_dropAfter = 0;
};

// A small FTP server (USER, PASS, PWD, CWD, TYPE, EPSV, PASV, SIZE, RETR, QUIT) on 127.0.0.1.
// Files live in memory by path ("/notes/a.txt"); a user name and password may be required.
class CLoopbackFtpServer {
 public:
  CLoopbackFtpServer(std::string user = "anonymous", std::string password = "");
  ~CLoopbackFtpServer();
  CLoopbackFtpServer(const CLoopbackFtpServer&) = delete;
  CLoopbackFtpServer& operator=(const CLoopbackFtpServer&) = delete;

  bool Started() const { return m_listen >= 0; }
  unsigned short Port() const { return m_port; }
  std::string Url(const std::string& path) const;
  void AddFile(const std::string& path, const std::string& content);
  // The commands received, in order ("USER x", "RETR a.txt", ...), passwords left out.
  std::vector<std::string> Commands() const;

 private:
  void Serve();
  void Session(int control);

  std::string m_user;
  std::string m_password;
  int m_listen = -1;
  unsigned short m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_lock;
  std::vector<std::pair<std::string, std::string>> m_files;
  std::vector<std::string> m_commands;
};
