// Compiled into every program of a sanitized build (QUILLBROOK_SANITIZE or
// QUILLBROOK_FUZZ). The sanitizer runtimes ask for these defaults before
// main() runs; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS in the environment
// still override them for one run.

#ifndef QUILLBROOK_LSAN_SUPPRESSIONS
#error "QUILLBROOK_LSAN_SUPPRESSIONS names the leak suppressions file; the build sets it"
#endif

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

// Only leaks of third-party libraries are suppressed, each with its reason
// in the file.
const char* __lsan_default_options() {
    return "suppressions=" QUILLBROOK_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

} // extern "C"
