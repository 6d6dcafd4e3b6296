// CAppContext: the one owner of the services a program's subsystems hand each other (the option
// store, the language, the command sink, the produce compositor, the frame cache, ...).
//
// A program builds one context at start, before anything asks for a service, fills it, and
// destroys it at exit; while it lives it is the current context of the process (GetCurrent), so
// the subsystems and the process-wide entry points find their services there. Services and
// teardown steps end in the reverse order of their adding, each one while the context is still
// current. A test builds a context of its own (tests/support/TestAppContext.h); a context built
// while another lives is current until it goes, then the earlier one is current again.
//
// Services are typed by slots. Each library declares the slots of the services whose types it
// defines (`extern const CAppServiceSlot<T> AppXxx;` in its header, defined once in its sources),
// so this library knows none of their types and no library depends on the one that fills a slot.
//
// A caller that cannot work without a service asks with Require: a missing service is traced
// (OutputDebugStringW, "<component>: no <service>") and recorded in GetMissingServices, and the
// caller fails. Get asks quietly, for services that may rightly be absent.
//
// Threads: services are set and cleared on the program's main thread; any thread may read them
// (a read hands out a counted reference that keeps an owned service alive while it is used).
// Workers that read the context are stopped before it is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <vector>

// The type and the traced name of one service.
template <class T>
struct CAppServiceSlot {
  const char16_t* name;
};

class CAppContext {
 public:
  CAppContext();
  virtual ~CAppContext();
  CAppContext(const CAppContext&) = delete;
  CAppContext& operator=(const CAppContext&) = delete;

  // The context built last of those alive, or null.
  static CAppContext* GetCurrent();

  // Owned services: the context holds a reference until the slot is cleared or replaced, or the
  // context ends. Replacing a service ends the old one at once; the new one takes the latest
  // place in the teardown order.
  template <class T>
  void Set(const CAppServiceSlot<T>& slot, std::type_identity_t<std::shared_ptr<T>> service) {
    SetEntry(&slot, slot.name, std::shared_ptr<void>(std::move(service)));
  }
  // A copy of a value (a record of callbacks, a function), owned by the context.
  template <class T>
  void SetValue(const CAppServiceSlot<T>& slot, std::type_identity_t<T> value) {
    Set(slot, std::make_shared<T>(std::move(value)));
  }
  // A service the caller owns and keeps alive for as long as it is set; null clears the slot.
  template <class T>
  void SetBorrowed(const CAppServiceSlot<T>& slot, std::type_identity_t<T>* service) {
    Set(slot, service ? std::shared_ptr<T>(std::shared_ptr<T>(), service) : std::shared_ptr<T>());
  }
  template <class T>
  void Clear(const CAppServiceSlot<T>& slot) {
    SetEntry(&slot, slot.name, nullptr);
  }

  // The service, or null (quietly).
  template <class T>
  std::shared_ptr<T> Get(const CAppServiceSlot<T>& slot) const {
    return std::static_pointer_cast<T>(GetEntry(&slot));
  }
  // The service, or null after tracing and recording it as missing for component.
  template <class T>
  std::shared_ptr<T> Require(const CAppServiceSlot<T>& slot, const char16_t* component) const {
    std::shared_ptr<T> service = Get(slot);
    if (!service) ReportMissing(component, slot.name);
    return service;
  }

  // A step run at teardown in its place among the services (a singleton's release, a worker's
  // stop). Steps are never replaced.
  void AddTeardown(const char16_t* name, std::function<void()> step);

  // Traces and records a missing service.
  void ReportMissing(const char16_t* component, const char16_t* service) const;
  // Every missing service reported so far, as "<component>: no <service>", each once, oldest
  // first.
  std::vector<std::u16string> GetMissingServices() const;

  // The names of the services and steps held, in teardown order (last first).
  std::vector<std::u16string> GetTeardownOrder() const;

 private:
  struct Entry {
    const void* key = nullptr;  // the slot; null for a teardown step
    const char16_t* name = nullptr;
    std::shared_ptr<void> service;
    std::function<void()> step;
  };

  void SetEntry(const void* key, const char16_t* name, std::shared_ptr<void> service);
  std::shared_ptr<void> GetEntry(const void* key) const;

  mutable std::shared_mutex m_lock;
  std::vector<Entry> m_entries;  // in the order added
  mutable std::mutex m_missingLock;
  mutable std::vector<std::u16string> m_missing;
};

// The current context's service, or null (quietly; also without a context).
template <class T>
std::shared_ptr<T> GetAppService(const CAppServiceSlot<T>& slot) {
  CAppContext* context = CAppContext::GetCurrent();
  return context ? context->Get(slot) : std::shared_ptr<T>();
}

// Traces that component found no context for the service.
void ReportNoAppContext(const char16_t* component, const char16_t* service);

// The current context's service, or null after tracing it (also when there is no context).
template <class T>
std::shared_ptr<T> RequireAppService(const CAppServiceSlot<T>& slot, const char16_t* component) {
  CAppContext* context = CAppContext::GetCurrent();
  if (!context) {
    ReportNoAppContext(component, slot.name);
    return std::shared_ptr<T>();
  }
  return context->Require(slot, component);
}
