// Settings that the sanitizers read when a program of the `sanitize` preset starts.

/// The leak checker cannot work under the emulator; the stand-in's heap counts leaks instead.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=32";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
