// Compiled into every program of a sanitized build (QUILLBROOK_SANITIZE or
// QUILLBROOK_FUZZ). The sanitizer runtimes ask for these defaults before
// main() runs; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS in the environment
// still override them for one run.

extern "C" {

// Leaks are checked at exit; a use of a stack frame that has returned and an
// initialisation order that depends on the link order are findings too.
const char* __asan_default_options() {
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1";
}

// Every undefined-behaviour report carries its stack; the build already makes
// each one fatal.
const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

const char* __lsan_default_options() {
    return "print_suppressions=0";
}

// Only leaks of third-party libraries are suppressed, each with its reason; a
// leak with any of our own frames on its allocation stack is a finding, never
// a suppression. They are compiled in rather than read from a file, which a
// program run as another user (the tests run it as `nobody`) or from a
// checkout it cannot read would fail to open, and then end with a failure.
const char* __lsan_default_suppressions() {
    // libdbus-1 keeps a read buffer of Qt's session-bus connection (the AT-SPI
    // bridge) that nothing frees before exit. Debian builds libdbus without
    // frame pointers, so the report's stack ends inside it.
    return "leak:libdbus-1.so\n";
}

} // extern "C"
