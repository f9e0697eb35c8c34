// The least a scan of local identifiers can do: read the INI file once and stat every
// identifier in it. The reference for `lsc /execute` in scan_speed.sh.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: read_and_stat <ini file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::istringstream lines(content.str());
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("HostName=", 0) != 0)
            continue;
        struct stat info
        {
        };
        found += stat(line.c_str() + 9, &info) == 0 ? 1 : 0;
    }
    std::printf("%d\n", found);
    return 0;
}
