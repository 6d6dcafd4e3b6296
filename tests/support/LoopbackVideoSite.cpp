/*
 * Plays the consent, token and upload endpoints as routes on the loopback server. A run goes from
 * the consent page to the approval page by script, then to the token request, then to a first
 * upload POST that hands out a Location and a second one to that address with the body. Each
 * handler copies the behaviour when it starts, so a change made with Set counts from the next
 * request on. One lock guards the behaviour and the upload hook, because the test and the server's
 * thread both use them.
 */
#include "LoopbackVideoSite.h"

namespace {

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body style=\"margin:0;background:#2a6ef0;color:#fff\"><h1>" + body + "</h1></body></html>";
}

}  // namespace

CLoopbackVideoSite::CLoopbackVideoSite() {
  m_server.Route("GET", "/o/oauth2/auth", [this](const SLoopbackRequest&) {
    SBehaviour b = Behaviour();
    SLoopbackReply reply;
    reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    // The consent page, then the outcome in the title of the page that follows the decision.
    const std::string next = !b.detour.empty() ? b.detour : "/o/oauth2/approval?decision=" + b.consent;
    // With "wait" there is no script and the page stays. A detour replaces the approval address,
    // decision included, so the detour page itself has to lead on to the approval page.
    const std::string script =
        b.consent == "wait" ? "" : "<script>setTimeout(function(){location.href='" + next + "';},50);</script>";
    reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Consent</title>" + script +
                 "</head><body style=\"margin:0;background:#2a6ef0\"><h1>Allow access</h1></body></html>";
    return reply;
  });
  m_server.Route("GET", "/o/oauth2/approval", [this](const SLoopbackRequest& request) {
    SBehaviour b = Behaviour();
    SLoopbackReply reply;
    reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    // Any decision other than "grant", or none at all, ends in the denial page.
    bool grant = request.query.find("decision=grant") != std::string::npos;
    reply.body = grant ? Page("Success code=" + b.code, "Granted") : Page("Denied error=access_denied", "Denied");
    return reply;
  });
  m_server.Route("POST", "/o/oauth2/token", [this](const SLoopbackRequest&) {
    SBehaviour b = Behaviour();
    SLoopbackReply reply;
    reply.status = b.tokenStatus;
    reply.headers.emplace_back("Content-Type", "application/json");
    // An empty token gives JSON without an access_token, still under the chosen status, so the two
    // can be varied separately.
    reply.body = b.accessToken.empty() ? "{\"error\": \"none\"}"
                                       : "{\n  \"access_token\" : \"" + b.accessToken +
                                             "\",\n  \"token_type\" : \"Bearer\",\n  \"expires_in\" : 3600\n}";
    return reply;
  });
  m_server.Route("POST", "/upload/youtube/v3/videos", [this](const SLoopbackRequest& request) {
    SBehaviour b = Behaviour();
    SLoopbackReply reply;
    // Both upload steps share this path, and routes match without the query, so the upload_id
    // tells them apart: without it this is the start, with it the upload.
    if (request.query.find("upload_id=") == std::string::npos) {
      reply.status = b.startStatus;
      if (!b.omitLocation && b.startStatus == 200) {
        reply.headers.emplace_back("Location", m_server.Url("/upload/youtube/v3/videos?uploadType=resumable&upload_id=") +
                                                   UploadId());
      }
      return reply;
    }
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // The hook is copied and then called without the lock, so it may call Set. The behaviour was
      // read before that, so such a change does not alter this answer, only later ones.
      hook = m_onUpload;
    }
    if (hook) hook();
    reply.status = b.uploadStatus;
    reply.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
    reply.body = b.uploadAnswer;
    return reply;
  });
}

std::string CLoopbackVideoSite::Authority() const { return "127.0.0.1:" + std::to_string(m_server.Port()); }

void CLoopbackVideoSite::Set(const SBehaviour& behaviour) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_behaviour = behaviour;
}

void CLoopbackVideoSite::OnUploadReceived(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_onUpload = std::move(hook);
}

CLoopbackVideoSite::SBehaviour CLoopbackVideoSite::Behaviour() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_behaviour;
}
