// libsmbclient keeps state in talloc contexts that live until the process ends (the library
// has no call that frees them), which LeakSanitizer would report after the share tests.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libtalloc.so\n";
}
