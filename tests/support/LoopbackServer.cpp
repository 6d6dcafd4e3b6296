// The tests' web server on libmicrohttpd (TLS through GnuTLS, certificates made at start) and a
// small FTP server on plain sockets.
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "Utf.h"

// HTTP header names have no case, so the comparison ignores it. A header sent with an empty value
// gives the same result as a missing one.
std::string SLoopbackRequest::Header(const std::string& name) const {
  for (const auto& header : headers) {
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return header.second;
  }
  return {};
}

namespace {

// ---- Certificates ----

struct SKeyPair {
  // Both handles start null, so the destructor can clean up a pair that MakeCertificate left half
  // made.
  gnutls_x509_privkey_t key = nullptr;
  gnutls_x509_crt_t crt = nullptr;
  ~SKeyPair() {
    if (crt) gnutls_x509_crt_deinit(crt);
    if (key) gnutls_x509_privkey_deinit(key);
  }
};

std::string ExportCert(gnutls_x509_crt_t crt) {
  gnutls_datum_t out{};
  // GnuTLS allocates the buffer. It is copied into the string and must be released with
  // gnutls_free. A failed export gives an empty string.
  if (gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &out) < 0) return {};
  std::string pem((const char*)out.data, out.size);
  gnutls_free(out.data);
  return pem;
}

std::string ExportKey(gnutls_x509_privkey_t key) {
  gnutls_datum_t out{};
  if (gnutls_x509_privkey_export2(key, GNUTLS_X509_FMT_PEM, &out) < 0) return {};
  std::string pem((const char*)out.data, out.size);
  gnutls_free(out.data);
  return pem;
}

// Makes a fresh P-256 key and a certificate for it. The issuer may be null only when authority is
// true, because the server branch reads the issuer's key id. After a false result the pair may be
// partly filled, and its destructor frees what is there.
bool MakeCertificate(SKeyPair& pair, const char* commonName, unsigned serial, bool authority, SKeyPair* issuer) {
  if (gnutls_x509_privkey_init(&pair.key) < 0 || gnutls_x509_crt_init(&pair.crt) < 0) return false;
  if (gnutls_x509_privkey_generate(pair.key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0) < 0)
    return false;
  gnutls_x509_crt_t crt = pair.crt;
  time_t now = time(nullptr);
  // The serial goes in as four bytes, highest first: serial 2 becomes 0, 0, 0, 2.
  unsigned char serialBytes[4] = {(unsigned char)(serial >> 24), (unsigned char)(serial >> 16),
                                  (unsigned char)(serial >> 8), (unsigned char)serial};
  gnutls_x509_crt_set_version(crt, 3);
  gnutls_x509_crt_set_serial(crt, serialBytes, sizeof(serialBytes));
  // Starting an hour in the past keeps the certificate valid for a client whose clock is slightly
  // behind.
  gnutls_x509_crt_set_activation_time(crt, now - 3600);
  gnutls_x509_crt_set_expiration_time(crt, now + 7 * 86400);
  gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, commonName, (unsigned)strlen(commonName));
  gnutls_x509_crt_set_key(crt, pair.key);
  unsigned char id[64];
  size_t idSize = sizeof(id);
  // The call replaces idSize with the length it really wrote, which is why idSize is reset to the
  // full buffer before the next use below.
  if (gnutls_x509_crt_get_key_id(crt, 0, id, &idSize) >= 0) gnutls_x509_crt_set_subject_key_id(crt, id, idSize);
  if (authority) {
    // Marked as an authority with no limit on the chain length (-1). Clients refuse a server
    // certificate whose issuer lacks this mark.
    gnutls_x509_crt_set_basic_constraints(crt, 1, -1);
    gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_KEY_CERT_SIGN | GNUTLS_KEY_CRL_SIGN);
  } else {
    gnutls_x509_crt_set_basic_constraints(crt, 0, -1);
    gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE);
    gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0);
    // The address only, so that a client that reaches the server as "localhost" sees a wrong name.
    unsigned char address[4] = {127, 0, 0, 1};
    gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, address, sizeof(address), GNUTLS_FSAN_SET);
    idSize = sizeof(id);
    // The issuer's subject key id becomes this certificate's authority key id, which links the two
    // when a client builds the chain. The authority must therefore be made first.
    if (gnutls_x509_crt_get_subject_key_id(issuer->crt, id, &idSize, nullptr) >= 0)
      gnutls_x509_crt_set_authority_key_id(crt, id, idSize);
  }
  // Without an issuer the certificate is signed with its own key, which makes it a self-signed
  // root.
  SKeyPair* signer = issuer ? issuer : &pair;
  return gnutls_x509_crt_sign2(crt, signer->crt, signer->key, GNUTLS_DIG_SHA256, 0) >= 0;
}

// ---- Requests ----

struct SConnectionState {
  SLoopbackRequest request;
};

// Returning MHD_YES continues the walk over the headers. Repeated names are kept as separate
// entries in the order they come.
MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<SLoopbackRequest*>(cls)->headers.emplace_back(key ? key : "", value ? value : "");
  return MHD_YES;
}

// Puts the query back together from the arguments libmicrohttpd has already split and decoded. An
// argument without a value gets no equals sign, so a=1 followed by a bare b gives "a=1&b".
MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* request = static_cast<SLoopbackRequest*>(cls);
  if (!request->query.empty()) request->query += "&";
  request->query += key ? key : "";
  if (value) request->query += std::string("=") + value;
  return MHD_YES;
}

// libmicrohttpd calls this several times for one request: first with a null state when the headers
// are in, then once for each piece of the body, and last with an upload size of zero. The state
// pointer carries the request from call to call, and OnCompleted frees it.
MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char* version,
                     const char* uploadData, size_t* uploadSize, void** state) {
  auto* server = static_cast<CLoopbackServer*>(cls);
  if (*state == nullptr) {
    auto* fresh = new SConnectionState;
    fresh->request.method = method;
    fresh->request.path = url;
    fresh->request.version = version;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &fresh->request);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &fresh->request);
    *state = fresh;
    // Returning without queuing a response lets the body come in; the answer is made in the last
    // call.
    return MHD_YES;
  }
  auto* current = static_cast<SConnectionState*>(*state);
  if (*uploadSize > 0) {
    if (server->KeepsBodies()) current->request.body.append(uploadData, *uploadSize);
    // The size counts even when bodies are not kept, because ShouldDrop depends on it. Setting the
    // upload size to zero afterwards reports the whole piece as consumed.
    current->request.bodySize += *uploadSize;
    *uploadSize = 0;
    // The limit is checked after each piece, not at the exact byte. With a limit of 1000 and
    // pieces of 600, the first leaves 600 and goes on, the second makes 1200 and MHD_NO closes the
    // connection. Answer is never reached then, so the request is recorded here.
    if (server->ShouldDrop(current->request)) {
      server->Record(current->request);  // as far as it came
      return MHD_NO;
    }
    return MHD_YES;
  }
  SLoopbackReply reply = server->Answer(current->request);
  // The reply is a local that is gone when this function returns, while the response is sent
  // later, so the body must be copied.
  MHD_Response* response = MHD_create_response_from_buffer(reply.body.size(), (void*)reply.body.data(), MHD_RESPMEM_MUST_COPY);
  for (const auto& header : reply.headers) MHD_add_response_header(response, header.first.c_str(), header.second.c_str());
  MHD_Result queued = MHD_queue_response(connection, (unsigned)reply.status, response);
  // Gives up only this function's reference; the queued response keeps its own until it is sent.
  MHD_destroy_response(response);
  return queued;
}

// Runs however the request ended, a dropped connection included, so the state made in OnRequest is
// freed once.
void OnCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<SConnectionState*>(*state);
  *state = nullptr;
}

void OnConnectionNotice(void* cls, MHD_Connection*, void**, MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) static_cast<CLoopbackServer*>(cls)->OnConnection();
}

// mkdtemp writes the final name over the X characters, so it needs a writable buffer with a
// closing zero. An unset or empty TMPDIR means /tmp, and a failure gives an empty string.
std::string MakeFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-loopback-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

}  // namespace

// Port 0 lets the system pick a free port, so several servers can run at once. A failure on the
// way leaves m_daemon null, which Started() reports; the destructor still runs and removes
// whatever was created.
CLoopbackServer::CLoopbackServer(Kind kind) : m_kind(kind) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  // No error log: clients that refuse the certificate are part of the tests.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD;
  if (kind == Https) {
    SKeyPair authority, server;
    if (!MakeCertificate(authority, "Orvane Test Authority", 1, true, nullptr) ||
        !MakeCertificate(server, "127.0.0.1", 2, false, &authority))
      return;
    m_keyPem = ExportKey(server.key);
    m_certPem = ExportCert(server.crt);
    m_folder = MakeFolder();
    if (m_folder.empty()) return;
    m_caFile = m_folder + "/authority.pem";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon starts. Only the authority's certificate goes to disk; its key disappears with the
    // local pair.
    std::ofstream(m_caFile) << ExportCert(authority.crt);
    m_daemon = MHD_start_daemon(flags | MHD_USE_TLS, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_SOCK_ADDR,
                                (sockaddr*)&address, MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr,
                                MHD_OPTION_NOTIFY_CONNECTION, &OnConnectionNotice, this, MHD_OPTION_HTTPS_MEM_KEY, m_keyPem.c_str(), MHD_OPTION_HTTPS_MEM_CERT,
                                m_certPem.c_str(), MHD_OPTION_END);
  } else {
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_SOCK_ADDR, (sockaddr*)&address,
                                MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr, MHD_OPTION_NOTIFY_CONNECTION,
                                &OnConnectionNotice, this, MHD_OPTION_END);
  }
  if (m_daemon) {
    // The port was chosen at bind time, so it has to be asked for before Url can name it.
    const MHD_DaemonInfo* info = MHD_get_daemon_info((MHD_Daemon*)m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : 0;
  }
}

// The stall has to be released first: stopping the daemon waits for its thread, which may be held
// in OnConnection. The file goes before the folder because rmdir removes only an empty one.
CLoopbackServer::~CLoopbackServer() {
  ReleaseStall();
  if (m_daemon) MHD_stop_daemon((MHD_Daemon*)m_daemon);
  if (!m_caFile.empty()) unlink(m_caFile.c_str());
  if (!m_folder.empty()) rmdir(m_folder.c_str());
}

std::string CLoopbackServer::Url(const std::string& path) const {
  return std::string(m_kind == Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::u16string CLoopbackServer::UrlW(const std::string& path) const { return Utf8ToUtf16(Url(path)); }

void CLoopbackServer::Route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(m_lock);
  // New routes go to the front and Answer takes the first match, so a test can override an earlier
  // route by adding another for the same path.
  m_routes.insert(m_routes.begin(), SRoute{method, path, std::move(handler)});
}

void CLoopbackServer::Serve(const std::string& path, int status, const std::string& body, const std::string& contentType) {
  // The values are captured by copy because the handler outlives this call. An empty content type
  // sends no such header.
  Route("", path, [status, body, contentType](const SLoopbackRequest&) {
    SLoopbackReply reply;
    reply.status = status;
    reply.body = body;
    if (!contentType.empty()) reply.headers.emplace_back("Content-Type", contentType);
    return reply;
  });
}

// Returns a copy taken under the lock, as the server's thread may add requests at any moment.
std::vector<SLoopbackRequest> CLoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requests;
}

void CLoopbackServer::StallConnection(int n) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_stallCountdown = n;
  // Without this reset, an earlier ReleaseStall would let the next stalled connection straight
  // through.
  m_released = false;
}

void CLoopbackServer::ReleaseStall() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Clearing the countdown also cancels a stall whose connection has not arrived yet.
  m_stallCountdown = 0;
  m_released = true;
  m_stallChanged.notify_all();
}

bool CLoopbackServer::Stalled() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_stalled;
}

// With a countdown of 2, the first connection lowers it to 1 and passes, the second lowers it to 0
// and is held; later ones see 0 and pass. The wait gives up m_lock while it sleeps, so the test's
// thread can still call Stalled and ReleaseStall.
void CLoopbackServer::OnConnection() {
  std::unique_lock<std::mutex> lock(m_lock);
  if (m_stallCountdown <= 0 || --m_stallCountdown > 0) return;
  m_stalled = true;
  m_stallChanged.wait(lock, [this] { return m_released; });
  m_stalled = false;
}

void CLoopbackServer::DropConnectionAfter(const std::string& path, size_t bytes) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_dropPath = path;
  m_dropAfter = bytes;
}

void CLoopbackServer::Record(const SLoopbackRequest& request) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_requests.push_back(request);
}

bool CLoopbackServer::ShouldDrop(const SLoopbackRequest& request) const {
  std::lock_guard<std::mutex> lock(m_lock);
  // An empty drop path turns dropping off. OnRequest asks only after a piece of the body has come
  // in, so a request without a body is not dropped, even with a limit of 0.
  return !m_dropPath.empty() && request.path == m_dropPath && request.bodySize >= m_dropAfter;
}

SLoopbackReply CLoopbackServer::Answer(const SLoopbackRequest& request) {
  // The handler is copied under the lock and called after it is released, so it may itself call
  // Route or Requests without a deadlock. The request is recorded before the lookup, so those that
  // end in 404 are listed too.
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(request);
    for (const auto& route : m_routes) {
      if ((route.method.empty() || route.method == request.method) && route.path == request.path) {
        handler = route.handler;
        break;
      }
    }
  }
  if (!handler) return SLoopbackReply{404, "Not Found", {{"Content-Type", "text/plain"}}};
  return handler(request);
}

// ---- FTP ----

namespace {

// Binds to port 0 and reads the chosen port back with getsockname. The caller owns the returned
// socket; on failure the result is -1 and nothing stays open.
int ListenOnLoopback(unsigned short* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (bind(fd, (sockaddr*)&address, sizeof(address)) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, (sockaddr*)&address, &size) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// Waits up to five seconds of real time for a peer (a test's own client, never the test clock).
int AcceptWithin(int listenFd) {
  pollfd p{listenFd, POLLIN, 0};
  // The limit keeps a client that never opens its data connection from blocking the session for
  // good.
  if (poll(&p, 1, 5000) <= 0) return -1;
  return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

void SendLine(int fd, const std::string& line) {
  std::string text = line + "\r\n";
  // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
  // the whole test process.
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) < 0) return;
}

// Reads one byte at a time so that nothing after the line end is taken from the socket and no
// buffer is needed between calls. Both CR LF and a bare LF end a line. False means the peer closed
// or failed, and a partial line is not a command.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (recv(fd, &c, 1, 0) == 1) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += c;
  }
  return false;
}

}  // namespace

CLoopbackFtpServer::CLoopbackFtpServer(std::string user, std::string password)
    : m_user(std::move(user)), m_password(std::move(password)) {
  m_listen = ListenOnLoopback(&m_port);
  // The thread starts last, when every member is built and the port is known, and only if the
  // socket listens.
  if (m_listen >= 0) m_thread = std::thread([this] { Serve(); });
}

// The stop flag and the shutdown bring Serve out of its loop. The socket is closed only after the
// join, so its number can't be reused while the thread still polls it.
CLoopbackFtpServer::~CLoopbackFtpServer() {
  m_stop = true;
  if (m_listen >= 0) shutdown(m_listen, SHUT_RDWR);
  if (m_thread.joinable()) m_thread.join();
  if (m_listen >= 0) close(m_listen);
}

std::string CLoopbackFtpServer::Url(const std::string& path) const {
  return "ftp://127.0.0.1:" + std::to_string(m_port) + path;
}

void CLoopbackFtpServer::AddFile(const std::string& path, const std::string& content) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_files.emplace_back(path, content);
}

std::vector<std::string> CLoopbackFtpServer::Commands() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_commands;
}

// Handles one client at a time; others wait in the listen queue. The 100 ms poll limit makes the
// loop look at m_stop regularly.
void CLoopbackFtpServer::Serve() {
  while (!m_stop) {
    pollfd p{m_listen, POLLIN, 0};
    int ready = poll(&p, 1, 100);
    if (ready <= 0) continue;
    int control = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (control < 0) continue;
    Session(control);
    close(control);
  }
}

// Runs one control connection until QUIT, a lost peer or a stop. Serve owns and closes the control
// socket; the passive listener belongs to this function and is -1 when there is none.
void CLoopbackFtpServer::Session(int control) {
  SendLine(control, "220 Orvane test FTP");
  std::string folder = "/", line, user;
  bool loggedIn = false;
  int passive = -1;
  while (!m_stop && ReadLine(control, line)) {
    size_t space = line.find(' ');
    // "RETR a.txt" splits into "RETR" and "a.txt". Without a space, find gives npos, so the verb
    // is the whole line and the argument is empty.
    std::string verb = line.substr(0, space), argument = space == std::string::npos ? "" : line.substr(space + 1);
    for (char& c : verb) c = (char)toupper((unsigned char)c);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // The line is stored as the client sent it, except that a password never enters the list.
      m_commands.push_back(verb == "PASS" ? "PASS" : line);
    }
    // In folder "/notes", "a.txt" becomes "/notes/a.txt"; in "/" it becomes "/a.txt" without a
    // double slash. An absolute or empty argument stays as it is.
    std::string path = argument.empty() || argument[0] == '/' ? argument : (folder == "/" ? "/" : folder + "/") + argument;
    if (verb == "USER") {
      user = argument;
      SendLine(control, "331 Password please");
    } else if (verb == "PASS") {
      // An empty m_password accepts any password, as anonymous logins need. A failed PASS also
      // ends an earlier login.
      loggedIn = user == m_user && (m_password.empty() || argument == m_password);
      SendLine(control, loggedIn ? "230 Welcome" : "530 Login incorrect");
    } else if (!loggedIn && verb != "QUIT") {
      SendLine(control, "530 Please log in");
    } else if (verb == "PWD") {
      SendLine(control, "257 \"" + folder + "\"");
    } else if (verb == "CWD") {
      // Any folder is accepted, since files are known only by full path and a wrong folder shows
      // up later as 550. CWD without an argument goes back to the root.
      folder = path.empty() ? "/" : path;
      SendLine(control, "250 OK");
    } else if (verb == "TYPE") {
      SendLine(control, "200 Type set");
    } else if (verb == "EPSV" || verb == "PASV") {
      // A repeated EPSV or PASV replaces the listener that was not used, so at most one is open.
      if (passive >= 0) close(passive);
      unsigned short port = 0;
      passive = ListenOnLoopback(&port);
      if (passive < 0) {
        SendLine(control, "425 No data connection");
      } else if (verb == "EPSV") {
        SendLine(control, "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
      } else {
        // The port goes out as its high and low byte: 50000 becomes 195,80, as 195 * 256 + 80 =
        // 50000.
        SendLine(control, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port >> 8) + "," +
                              std::to_string(port & 255) + ")");
      }
    } else if (verb == "SIZE" || verb == "RETR") {
      std::string content;
      bool found = false;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        // The loop runs to the end, so of several files added under one path the last wins. The
        // content is copied so that the transfer runs without the lock.
        for (const auto& file : m_files) {
          if (file.first == path) {
            content = file.second;
            found = true;
          }
        }
      }
      if (!found) {
        SendLine(control, "550 No such file");
      } else if (verb == "SIZE") {
        SendLine(control, "213 " + std::to_string(content.size()));
      } else if (passive < 0) {
        SendLine(control, "425 Use PASV first");
      } else {
        SendLine(control, "150 Opening data connection");
        // The client may have connected before the RETR; the listener's queue holds that
        // connection until it is accepted here.
        int data = AcceptWithin(passive);
        if (data >= 0) {
          if (send(data, content.data(), content.size(), MSG_NOSIGNAL) < 0) content.clear();
          // Closing the data connection is what tells the client the file has ended, so it comes
          // before the 226 line.
          close(data);
        }
        // A listener serves a single transfer; the next RETR needs a new EPSV or PASV.
        close(passive);
        passive = -1;
        SendLine(control, data >= 0 ? "226 Transfer complete" : "425 No data connection");
      }
    } else if (verb == "QUIT") {
      SendLine(control, "221 Bye");
      break;
    } else {
      SendLine(control, "502 Not implemented");
    }
  }
  // Closes a listener that was opened but never used for a transfer.
  if (passive >= 0) close(passive);
}
