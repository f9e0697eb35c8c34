// Runs one fixed series of INI operations on the file named as the argument, which the caller
// has filled with a hand-written start: built for both platforms, the two results must be the
// same bytes.

#include "common/ini/ini_accessor.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ini_ops FILE\n");
        return 2;
    }
    try {
        {
            ini::IniAccessor ini(argv[1]);
            ini.WriteString("settings", "RepeatMinutes", "15");
            ini.WriteString("Settings", "NewKey", "with spaces  ");
            ini.WriteString("Office", "Identifier", "\"quoted\"");
            ini.WriteString("a]b", "Key", "value");
            ini.Commit();
        }
        {
            ini::IniAccessor ini(argv[1]);
            ini.EraseSection("Old");
            ini.WriteString("Home", "LastRunDate", "1/2/2026");
            ini.WriteString("Home", "LastRunDate", "1/2/2026");
            ini.Commit();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
