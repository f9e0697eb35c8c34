# Run by `cmake --install`, which may choose the prefix only then (--prefix): writes the menu
# entry that starts the program by its full path in that prefix. The path is quoted by the
# Desktop Entry rules (a backslash before '"', '`', '$' and '\', "%" doubled), then given the
# general backslash escape of the file's string values.
set(program "${CMAKE_INSTALL_PREFIX}/${LANSCOUT_BINDIR}/lsc")
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(LANSCOUT_DESKTOP_EXEC "\"${quoted}\"")
configure_file("${LANSCOUT_DESKTOP_TEMPLATE}" "${LANSCOUT_DESKTOP_OUTPUT}" @ONLY)
