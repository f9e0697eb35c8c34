# Flags shared by every target of ours, carried by one INTERFACE target.
add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_20)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast)
if(LANSCOUT_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()
target_compile_definitions(project_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  LANSCOUT_VERSION="${PROJECT_VERSION}"
  MAKER_HOST="${MAKER_HOST}"
  SOFTWARE_ARCHIVE_HOST="${SOFTWARE_ARCHIVE_HOST}"
  PAD_STANDARD_HOST="${PAD_STANDARD_HOST}")

if(LANSCOUT_SANITIZE)
  target_compile_options(project_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_definitions(project_options INTERFACE _GLIBCXX_ASSERTIONS)
  target_compile_options(project_options INTERFACE -D_FORTIFY_SOURCE=2)
endif()

# Every symbol bound at start and the relocations read-only afterwards, as Debian's hardening
# asks of programs that read input from the network.
if(NOT WIN32)
  target_link_options(project_options INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

# Stamps an executable with its four-number version as an ELF package-metadata note, which
# our own version reader (and `readelf -n`) shows. -Xlinker keeps the JSON in one piece
# (-Wl, and CMake's LINKER: prefix would split it at its commas); SHELL: keeps -Xlinker and
# its value together, which CMake's de-duplication of link options would otherwise part,
# and its single quotes keep the JSON's double quotes.
# On Windows the same version goes into the program's version resource, with the product's
# name, the given description and the program's icon, compiled by windres.
function(lanscout_add_version_note target)
  if(WIN32)
    set(description "${ARGV1}")
    if(NOT description)
      set(description "${target}")
    endif()
    string(REPLACE "." "," numbers "${PROJECT_VERSION}")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    file(WRITE "${rc}"
      "1 ICON \"${PROJECT_SOURCE_DIR}/lsc/app/resources/lanscout.ico\"\n"
      "1 VERSIONINFO\nFILEVERSION ${numbers}\nPRODUCTVERSION ${numbers}\n"
      "FILEOS 0x40004\nFILETYPE 1\n"
      "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904B0\"\n  BEGIN\n"
      "   VALUE \"FileDescription\", \"${description}\"\n"
      "   VALUE \"FileVersion\", \"${PROJECT_VERSION}\"\n"
      "   VALUE \"InternalName\", \"${target}\"\n"
      "   VALUE \"OriginalFilename\", \"${target}.exe\"\n"
      "   VALUE \"ProductName\", \"Lanscout\"\n"
      "   VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"\n  END\n END\n"
      " BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x409, 1200\n END\nEND\n")
    target_sources(${target} PRIVATE "${rc}")
    return()
  endif()
  set(json "{\"type\":\"app\",\"name\":\"${target}\",\"version\":\"${PROJECT_VERSION}\"}")
  target_link_options(${target} PRIVATE "SHELL:-Xlinker '--package-metadata=${json}'")
endfunction()
