#pragma once

#include <curl/curl.h>
#include <string>

namespace net {

/// The versioned name of the transfer library, the one its runtime package installs (the
/// unversioned name comes only with the development files).
inline constexpr const char* kTransferLibraryName = "libcurl.so.4";

/// Loads the transfer library the first time it is asked for, so a program that never makes a
/// transfer never maps it and its many dependencies. Empty when it is loaded; else the reason
/// it could not be, which is also told once on standard error. Thread-safe.
std::string LoadTransferLibrary();

/// Loads a library of the given name and looks up the transfer functions in it, without
/// touching the one the program uses: empty when every function was found, else the reason.
std::string ProbeTransferLibrary(const std::string& name);

/// libcurl's `curl_easy_setopt` and `curl_easy_getinfo`, one function for each type of value
/// that an option or a piece of information takes. They call the loaded library, and fail with
/// CURLE_FAILED_INIT where it could not be loaded. Typed, they need no variable arguments, which
/// the library's own declarations would have to read after an enumeration.
CURLcode SetOption(CURL* easy, CURLoption option, long value);
CURLcode SetOption(CURL* easy, CURLoption option, const void* value);
CURLcode SetOption(CURL* easy, CURLoption option, curl_write_callback value);
CURLcode GetInfo(CURL* easy, CURLINFO info, curl_off_t* value);

} // namespace net
