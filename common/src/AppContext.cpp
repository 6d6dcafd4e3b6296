/*
 * Holds the application's shared services and teardown steps in one ordered list and ends them in
 * reverse order of adding. Contexts register themselves in a process-wide stack whose newest
 * living member is the current one. Services are looked up by key under a shared lock, while
 * changes take the lock exclusively. Code that belongs to others, such as teardown steps and
 * service destructors, runs after the lock is released.
 */
#include "AppContext.h"

#include <algorithm>
#include <atomic>

#include "windows.h"

namespace {

// The contexts alive, oldest first; the last one is current.
struct CAppContextStack {
  std::mutex lock;
  std::vector<CAppContext*> contexts;
  std::atomic<CAppContext*> current{nullptr};
};

// Built on first use, so a context created during static initialisation finds it ready.
CAppContextStack& AppContexts() {
  static CAppContextStack stack;
  return stack;
}

void TraceAppContextLine(const std::u16string& line) {
  std::u16string text = line + u"\n";
  OutputDebugStringW(text.c_str());
}

}  // namespace

CAppContext::CAppContext() {
  CAppContextStack& stack = AppContexts();
  std::lock_guard<std::mutex> g(stack.lock);
  stack.contexts.push_back(this);
  stack.current = this;
}

// Entries are taken out one at a time under the lock and ended outside it. A step may therefore
// call GetEntry, which would otherwise block on m_lock, and may even add entries, which the loop
// then ends too.
CAppContext::~CAppContext() {
  // Last added ends first, while the context is still current: a service that ends may still
  // ask for the ones added before it.
  for (;;) {
    Entry entry;
    {
      std::unique_lock<std::shared_mutex> g(m_lock);
      if (m_entries.empty()) break;
      entry = std::move(m_entries.back());
      m_entries.pop_back();
    }
    if (entry.step) entry.step();
    entry.service.reset();
  }
  CAppContextStack& stack = AppContexts();
  std::lock_guard<std::mutex> g(stack.lock);
  // Contexts may end in any order: with A and B alive, ending B makes A current, while ending A
  // leaves B current.
  stack.contexts.erase(std::remove(stack.contexts.begin(), stack.contexts.end(), this), stack.contexts.end());
  stack.current = stack.contexts.empty() ? nullptr : stack.contexts.back();
}

CAppContext* CAppContext::GetCurrent() { return AppContexts().current.load(); }

// A null service just removes the entry. A replacement goes to the end of the list, so it is torn
// down before services that were added after the one it replaces. The name is kept as a pointer
// and must outlive the entry.
void CAppContext::SetEntry(const void* key, const char16_t* name, std::shared_ptr<void> service) {
  std::shared_ptr<void> old;
  {
    std::unique_lock<std::shared_mutex> g(m_lock);
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [key](const Entry& e) { return e.key == key; });
    if (found != m_entries.end()) {
      old = std::move(found->service);
      m_entries.erase(found);
    }
    if (service) {
      Entry entry;
      entry.key = key;
      entry.name = name;
      entry.service = std::move(service);
      m_entries.push_back(std::move(entry));
    }
  }
  // The replaced service ends outside the lock, so its destructor may read the context.
  old.reset();
}

// The caller shares ownership, so the service stays alive even if it is replaced or removed
// meanwhile.
std::shared_ptr<void> CAppContext::GetEntry(const void* key) const {
  std::shared_lock<std::shared_mutex> g(m_lock);
  for (const Entry& e : m_entries)
    if (e.key == key) return e.service;
  return nullptr;
}

void CAppContext::AddTeardown(const char16_t* name, std::function<void()> step) {
  if (!step) return;
  Entry entry;
  entry.name = name;
  entry.step = std::move(step);
  std::unique_lock<std::shared_mutex> g(m_lock);
  m_entries.push_back(std::move(entry));
}

void CAppContext::ReportMissing(const char16_t* component, const char16_t* service) const {
  std::u16string line = std::u16string(component ? component : u"?") + u": no " + (service ? service : u"service");
  TraceAppContextLine(line);
  // Each line once, so that a service missing on every frame does not grow the record.
  std::lock_guard<std::mutex> g(m_missingLock);
  if (std::find(m_missing.begin(), m_missing.end(), line) == m_missing.end()) m_missing.push_back(std::move(line));
}

std::vector<std::u16string> CAppContext::GetMissingServices() const {
  std::lock_guard<std::mutex> g(m_missingLock);
  return m_missing;
}

// Walks the list backwards, as the destructor does; an entry without a name gives an empty text.
std::vector<std::u16string> CAppContext::GetTeardownOrder() const {
  std::shared_lock<std::shared_mutex> g(m_lock);
  std::vector<std::u16string> names;
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) names.emplace_back(it->name ? it->name : u"");
  return names;
}

void ReportNoAppContext(const char16_t* component, const char16_t* service) {
  TraceAppContextLine(std::u16string(component ? component : u"?") + u": no application context for " +
                      (service ? service : u"a service"));
}
