/*
 * Checks which addresses and file names taken from a PAD file are accepted, using tables of
 * accepted and refused texts for three independent yes-or-no functions.
 */
#include "freshen/core/link_rules.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(LinkRules, WebAddresses)
{
    for (const char* yes : {"http://h", "https://h/p?q#f", "HTTP://H/", "hTtPs://h:8080/x"})
        EXPECT_TRUE(freshen::IsWebAddress(yes)) << yes;
    for (const char* no :
         {"", "http://", "https:///path", "file:///usr/bin/xterm", "ftp://h/a", "mailto:a@h",
          "javascript:alert(1)", "h/http://x", " http://h", "httpx://h", "http:/h"})
        EXPECT_FALSE(freshen::IsWebAddress(no)) << no;
}

TEST(LinkRules, PlainMailto)
{
    for (const char* yes : {"mailto:help@h", "MAILTO:help@h.example"})
        EXPECT_TRUE(freshen::IsPlainMailto(yes)) << yes;
    for (const char* no : {"mailto:", "mailto:a@h?subject=x", "mailto:a@h?cc=b@h", "mailto:a@h b",
                           "mailto:a@h\r\n", "help@h", "http://h", "xmailto:a@h", "mailto:?body=x"})
        EXPECT_FALSE(freshen::IsPlainMailto(no)) << no;
}

TEST(LinkRules, PlainFileNames)
{
    for (const char* yes : {"setup.exe", "tool-1.2.tar.gz", "get.php?id=3", "a..b", "x."})
        EXPECT_TRUE(freshen::IsPlainFileName(yes)) << yes;
    // These are std::string values because a plain C string would end at the zero byte: "a\0b"
    // would arrive as the acceptable name "a".
    for (const std::string& no :
         {""s, "."s, ".."s, ".bashrc"s, ".profile.exe"s, "a/b"s, "a\\b"s, "a\0b"s, "/etc/passwd"s})
        EXPECT_FALSE(freshen::IsPlainFileName(no)) << no;
}

} // namespace
