// The video site played on a loopback HTTPS server for the upload tests: the consent pages (their
// titles carry the outcome), the token endpoint, the resumable start and the upload. Each answer
// can be changed before a run; every request is recorded by the server.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "LoopbackServer.h"

class CLoopbackVideoSite {
 public:
  struct SBehaviour {
    int tokenStatus = 200;
    std::string accessToken = "ya29.test-token";
    int startStatus = 200;
    bool omitLocation = false;
    int uploadStatus = 200;
    std::string uploadAnswer = "{\n \"kind\": \"youtube#video\",\n \"id\": \"vid_42-X\",\n \"status\": {}\n}\n";
    std::string code = "4/granted-code";
    // "grant": the page after the consent page reports the code in its title; "deny": the
    // denial; "wait": the consent page stays.
    std::string consent = "grant";
    // When set, the consent page goes there first (a page of another site), which comes back.
    std::string detour;
  };

  CLoopbackVideoSite();
  bool Started() const { return m_server.Started(); }
  CLoopbackServer& Server() { return m_server; }
  // "127.0.0.1:<port>", the host setting of every endpoint.
  std::string Authority() const;
  void Set(const SBehaviour& behaviour);
  SBehaviour Behaviour() const;
  // Called on the server's thread once an upload's body is in, before it is answered.
  void OnUploadReceived(std::function<void()> hook);
  // The upload id the resumable start hands out.
  static const char* UploadId() { return "upload-7"; }

 private:
  CLoopbackServer m_server{CLoopbackServer::Https};
  mutable std::mutex m_lock;
  SBehaviour m_behaviour;
  std::function<void()> m_onUpload;
};
