// Runs one accessor operation in a process of its own, so tests can run it with fewer rights
// than the test itself has.
//   ini_tool read <path> <section> <key>          prints the value, or "<default>"
//   ini_tool write <path> <section> <key> <value> exits 0 when written, 3 when refused
#include "common/ini/ini_accessor.h"
#include "common/ini/write_error.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "read" && argc == 5) {
        const ini::IniAccessor accessor(argv[2]);
        std::printf("%s", accessor.ReadString(argv[3], argv[4], "<default>").c_str());
        return 0;
    }
    if (mode == "write" && argc == 6) {
        try {
            ini::IniAccessor accessor(argv[2]);
            accessor.WriteString(argv[3], argv[4], argv[5]);
            accessor.Commit();
            return 0;
        } catch (const ini::WriteError& error) {
            std::printf("%s", error.what());
            return 3;
        }
    }
    std::fprintf(stderr, "usage: ini_tool read|write <path> <section> <key> [<value>]\n");
    return 2;
}
