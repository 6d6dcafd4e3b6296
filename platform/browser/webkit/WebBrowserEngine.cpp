// "Shell.Explorer": the web browser control on WebKitGTK. The web view lives in a GTK off-screen
// window on a GTK thread of its own (GTK keeps to the thread that started it); the control's child
// window on the UI thread shows the view's pixels and forwards the mouse. Engine events reach the
// UI thread as queued records the child window drains, and fire DWebBrowserEvents2 there; a
// navigation waits in WebKit until the sinks said whether to cancel it.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "ExDisp.h"
#include "Utf.h"
#include "WinGdi.h"
#include "objbase.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "BrowserEngine.h"

// The event interface's id, as the library defines it (the module does not link the library).
static const IID kBrowserEventsIID{0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

namespace {

// Carries no data of its own: it only tells the child window that SShared::events may hold
// something. The value, WM_APP + 0x3B0 = 0x83B0, lies in the range Windows leaves to applications.
constexpr UINT WM_BROWSER_DRAIN = WM_APP + 0x3B0;
const char16_t kEmbeddingClass[] = u"Shell Embedding";

// ---- The GTK thread: started once, runs GTK's main loop for the whole process.

class CGtkThread {
 public:
  // The first call starts the thread and blocks until GTK has answered, so Ok() is settled by the
  // time the caller sees the object.
  static CGtkThread& Get() {
    static CGtkThread* thread = new CGtkThread();  // lives as long as the process: GTK cannot restart
    return *thread;
  }
  bool Ok() const { return m_ok; }
  // Runs the work on the GTK thread and waits for it.
  void Run(std::function<void()> work) {
    // Without GTK the work is dropped, not run, so anything it was to fill in keeps its old value.
    if (!m_ok) return;
    // The call record lives on the caller's stack, which is sound because Run does not return
    // before finished is set. For the same reason the work may capture the caller's locals by
    // reference, but it must not wait for the calling thread.
    struct Call {
      std::function<void()> work;
      std::mutex lock;
      std::condition_variable done;
      bool finished = false;
    } call;
    call.work = std::move(work);
    // On the GTK thread itself GLib runs the function in place, so finished is already set when
    // the wait begins and a nested Run does not block.
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          auto* c = static_cast<Call*>(data);
          c->work();
          std::lock_guard<std::mutex> hold(c->lock);
          c->finished = true;
          // Notifying while the lock is held keeps the waiter from returning, and destroying the
          // lock and the condition, before this thread is done with them.
          c->done.notify_all();
          return G_SOURCE_REMOVE;
        },
        &call);
    std::unique_lock<std::mutex> hold(call.lock);
    call.done.wait(hold, [&] { return call.finished; });
  }
  // Runs the work on the GTK thread later.
  void Post(std::function<void()> work) {
    if (!m_ok) return;
    // The caller does not wait, so the work moves to the heap, and the destroy notifier frees it
    // after it has run.
    auto* heap = new std::function<void()>(std::move(work));
    // Run and Post use the same default priority, so work queued from one thread runs in the order
    // it was queued. Callers rely on this when they pass a bare view pointer: DestroyView queues
    // the destruction behind their work. Called on the GTK thread, the work runs before Post
    // returns.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

 private:
  CGtkThread() {
    const char* display = getenv("DISPLAY");
    // With no display named there is nothing for the X11 backend to open, so m_ok stays false and
    // no thread is started.
    if (!display || !*display) return;
    std::mutex lock;
    std::condition_variable started;
    bool answered = false;
    std::thread([&] {
      // Acquires the default main context for this thread. From here on, work invoked by other
      // threads is queued for it and not run on the caller's thread, even before gtk_main has
      // begun.
      g_main_context_push_thread_default(nullptr);
      // Has to come before gtk_init_check, which opens the display with the backends allowed at
      // that moment.
      gdk_set_allowed_backends("x11");
      bool ok = gtk_init_check(nullptr, nullptr);
      // The engine's exit handlers release its default context on whichever thread ends the
      // process, and the engine refuses to be torn down off its own thread: a reference of ours
      // keeps the context alive to the end. Making it reads the environment, so the caller waits
      // for it: a setenv on another thread meanwhile would pull the strings from under it.
      if (ok) g_object_ref(webkit_web_context_get_default());
      {
        // The lock, the condition and the answer are locals of the constructor, used here by
        // reference. Setting and notifying under the lock ensures that the constructor cannot
        // leave while the thread still needs them; afterwards the thread reads only its own ok.
        std::lock_guard<std::mutex> hold(lock);
        m_ok = ok;
        answered = true;
        started.notify_all();
      }
      if (ok) gtk_main();
    }).detach();
    std::unique_lock<std::mutex> hold(lock);
    started.wait(hold, [&] { return answered; });
  }
  bool m_ok = false;
};

// ---- Engine events on their way to the UI thread.

struct SBrowserEvent {
  DISPID id = 0;
  std::u16string text, url;
  // For a command state change, the low byte is the command and bit 0x100 says whether it is
  // enabled. For a failed load it is the error code.
  int value = 0;
  // Holds a reference taken in OnDecidePolicy, which must end in one call of Decide. An event
  // dropped without it would leave the page waiting and leak the decision.
  WebKitPolicyDecision* decision = nullptr;  // a navigation waiting for the sinks
};

// One object plays all the parts: control, OLE object, connection point container and its single
// connection point. Its members belong to the UI thread. What GTK callbacks need lies in SShared,
// which can outlive the control, so they never hold a pointer to the control itself.
class CWebBrowser final : public OrvaneComObject<IWebBrowser2, IOleObject, IPersistStreamInit, IOleInPlaceObject,
                                                 IOleInPlaceActiveObject, IConnectionPointContainer, IConnectionPoint> {
 public:
  CWebBrowser() = default;

  // ---- IDispatch (no automation by name)
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // ---- IWebBrowser2
  HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    if (!url) return E_INVALIDARG;
    if (!m_view) return E_FAIL;
    std::string address = Utf16ToUtf8(std::u16string(url, SysStringLen(url)));
    WebKitWebView* view = m_view;
    // The view and the address are copied because the load starts after this method has returned.
    // S_OK means only that the request was queued; the outcome arrives as events.
    CGtkThread::Get().Post([view, address] { webkit_web_view_load_uri(view, address.c_str()); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* location) override {
    // The address is the one Fire last stored, so it is empty until a page commits or a title
    // changes. The caller frees the returned string.
    if (!location) return E_POINTER;
    *location = SysAllocString(m_url.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecWB(int command, int, VARIANT* in, VARIANT* out) override {
    if (command != OLECMDID_OPTICAL_ZOOM) return E_NOTIMPL;
    if (in && in->vt == VT_I4) {
      // The zoom is in percent, while WebKit wants a factor: 150 becomes 1.5. A value outside 10
      // to 1000 is refused before anything changes.
      if (in->lVal < 10 || in->lVal > 1000) return E_INVALIDARG;
      m_zoom = in->lVal;
      if (m_view) {
        WebKitWebView* view = m_view;
        double level = m_zoom / 100.0;
        CGtkThread::Get().Post([view, level] { webkit_web_view_set_zoom_level(view, level); });
      }
    }
    // Reports the zoom after any change above, so one call can set and read it. A call without a
    // VT_I4 input only reads.
    if (out) {
      VariantInit(out);
      out->vt = VT_I4;
      out->lVal = m_zoom;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL value) override {
    m_dropTarget = value != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL value) override {
    m_silent = value != VARIANT_FALSE;
    return S_OK;
  }

  // ---- IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so that setting the same site
    // again cannot drop its last reference in between.
    if (site) site->AddRef();
    if (m_site) m_site->Release();
    m_site = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = m_site;
    // The caller gets a reference of its own. With no site set, the call still succeeds and gives
    // null.
    if (m_site) m_site->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    DestroyView();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent, const RECT* rect) override {
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE) return E_NOTIMPL;
    // A control that already has its window is left as it is, so repeated verbs do not build a
    // second view.
    if (m_window) return S_OK;
    if (!CGtkThread::Get().Ok()) return E_FAIL;
    // A container may leave out the parent window. The site is then asked for it and told of the
    // activation; the interface reference is needed only for these calls.
    if (!parent && site) {
      IOleInPlaceSite* inPlace = nullptr;
      if (SUCCEEDED(site->QueryInterface(&inPlace))) {
        inPlace->GetWindow(&parent);
        inPlace->CanInPlaceActivate();
        inPlace->OnInPlaceActivate();
        inPlace->Release();
      }
    }
    if (!parent) return E_INVALIDARG;
    if (rect) m_rect = *rect;
    return CreateView(parent) ? S_OK : E_FAIL;
  }

  // ---- IPersistStreamInit
  HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }

  // ---- IOleWindow (in-place object and active object)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = m_window;
    return m_window ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    DestroyView();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT*) override {
    if (!position) return E_INVALIDARG;
    // Kept even when there is no window yet, so a later DoVerb without a rectangle uses it.
    m_rect = *position;
    if (m_window)
      ::MoveWindow(m_window, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, TRUE);
    ResizeView();
    return S_OK;
  }
  // Keys go to the page through the child window; nothing is an accelerator of the browser here.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

  // ---- IConnectionPointContainer and the one connection point
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (riid != kBrowserEventsIID) return CONNECT_E_NOCONNECTION;
    *point = this;
    // The point is the control itself, so the reference given out counts on the control and keeps
    // it alive while the caller holds the point.
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = kBrowserEventsIID;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    IDispatch* dispatch = nullptr;
    // On success the query leaves a reference that the sink list owns; Unadvise or the destructor
    // releases it. A sink advised twice gets two cookies and is called twice for each event.
    if (FAILED(sink->QueryInterface(&dispatch))) return CONNECT_E_CANNOTCONNECT;
    m_sinks.push_back({++m_lastCookie, dispatch});
    *cookie = m_lastCookie;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
      if (it->first == cookie) {
        it->second->Release();
        m_sinks.erase(it);
        // Returns at once because erase has made the iterator invalid.
        return S_OK;
      }
    return CONNECT_E_NOCONNECTION;
  }

 protected:
  // Answers for base interfaces that are not in the template list. IOleWindow is a base of both
  // in-place interfaces, so the cast has to name one of them to be unambiguous.
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(IDispatch) || riid == __uuidof(IWebBrowser)) {
      *ppv = static_cast<IWebBrowser2*>(this);
      return true;
    }
    if (riid == __uuidof(IOleWindow)) {
      *ppv = static_cast<IOleInPlaceObject*>(this);
      return true;
    }
    return false;
  }

 private:
  ~CWebBrowser() override {
    // Comes first: it waits for the GTK thread to destroy the view and answers the navigations
    // still queued.
    DestroyView();
    for (auto& sink : m_sinks) sink.second->Release();
    if (m_site) m_site->Release();
  }

  // ---- The child window on the UI thread

  static LRESULT CALLBACK EmbeddingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CWebBrowser*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer is missing while CreateWindowExW runs, since it is stored afterwards, and again
    // once DestroyView has cleared it. Messages sent in those spans, WM_CREATE among them, get the
    // default treatment.
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case WM_BROWSER_DRAIN: self->Drain(); return 0;
      case WM_PAINT: self->Paint(window); return 0;
      // Claims the background is erased, so the page is not wiped before each paint, which would
      // flicker.
      case WM_ERASEBKGND: return 1;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_MOUSEMOVE:
        // The coordinates are signed 16-bit values: a low word of 0xFFFB means x = -5, not 65531.
        self->ForwardMouse(message, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
      default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
  }

  static void RegisterEmbeddingClass() {
    // The initializer of a local static runs once per process, so further controls do not register
    // the class again.
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = EmbeddingProc;
      wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszClassName = kEmbeddingClass;
      return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
  }

  bool CreateView(HWND parent) {
    RegisterEmbeddingClass();
    // GTK needs a size of at least one pixel. The rectangle (10, 10, 210, 110) gives 200 by 100,
    // and an empty one gives 1 by 1.
    const int width = std::max<LONG>(1, m_rect.right - m_rect.left), height = std::max<LONG>(1, m_rect.bottom - m_rect.top);
    m_window = ::CreateWindowExW(0, kEmbeddingClass, u"", WS_CHILD | WS_VISIBLE, m_rect.left, m_rect.top, width, height,
                                 parent, nullptr, nullptr, nullptr);
    if (!m_window) return false;
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_shared = std::make_shared<SShared>();
    // Set before the GTK thread gets the structure, so the first event already finds a window to
    // post to.
    m_shared->window = m_window;
    std::shared_ptr<SShared> shared = m_shared;
    // Capturing members and locals by reference works because Run waits. Its lock also makes the
    // pointers written over there visible to the UI thread.
    CGtkThread::Get().Run([&, shared] {
      GtkWidget* offscreen = gtk_offscreen_window_new();
      gtk_window_set_default_size(GTK_WINDOW(offscreen), width, height);
      GtkWidget* view = webkit_web_view_new();
      gtk_container_add(GTK_CONTAINER(offscreen), view);
      gtk_widget_show_all(offscreen);
      m_offscreen = offscreen;
      m_view = WEBKIT_WEB_VIEW(view);
      // The C callbacks take one plain pointer, so a shared_ptr on the heap stands behind it. The
      // view owns this holder and deletes it with its object data, which keeps SShared alive for
      // callbacks after the control has let go of its own share.
      auto* holder = new std::shared_ptr<SShared>(shared);
      g_object_set_data_full(G_OBJECT(view), "orvane-shared", holder,
                             [](gpointer data) { delete static_cast<std::shared_ptr<SShared>*>(data); });
      g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), holder);
      g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), holder);
      g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), holder);
      g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), holder);
      g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), nullptr);
      g_signal_connect(offscreen, "damage-event", G_CALLBACK(OnDamage), holder);
    });
    return m_view != nullptr;
  }

  void ResizeView() {
    if (!m_offscreen) return;
    GtkWidget* offscreen = m_offscreen;
    const int width = std::max<LONG>(1, m_rect.right - m_rect.left), height = std::max<LONG>(1, m_rect.bottom - m_rect.top);
    // An off-screen window keeps the size it asks for: the request follows the control.
    CGtkThread::Get().Post([offscreen, width, height] {
      gtk_widget_set_size_request(offscreen, width, height);
      gtk_window_resize(GTK_WINDOW(offscreen), width, height);
    });
  }

  void DestroyView() {
    // Close, InPlaceDeactivate and the destructor all end here. The members are cleared on the
    // way, so a second call finds nothing to do.
    if (m_shared) {
      std::deque<SBrowserEvent> left;
      {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        // With the window gone, Queue turns new events away and refuses their navigations. That
        // has to happen together with taking the queue, or an event could slip in afterwards and
        // never be answered.
        m_shared->window = nullptr;
        left.swap(m_shared->events);
      }
      // Navigations the sinks have not seen are refused. These answers are queued ahead of the
      // destruction below, so WebKit gets them while the view still exists.
      for (SBrowserEvent& event : left) Decide(event.decision, false);
    }
    if (m_offscreen) {
      GtkWidget* offscreen = m_offscreen;
      // Waits, so once the members are cleared no earlier posted work can still be using the view.
      CGtkThread::Get().Run([offscreen] { gtk_widget_destroy(offscreen); });
    }
    m_offscreen = nullptr;
    m_view = nullptr;
    m_shared.reset();
    // The back pointer is cleared before the window is destroyed, so messages sent during
    // destruction no longer reach the control.
    if (m_window) {
      ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
      ::DestroyWindow(m_window);
      m_window = nullptr;
    }
  }

  // ---- What the GTK thread shares with the UI thread
  struct SShared {
    // Guards the fields below once the GTK thread has the structure. It is held for copying and
    // drawing, but not while sinks are called.
    std::mutex lock;
    HWND window = nullptr;  // null once the control is gone
    std::deque<SBrowserEvent> events;
    std::vector<uint8_t> pixels;  // B, G, R, A rows top-down
    int width = 0, height = 0;
    // True while a pixel copy waits for the idle loop; further damage is then covered by that
    // copy.
    bool copyQueued = false;
  };

  static void Queue(const std::shared_ptr<SShared>& shared, SBrowserEvent event) {
    HWND window = nullptr;
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      window = shared->window;
      if (window) shared->events.push_back(std::move(event));
    }
    if (!window) {
      // The event was not moved in this case, so its decision is still here to be answered.
      // Refusing it also gives back its reference.
      Decide(event.decision, false);
      return;
    }
    ::PostMessageW(window, WM_BROWSER_DRAIN, 0, 0);
  }

  static void Decide(WebKitPolicyDecision* decision, bool use) {
    if (!decision) return;
    // The answer must be given on the GTK thread. The posted work takes over the event's reference
    // and drops it after answering, so a decision must be passed here only once.
    CGtkThread::Get().Post([decision, use] {
      if (use) webkit_policy_decision_use(decision);
      else webkit_policy_decision_ignore(decision);
      g_object_unref(decision);
    });
  }

  static std::u16string Wide(const char* text) { return text ? Utf8ToUtf16(text) : std::u16string(); }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    // Other kinds of decision, such as those on a response, are left to WebKit by returning FALSE.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    SBrowserEvent event;
    event.id = DISPID_BEFORENAVIGATE2;
    event.url = Wide(webkit_uri_request_get_uri(request));
    // The extra reference keeps the decision alive after this handler returns. Together with the
    // TRUE below, it lets WebKit hold the navigation until Fire has asked the sinks.
    event.decision = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    Queue(*static_cast<std::shared_ptr<SShared>*>(data), std::move(event));
    return TRUE;
  }

  static void OnTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
    SBrowserEvent event;
    event.id = DISPID_TITLECHANGE;
    event.text = Wide(webkit_web_view_get_title(view));
    event.url = Wide(webkit_web_view_get_uri(view));
    Queue(*static_cast<std::shared_ptr<SShared>*>(data), std::move(event));
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent load, gpointer data) {
    auto& shared = *static_cast<std::shared_ptr<SShared>*>(data);
    // Read once, so that all events sent for this stage carry the same address.
    std::u16string url = Wide(webkit_web_view_get_uri(view));
    auto send = [&](DISPID id, int value = 0) {
      SBrowserEvent event;
      event.id = id;
      event.url = url;
      event.value = value;
      Queue(shared, std::move(event));
    };
    if (load == WEBKIT_LOAD_STARTED) send(DISPID_DOWNLOADBEGIN);
    if (load == WEBKIT_LOAD_COMMITTED) {
      send(DISPID_NAVIGATECOMPLETE2);
      // Packs command and state into one number for Fire to split: command 2, when enabled,
      // travels as 0x102 and comes out as 2 and true.
      send(DISPID_COMMANDSTATECHANGE, CSC_NAVIGATEFORWARD | (webkit_web_view_can_go_forward(view) ? 0x100 : 0));
      send(DISPID_COMMANDSTATECHANGE, CSC_NAVIGATEBACK | (webkit_web_view_can_go_back(view) ? 0x100 : 0));
    }
    if (load == WEBKIT_LOAD_FINISHED) {
      // The order of the two calls is the order in which sinks see them: the download ends before
      // the document is complete.
      send(DISPID_DOWNLOADCOMPLETE);
      send(DISPID_DOCUMENTCOMPLETE);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    SBrowserEvent event;
    event.id = DISPID_NAVIGATEERROR;
    event.url = Wide(uri);
    event.value = error ? error->code : 0;
    Queue(*static_cast<std::shared_ptr<SShared>*>(data), std::move(event));
    // FALSE lets WebKit go on with its own handling of the failure; the event only reports it.
    return FALSE;
  }

  // A certificate the system does not trust is taken when the authority in ORVANE_NET_CA_FILE
  // (the one the Internet functions also trust) signed it for that host; the page then loads
  // again. Anything else stays refused.
  static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                              gpointer) {
    const char* caFile = getenv("ORVANE_NET_CA_FILE");
    if (!caFile || !*caFile || !certificate || !uri) return FALSE;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return FALSE;
    const char* host = g_uri_get_host(parsed);
    int port = g_uri_get_port(parsed);
    bool secure = g_strcmp0(g_uri_get_scheme(parsed), "https") == 0;
    gboolean taken = FALSE;
    // Only an https address with a host gets this far. An unreadable authority file gives null,
    // and the certificate stays refused.
    GTlsCertificate* authority = secure && host ? g_tls_certificate_new_from_file(caFile, nullptr) : nullptr;
    if (authority) {
      // The identity makes the verification cover the host name too. An address without a port
      // yields -1, for which 443 is used.
      GSocketConnectable* identity = g_network_address_new(host, port > 0 ? (guint16)port : 443);
      // The result is a set of error flags, so zero means that neither the signature nor the host
      // name nor the validity dates gave cause for complaint.
      if (g_tls_certificate_verify(certificate, identity, authority) == 0) {
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), certificate, host);
        // The second load is a new navigation and goes through OnDecidePolicy again, so the sinks
        // are asked once more.
        webkit_web_view_load_uri(view, uri);
        taken = TRUE;
      }
      g_object_unref(identity);
      g_object_unref(authority);
    }
    // The host string belongs to the parsed address, so this comes after its last use.
    g_uri_unref(parsed);
    return taken;
  }

  // Damage is drawn by the time the main loop is idle again: the pixels are copied then.
  static gboolean OnDamage(GtkWidget* offscreen, GdkEventExpose*, gpointer data) {
    auto shared = *static_cast<std::shared_ptr<SShared>*>(data);
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      // A burst of damage leads to one copy: the first event queues it, and the others return here
      // until CopyPixels clears the flag.
      if (shared->copyQueued) return FALSE;
      shared->copyQueued = true;
    }
    struct Copy {
      std::shared_ptr<SShared> shared;
      GtkWidget* offscreen;
    };
    // The idle call may run after DestroyView. Its own reference keeps the widget's memory valid,
    // and the copied shared_ptr does the same for SShared; both go when the idle source is
    // removed.
    g_object_ref(offscreen);
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer p) -> gboolean {
          auto* copy = static_cast<Copy*>(p);
          CopyPixels(*copy->shared, GTK_OFFSCREEN_WINDOW(copy->offscreen));
          return G_SOURCE_REMOVE;
        },
        new Copy{shared, offscreen},
        [](gpointer p) {
          auto* copy = static_cast<Copy*>(p);
          g_object_unref(copy->offscreen);
          delete copy;
        });
    return FALSE;
  }

  static void CopyPixels(SShared& shared, GtkOffscreenWindow* offscreen) {
    // A destroyed window is no longer realized and has no surface to read, though the reference
    // from OnDamage still keeps the object itself.
    cairo_surface_t* surface = gtk_widget_get_realized(GTK_WIDGET(offscreen)) ? gtk_offscreen_window_get_surface(offscreen)
                                                                              : nullptr;
    HWND window = nullptr;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      // Cleared before the early return as well; otherwise one missing surface would stop all
      // later copies.
      shared.copyQueued = false;
      if (!surface) return;
      cairo_surface_flush(surface);
      cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
      const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
      const int stride = cairo_image_surface_get_stride(image);
      const uint8_t* data = cairo_image_surface_get_data(image);
      shared.width = width;
      shared.height = height;
      // Rows are packed without padding, while the image may have a longer stride. At width 3, row
      // 2 starts at byte 24 here but at 2 * stride in the source, which is why the copy goes row
      // by row.
      shared.pixels.resize(size_t(width) * height * 4);
      for (int y = 0; data && y < height; ++y)
        std::memcpy(&shared.pixels[size_t(y) * width * 4], data + size_t(y) * stride, size_t(width) * 4);
      cairo_surface_unmap_image(surface, image);
      window = shared.window;
    }
    // No pixels travel with the request; Paint reads them from SShared under the lock. FALSE
    // leaves out erasing the background.
    if (window) ::InvalidateRect(window, nullptr, FALSE);
  }

  // ---- UI thread side

  void Drain() {
    std::shared_ptr<SShared> shared = m_shared;  // a sink may close the control meanwhile
    // A sink may release the last outside reference to the control during Fire. This one keeps the
    // object alive until the loop has ended.
    AddRef();
    while (shared) {
      SBrowserEvent event;
      {
        std::lock_guard<std::mutex> hold(shared->lock);
        // Each queued event posts a message, but one drain takes all that are waiting, so later
        // messages may find the queue empty. The window is checked every round because a sink may
        // have closed the control.
        if (shared->events.empty() || !shared->window) break;
        event = std::move(shared->events.front());
        shared->events.pop_front();
      }
      // Called with the lock released, so a sink may navigate or close the control, and the GTK
      // thread can go on queueing.
      Fire(event);
    }
    Release();
  }

  // Calls every sink with the event's arguments (rgvarg in reverse order).
  void Fire(SBrowserEvent& event) {
    // Stored before the sinks are called, so a handler that asks for get_LocationURL already gets
    // the new address.
    if (event.id == DISPID_TITLECHANGE || event.id == DISPID_NAVIGATECOMPLETE2) m_url = event.url;
    BSTR url = SysAllocStringLen(event.url.data(), UINT(event.url.size()));
    BSTR text = SysAllocStringLen(event.text.data(), UINT(event.text.size()));
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // These arguments only borrow the strings, the control pointer and the locals; they are not
    // cleared afterwards. A sink that wants to keep one must copy it or add a reference.
    VARIANT args[7];
    for (VARIANT& a : args) VariantInit(&a);
    VARIANT urlRef, empty;
    VariantInit(&urlRef);
    VariantInit(&empty);
    urlRef.vt = VT_BSTR;
    urlRef.bstrVal = url;
    UINT count = 0;
    switch (event.id) {
      case DISPID_TITLECHANGE:
      case DISPID_STATUSTEXTCHANGE:
        args[0].vt = VT_BSTR;
        args[0].bstrVal = text;
        count = 1;
        break;
      case DISPID_COMMANDSTATECHANGE:  // (command, enable)
        args[1].vt = VT_I4;
        args[1].lVal = event.value & 0xff;
        args[0].vt = VT_BOOL;
        args[0].boolVal = (event.value & 0x100) ? VARIANT_TRUE : VARIANT_FALSE;
        count = 2;
        break;
      case DISPID_BEFORENAVIGATE2:  // (dispatch, URL, flags, target frame, post data, headers, cancel)
        args[6].vt = VT_DISPATCH;
        args[6].pdispVal = static_cast<IWebBrowser2*>(this);
        args[5].vt = VT_VARIANT | VT_BYREF;
        args[5].pvarVal = &urlRef;
        for (int i = 1; i <= 4; ++i) {
          args[i].vt = VT_VARIANT | VT_BYREF;
          args[i].pvarVal = &empty;
        }
        // The last parameter sits at index 0. Passed by reference, it lets a sink write into
        // cancel, which decides the navigation below.
        args[0].vt = VT_BOOL | VT_BYREF;
        args[0].byref = &cancel;
        count = 7;
        break;
      case DISPID_NAVIGATECOMPLETE2:
      case DISPID_DOCUMENTCOMPLETE:  // (dispatch, URL)
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = static_cast<IWebBrowser2*>(this);
        args[0].vt = VT_VARIANT | VT_BYREF;
        args[0].pvarVal = &urlRef;
        count = 2;
        break;
      case DISPID_NAVIGATEERROR: {  // (dispatch, URL, target frame, status code, cancel)
        args[4].vt = VT_DISPATCH;
        args[4].pdispVal = static_cast<IWebBrowser2*>(this);
        args[3].vt = VT_VARIANT | VT_BYREF;
        args[3].pvarVal = &urlRef;
        args[2].vt = VT_VARIANT | VT_BYREF;
        args[2].pvarVal = &empty;
        args[1].vt = VT_I4;
        args[1].lVal = event.value;
        args[0].vt = VT_BOOL | VT_BYREF;
        args[0].byref = &cancel;
        count = 5;
        break;
      }
      default: break;  // DownloadBegin, DownloadComplete: no arguments
    }
    DISPPARAMS params{count ? args : nullptr, nullptr, count, 0};
    std::vector<IDispatch*> sinks;
    // The calls go over a referenced copy, because a sink may call Advise or Unadvise from its
    // handler and change m_sinks meanwhile.
    for (auto& sink : m_sinks) {
      sink.second->AddRef();
      sinks.push_back(sink.second);
    }
    for (IDispatch* sink : sinks) {
      // The sinks share one cancel variable, so each sees what the earlier ones wrote, and the
      // value left after the last call counts.
      sink->Invoke(event.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
      sink->Release();
    }
    SysFreeString(url);
    SysFreeString(text);
    // The navigation goes ahead only if cancel is still false. Events without a waiting navigation
    // have a null decision, for which Decide does nothing.
    Decide(event.decision, cancel == VARIANT_FALSE);
  }

  void Paint(HWND window) {
    PAINTSTRUCT ps;
    // Called even when there is nothing to draw: BeginPaint marks the area as painted, and without
    // it WM_PAINT would keep coming.
    HDC dc = ::BeginPaint(window, &ps);
    std::shared_ptr<SShared> shared = m_shared;
    if (shared) {
      // Held while drawing, so CopyPixels cannot resize the buffer under SetDIBitsToDevice.
      std::lock_guard<std::mutex> hold(shared->lock);
      if (!shared->pixels.empty()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = shared->width;
        // A positive height would mean bottom-up rows and show the page upside down.
        info.bmiHeader.biHeight = -shared->height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        ::SetDIBitsToDevice(dc, 0, 0, shared->width, shared->height, 0, 0, 0, shared->height, shared->pixels.data(),
                            &info, DIB_RGB_COLORS);
      }
    }
    ::EndPaint(window, &ps);
  }

  void ForwardMouse(UINT message, int x, int y) {
    if (!m_view) return;
    GtkWidget* view = GTK_WIDGET(m_view);
    CGtkThread::Get().Post([view, message, x, y] {
      GdkWindow* target = gtk_widget_get_window(view);
      // The view has no GDK window while it is not realized, and the mouse event is then dropped.
      if (!target) return;
      GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
      GdkEvent* event = nullptr;
      if (message == WM_MOUSEMOVE) {
        event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.x = x;
        event->motion.y = y;
        event->motion.time = GDK_CURRENT_TIME;
      } else {
        // Takes every message but a move and a press for a release, so EmbeddingProc must forward
        // no other kinds without a change here.
        event = gdk_event_new(message == WM_LBUTTONDOWN ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        event->button.time = GDK_CURRENT_TIME;
      }
      // gdk_event_free drops a reference to the event's window, so the event needs one of its own.
      event->any.window = GDK_WINDOW(g_object_ref(target));
      event->any.send_event = TRUE;
      // GDK expects pointer events to name their device, and an event made by hand has none until
      // it is set.
      gdk_event_set_device(event, gdk_seat_get_pointer(seat));
      gtk_widget_event(view, event);
      gdk_event_free(event);
    });
  }

  IOleClientSite* m_site = nullptr;
  std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
  // Raised before use, so the first cookie is 1, and a container can take 0 for not connected.
  DWORD m_lastCookie = 0;
  // In client coordinates of the parent window; the view takes only the width and height from it.
  RECT m_rect{0, 0, 0, 0};
  HWND m_window = nullptr;
  GtkWidget* m_offscreen = nullptr;
  // The UI thread keeps and tests this pointer, but calls on the view itself are made on the GTK
  // thread through Post or Run.
  WebKitWebView* m_view = nullptr;
  std::shared_ptr<SShared> m_shared;
  std::u16string m_url;
  LONG m_zoom = 100;
  bool m_dropTarget = false, m_silent = false;
};

}  // namespace

extern "C" HRESULT BrowserEngineCreate(REFIID riid, void** ppv) {
  auto* browser = new CWebBrowser();
  // The release that follows drops the creator's own reference. On success the caller's is left;
  // if the interface is not supported, the object goes away. No window or view exists until
  // DoVerb.
  HRESULT hr = browser->QueryInterface(riid, ppv);
  browser->Release();
  return hr;
}

// The first call may start the GTK thread, and so waits until the display has been tried.
extern "C" BOOL BrowserEngineAvailable() { return CGtkThread::Get().Ok() ? TRUE : FALSE; }
