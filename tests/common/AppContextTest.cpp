/*
 * Checks which context is current, how services are stored, borrowed and asked for, and in what
 * order they end. Typed slots name the services, and a recorder service logs its own destruction
 * together with whether the first slot still gave a service at that moment. Some tests expect no
 * current context at their start, so a test must not leave one alive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppContext.h"
#include "support/TestAppContext.h"

namespace {

// Records its end, and what the context still held then.
struct CEndRecorder {
  CEndRecorder(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  // Defined further down because it asks for TestFirst, and that slot can only be declared once
  // this type is.
  ~CEndRecorder();
  // A reference, so a test declares its log before the context or recorder that writes to it at
  // the end.
  std::vector<std::string>& m_log;
  std::string m_name;
};

const CAppServiceSlot<CEndRecorder> TestFirst{u"first"};
const CAppServiceSlot<CEndRecorder> TestSecond{u"second"};
const CAppServiceSlot<int> TestNumber{u"number"};

CEndRecorder::~CEndRecorder() {
  CAppContext* current = CAppContext::GetCurrent();
  // With no live context there is nothing to ask, and the plain name is logged.
  const bool firstThere = current && current->Get(TestFirst);
  m_log.push_back(m_name + (firstThere ? " (first held)" : ""));
}

}  // namespace

TEST(AppContext, TheLatestLiveContextIsCurrent) {
  EXPECT_EQ(CAppContext::GetCurrent(), nullptr);
  EXPECT_EQ(GetAppService(TestNumber), nullptr);
  auto outer = std::make_unique<CAppContext>();
  outer->SetValue(TestNumber, 1);
  {
    CAppContext inner;
    EXPECT_EQ(CAppContext::GetCurrent(), &inner);
    EXPECT_EQ(GetAppService(TestNumber), nullptr);  // nothing of the outer one shows through
    inner.SetValue(TestNumber, 2);
    EXPECT_EQ(*GetAppService(TestNumber), 2);
  }
  EXPECT_EQ(CAppContext::GetCurrent(), outer.get());
  EXPECT_EQ(*GetAppService(TestNumber), 1);
  // Contexts may end out of order: the one built last of those alive stays current.
  auto later = std::make_unique<CAppContext>();
  outer.reset();
  EXPECT_EQ(CAppContext::GetCurrent(), later.get());
  later.reset();
  EXPECT_EQ(CAppContext::GetCurrent(), nullptr);
}

TEST(AppContext, TeardownRunsInReverseOrderWhileStillCurrent) {
  std::vector<std::string> log;
  {
    CAppContext context;
    context.Set(TestFirst, std::make_shared<CEndRecorder>(log, "first"));
    // A teardown step shares one order with the services: registered between the two, it runs
    // between their ends.
    context.AddTeardown(u"step", [&log] { log.push_back("step"); });
    context.Set(TestSecond, std::make_shared<CEndRecorder>(log, "second"));
    EXPECT_EQ(context.GetTeardownOrder(), (std::vector<std::u16string>{u"second", u"step", u"first"}));
  }
  // The second ends while the first is still there to be asked for.
  EXPECT_EQ(log, (std::vector<std::string>{"second (first held)", "step", "first"}));
}

TEST(AppContext, ReplacingEndsTheOldServiceAtOnceAndMovesToTheEnd) {
  std::vector<std::string> log;
  CAppContext context;
  context.Set(TestFirst, std::make_shared<CEndRecorder>(log, "old"));
  context.SetValue(TestNumber, 7);
  context.Set(TestFirst, std::make_shared<CEndRecorder>(log, "new"));
  EXPECT_EQ(log, (std::vector<std::string>{"old (first held)"}));  // the new one already in its place
  // The order runs from newest to oldest. Had the replacement kept the old service's place,
  // "number" would come before "first".
  EXPECT_EQ(context.GetTeardownOrder(), (std::vector<std::u16string>{u"first", u"number"}));
  context.Clear(TestFirst);
  // Again no suffix: the slot is already empty when the cleared service ends.
  EXPECT_EQ(log.back(), "new");
  EXPECT_EQ(context.Get(TestFirst), nullptr);
}

TEST(AppContext, ABorrowedServiceIsNotEnded) {
  std::vector<std::string> log;
  // Declared outside the block, so it outlives the context and its own end is logged only after
  // the check. A line in the log would mean that the context had destroyed it.
  CEndRecorder kept(log, "kept");
  {
    CAppContext context;
    context.SetBorrowed(TestFirst, &kept);
    EXPECT_EQ(context.Get(TestFirst).get(), &kept);
    context.SetBorrowed(TestSecond, nullptr);
    EXPECT_EQ(context.Get(TestSecond), nullptr);
  }
  EXPECT_TRUE(log.empty());
}

TEST(AppContext, AMissingServiceIsReportedOncePerCaller) {
  CTestAppContext context;
  EXPECT_EQ(context.Get(TestNumber), nullptr);
  EXPECT_TRUE(context.GetMissingServices().empty());  // a quiet ask reports nothing
  EXPECT_EQ(RequireAppService(TestNumber, u"Caller"), nullptr);
  EXPECT_EQ(RequireAppService(TestNumber, u"Caller"), nullptr);
  EXPECT_EQ(context.Require(TestFirst, u"Other"), nullptr);
  // Two asks by the same caller for the same service give one line, and the ask by another caller
  // adds the second.
  EXPECT_EQ(context.GetMissingServices(), (std::vector<std::u16string>{u"Caller: no number", u"Other: no first"}));
  EXPECT_TRUE(context.Missed(u"Caller: no number"));
  context.SetValue(TestNumber, 3);
  EXPECT_EQ(*RequireAppService(TestNumber, u"Caller"), 3);
  // Finding the service later does not take back the earlier reports.
  EXPECT_EQ(context.GetMissingServices().size(), 2u);
}

TEST(AppContext, WithoutAContextARequiredServiceIsNull) {
  EXPECT_EQ(RequireAppService(TestNumber, u"Caller"), nullptr);
}

TEST(AppContext, AServiceReadOnAnotherThreadStaysAliveWhileUsed) {
  std::vector<std::string> log;
  CAppContext context;
  context.Set(TestFirst, std::make_shared<CEndRecorder>(log, "shared"));
  std::shared_ptr<CEndRecorder> held;
  // The context made on the main thread is also the current one here, so being current is not a
  // per-thread state.
  std::thread reader([&held] { held = GetAppService(TestFirst); });
  reader.join();
  ASSERT_NE(held, nullptr);
  // Drops the context's share of the service. The recorder lives on through the pointer that the
  // thread stored.
  context.Clear(TestFirst);
  EXPECT_TRUE(log.empty());  // the reader still holds it
  held.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"shared"}));
}
