// A file shown selected in its folder: the file manager of the session bus asked with ShowItems
// (a private bus daemon and a file manager of the test's own), and the folder handed to the
// desktop's opener where no bus answers.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ShellExtras.h"
#include "ShlObj.h"
#include "Shlwapi.h"
#include "Utf.h"

// POSIX leaves the declaration to the program; the bus daemon is spawned with this environment.
extern char** environ;

namespace {

// Keeps the tests off the real desktop: the launch hook records each command line in m_launches
// instead of starting a program, and the files live in a temporary folder.
class OpenFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvane-openfolder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    std::filesystem::create_directories(m_dir + "/clips");
    // The space in the name is there for the URI test, which expects it as %20.
    std::ofstream(m_dir + "/clips/a b.mp4") << "x";
    std::ofstream(m_dir + "/clips/c.mp4") << "x";
    unsetenv("ORVANE_SHELL_OPEN");
    setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    ShellSetLaunchHook([this](const std::vector<std::u16string>& argv, const std::u16string&) {
      std::vector<std::string> args;
      for (const auto& a : argv) args.push_back(Utf16ToUtf8(a));
      m_launches.push_back(args);
      // TRUE reports a successful launch, so the caller goes on as if the opener had started.
      return TRUE;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to go before the fixture does.
    ShellSetLaunchHook(nullptr);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::filesystem::remove_all(m_dir);
  }
  // With a count of 0 the item itself is what gets selected, and its parent is the folder to open:
  // for clips/a b.mp4 that is clips.
  HRESULT Show(const std::string& path) {
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(Utf8ToUtf16(path).c_str());
    HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    return result;
  }
  std::string m_dir;
  std::vector<std::vector<std::string>> m_launches;
};

TEST_F(OpenFolder, WithoutABusTheFolderGoesToTheOpener) {
  EXPECT_EQ(Show(m_dir + "/clips/a b.mp4"), S_OK);
  ASSERT_EQ(m_launches.size(), 1u);
  EXPECT_EQ(m_launches[0], (std::vector<std::string>{"xdg-open", m_dir + "/clips"}));
  // Items of a folder: the folder itself is opened.
  PIDLIST_ABSOLUTE folder = ILCreateFromPathW(Utf8ToUtf16(m_dir + "/clips").c_str());
  PIDLIST_ABSOLUTE child = ILCreateFromPathW(Utf8ToUtf16(m_dir + "/clips/c.mp4").c_str());
  // The other form of the call: the first argument is the folder, and the array names the items in
  // it.
  PCUITEMID_CHILD children[] = {child};
  EXPECT_EQ(SHOpenFolderAndSelectItems(folder, 1, children, 0), S_OK);
  ASSERT_EQ(m_launches.size(), 2u);
  EXPECT_EQ(m_launches[1], (std::vector<std::string>{"xdg-open", m_dir + "/clips"}));
  // A count of 1 without an array is refused.
  EXPECT_EQ(SHOpenFolderAndSelectItems(folder, 1, nullptr, 0), E_INVALIDARG);
  ILFree(child);
  ILFree(folder);
  EXPECT_EQ(SHOpenFolderAndSelectItems(nullptr, 0, nullptr, 0), E_INVALIDARG);
  PIDLIST_ABSOLUTE computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
  EXPECT_EQ(SHOpenFolderAndSelectItems(computer, 0, nullptr, 0), E_INVALIDARG);
  ILFree(computer);
  // Still the two launches from above: the refused calls started nothing.
  EXPECT_EQ(m_launches.size(), 2u);
}

// A file manager on a bus daemon of the test's own records what it is asked to show.
class CTestFileManager {
 public:
  // Returns only after Run has tried to take the bus name, so Owned gives its final answer from
  // then on. The predicate also covers a thread that was ready before the wait began.
  explicit CTestFileManager(const std::string& address) : m_address(address) {
    m_thread = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_ready; });
  }
  ~CTestFileManager() {
    if (m_loop != nullptr) g_main_loop_quit(m_loop);
    m_thread.join();
  }
  // Needs no lock: Run writes m_owned before it sets m_ready under m_lock, and the constructor has
  // waited for that.
  bool Owned() const { return m_owned; }
  // Copied under the lock, because Call appends on the manager's thread.
  std::vector<std::string> Shown() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shown;
  }

 private:
  void Run() {
    // GDBus delivers method calls to the context that was the thread's default at registration. A
    // private one, pushed first, makes Call run on this thread's loop and not on the test's.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    m_loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        m_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
        "</method></interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {&CTestFileManager::Call, nullptr, nullptr, {}};
    if (bus != nullptr && node != nullptr) {
      // The object is registered before the name is requested, so whoever finds the name owned
      // also finds something to answer.
      g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "RequestName",
                                                    g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                    nullptr);
      if (reply != nullptr) {
        guint32 code = 0;
        g_variant_get(reply, "(u)", &code);
        // Any other code, like a missing reply, leaves m_owned false, and the loop below is then
        // not run.
        m_owned = code == 1;
        g_variant_unref(reply);
      }
    }
    {
      // Set after a failure too, or the constructor would wait forever.
      std::lock_guard<std::mutex> lock(m_lock);
      m_ready = true;
    }
    m_changed.notify_all();
    // Blocks here, serving calls, until the destructor quits the loop.
    if (m_owned) g_main_loop_run(m_loop);
    if (node != nullptr) g_dbus_node_info_unref(node);
    if (bus != nullptr) {
      // Closing the connection makes the bus drop the name, which the last part of the session bus
      // test relies on.
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
  // Runs on the manager's thread; user is the object passed at registration.
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user) {
    auto* self = static_cast<CTestFileManager*>(user);
    if (g_strcmp0(method, "ShowItems") == 0) {
      GVariantIter* uris = nullptr;
      const gchar* startup = nullptr;
      // The array comes out as an iterator that must be freed below, while &s only borrows the
      // string from parameters.
      g_variant_get(parameters, "(as&s)", &uris, &startup);
      const gchar* uri = nullptr;
      std::lock_guard<std::mutex> lock(self->m_lock);
      while (g_variant_iter_loop(uris, "&s", &uri)) self->m_shown.push_back(uri);
      g_variant_iter_free(uris);
    }
    // Sent after the URIs are stored, so a caller that waits for the reply finds them in Shown. A
    // null value is an empty reply; without one the caller would wait for its timeout.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  std::string m_address;
  std::thread m_thread;
  GMainLoop* m_loop = nullptr;
  // Guards m_ready and m_shown.
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_ready = false;
  bool m_owned = false;
  std::vector<std::string> m_shown;
};

TEST_F(OpenFolder, ASessionBusFileManagerIsAskedToShowTheFile) {
  // A bus daemon of the test's own on a socket in the test's folder.
  const std::string socket = m_dir + "/bus";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The daemon prints its address on standard output, which becomes the write end of the pipe.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string address = "--address=unix:path=" + socket;
  std::vector<char*> argv{const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                          const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), address.data(),
                          nullptr};
  pid_t daemon = 0;
  const int spawned = posix_spawnp(&daemon, "dbus-daemon", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The test's own write end must be closed, or the read loop below would never see the end of the
  // pipe if the daemon died without printing.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    GTEST_SKIP() << "no dbus-daemon";
  }
  // Reads up to the newline one character at a time; the blocking read also makes the test wait
  // until the daemon has announced itself.
  std::string printed;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') printed.push_back(c);
  close(out[0]);
  ASSERT_FALSE(printed.empty());
  // The code under test looks for the bus here, so it reaches the same daemon as the manager.
  setenv("DBUS_SESSION_BUS_ADDRESS", printed.c_str(), 1);
  {
    CTestFileManager manager(printed);
    ASSERT_TRUE(manager.Owned());
    EXPECT_EQ(Show(m_dir + "/clips/a b.mp4"), S_OK);
    // The path starts with a slash, so the URI has three after "file:", and the space in the name
    // is percent-encoded.
    EXPECT_EQ(manager.Shown(), std::vector<std::string>{"file://" + m_dir + "/clips/a%20b.mp4"});
    EXPECT_TRUE(m_launches.empty()) << "the file manager showed it";
  }
  // Once no one owns the name, the opener takes the folder.
  EXPECT_EQ(Show(m_dir + "/clips/c.mp4"), S_OK);
  // The bus still runs, but the manager's connection is closed, so this is the first launch of the
  // test.
  ASSERT_EQ(m_launches.size(), 1u);
  EXPECT_EQ(m_launches[0].back(), m_dir + "/clips");
  kill(daemon, SIGTERM);
  int status = 0;
  // Collects the ended daemon, so that no zombie process is left behind.
  waitpid(daemon, &status, 0);
}

// A dot before the last separator does not count, with either kind of slash: dir.x/clip has no
// extension, while a.b.c gives .c. A name without one yields an empty string, and only a null path
// yields null.
TEST(PathFindExtension, TheLastDotOfTheLastElement) {
  struct Case {
    const char16_t* path;
    const char16_t* extension;
  } cases[] = {{u"clip.mp4", u".mp4"}, {u"a.b.c", u".c"},       {u"dir.x/clip", u""}, {u"dir.x\\clip", u""},
               {u".hidden", u".hidden"}, {u"clip.", u"."}, {u"", u""},           {u"/a/b.tar.gz", u".gz"}};
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(PathFindExtensionW(c.path)), std::u16string(c.extension)) << Utf16ToUtf8(c.path);
  EXPECT_EQ(PathFindExtensionW(nullptr), nullptr);
}

}  // namespace
