// A context of a test's own (AppContext.h): current from its construction to its destruction, so
// a test, or its fixture holding one as a member, hands the code under test the services it needs
// and nothing it set reaches the next test. Services go in reverse order when the test ends.
//
//   CTestAppContext context;
//   COptions& options = context.UseOptions();             // on the test's own registry file
//   context.Use(AppFrameCache, std::make_shared<CMediaFrameCacheManager>());
//   EXPECT_TRUE(context.Missed(u"TDocument: no command sink"));
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "AppContext.h"
#include "AppServices.h"
#include "Options.h"

class CTestAppContext : public CAppContext {
 public:
  // An option store on a key of the test's (under the test's ORVANE_REGISTRY file), owned by the
  // context.
  COptions& UseOptions(const CString& key = u"Software\\OrvaneTest\\Options") {
    return Use(AppOptions, std::make_shared<COptions>(key));
  }

  // A service of the test's, owned by the context from now on.
  template <class T>
  T& Use(const CAppServiceSlot<T>& slot, std::type_identity_t<std::shared_ptr<T>> service) {
    T& held = *service;
    Set(slot, std::move(service));
    return held;
  }

  // Whether a missing-service line ("<component>: no <service>") was reported.
  bool Missed(const std::u16string& line) const {
    const std::vector<std::u16string> missing = GetMissingServices();
    return std::find(missing.begin(), missing.end(), line) != missing.end();
  }
};
