// The desktop's file manager over the session bus (org.freedesktop.FileManager1): shows files
// selected in their folders. Only a bus named by DBUS_SESSION_BUS_ADDRESS (an empty value: none)
// or the user's bus socket in XDG_RUNTIME_DIR is tried, so no bus daemon is ever started here.
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "ShellDialogPrivate.h"
#include "Utf.h"

namespace {

std::string SessionBusAddress() {
  if (const char* address = getenv("DBUS_SESSION_BUS_ADDRESS")) return address;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == 0) return std::string();
  std::string socket = std::string(runtime) + "/bus";
  struct stat st;
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::string();
  return "unix:path=" + socket;
}

}  // namespace

namespace ShellDialog {

bool ShowItemsOnBus(const std::vector<std::u16string>& paths) {
  const std::string address = SessionBusAddress();
  if (address.empty() || paths.empty()) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus == nullptr) {
    Trace("ShowItems: no session bus (%s)", error ? error->message : "?");
    g_clear_error(&error);
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const std::u16string& path : paths) {
    gchar* uri = g_filename_to_uri(Utf16ToUtf8(path).c_str(), nullptr, nullptr);
    if (uri != nullptr) g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                "org.freedesktop.FileManager1", "ShowItems",
                                                g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                5000, nullptr, &error);
  const bool shown = reply != nullptr;
  if (!shown) Trace("ShowItems: no file manager answered (%s)", error ? error->message : "?");
  g_clear_error(&error);
  if (reply != nullptr) g_variant_unref(reply);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return shown;
}

}  // namespace ShellDialog
