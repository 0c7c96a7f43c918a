// Built into the helper only under the sanitizers: fontconfig keeps what
// poppler's font lookup asked it for until the process ends, which
// LeakSanitizer would report as a leak of this program.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
