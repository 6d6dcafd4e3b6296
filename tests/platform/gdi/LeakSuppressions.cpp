// fontconfig, Pango and GLib keep process-wide caches that are never freed; leak checking of
// sanitizer builds ignores them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libcairo.so\nleak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\nleak:libfreetype.so\n";
}
