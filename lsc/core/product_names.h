#pragma once

namespace lsc {

/// The product's name: it names the data folder, the INI and log files, the log-on entry and
/// the tray icon's tooltip.
inline constexpr const char* kProductName = "Lanscout";
/// The application title: the main window's caption, the title of every message box, and the
/// prefix of every line the program writes on standard error.
inline constexpr const char* kApplicationTitle = "LSC";

} // namespace lsc
