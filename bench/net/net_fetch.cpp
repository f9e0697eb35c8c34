// Downloads one address into one file with the program's own transfer code; exit code 0 on
// success, 1 on failure.
#include "common/net/download.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: net_fetch <url> <target>\n");
        return 2;
    }
    return net::DownloadToFile(argv[1], argv[2]) == net::DownloadResult::Saved ? 0 : 1;
}
