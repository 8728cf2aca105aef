// Linked into every program and test of the sanitizer build (SHOWS_SANITIZE): the leaks that
// LeakSanitizer finds at the end of a process but that are not the project's to fix, named by
// the library that makes them, and suppressed without a word. LSAN_OPTIONS can add more
// suppressions, or print_suppressions=1 to list those used.
extern "C" const char* __lsan_default_suppressions() {
  // The D-Bus client library, which SDL's video starts on X11, keeps a buffer to the end.
  return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
