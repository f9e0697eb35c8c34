/*
 * Checks how version texts are split into tokens and how an installed version is ranked against a
 * published one. NextVersionToken takes tokens off the front of a string until nothing is left,
 * and the expected results of IsNewerVersion can be followed token by token with the same
 * splitting. Both parts are tables of cases, so a new rule usually needs just a new row.
 */
#include "freshen/core/version_compare.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using freshen::IsNewerVersion;
using freshen::NextVersionToken;

// Takes its own copy of the version, because NextVersionToken consumes the string it is given.
// After the last token both the rest and the token must be empty, which is checked for every
// caller.
std::vector<std::string> Tokens(std::string version)
{
    std::vector<std::string> tokens;
    std::string token;
    while (NextVersionToken(version, token))
        tokens.push_back(token);
    EXPECT_TRUE(version.empty());
    EXPECT_TRUE(token.empty());
    return tokens;
}

TEST(NextVersionToken, SplitsOnlyAtTheEightDelimiters)
{
    struct Case
    {
        std::string version;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"2.6.1 (build 42)", {"2", "6", "1", "build", "42"}},
        {"1.0-rc1", {"1", "0-rc1"}},
        {"a_b\"c(d)e,f.g:h;i j", {"a_b", "c", "d", "e", "f", "g", "h", "i", "j"}},
        {"..1..2..", {"1", "2"}},
        {" .,;:()\"", {}},
        {"", {}},
        {"1\t2", {"1\t2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.version), c.tokens) << '"' << c.version << '"';
}

TEST(NextVersionToken, RemovesTheTokenAndOneDelimiterOnly)
{
    // Leading delimiters are skipped, "12" is taken and one dot after it is removed, which leaves
    // ".3". The old content of token must be overwritten, even when no token is found.
    std::string version = "  12..3";
    std::string token = "old";
    ASSERT_TRUE(NextVersionToken(version, token));
    EXPECT_EQ(token, "12");
    EXPECT_EQ(version, ".3");

    version = ".:";
    token = "old";
    EXPECT_FALSE(NextVersionToken(version, token));
    EXPECT_EQ(token, "");
    EXPECT_EQ(version, "");
}

TEST(IsNewerVersion, PairsOfInstalledAndPublished)
{
    struct Case
    {
        const char* installed;
        const char* published;
        bool newer;
    };
    const Case cases[] = {
        {"1.0", "1.0.1", true},
        {"1.0.1", "1.0", false},
        {"1.0", "1.0.0", true},
        {"1.0", "1.0 beta", true},
        {"1.0", "1,0", false},
        {"1.0", " 1.0 ", false},
        {" 1.0\r\n", "1.0", false},
        {"", "1", true},
        {"", "", false},
        {"1.0", "", false},
        {"1.0", "...", false},
        // Numbers compare as numbers, of any length and with leading zeros ignored.
        {"1.9", "1.10", true},
        {"1.10", "1.9", false},
        {"1.09", "1.10", true},
        {"1.010", "1.10", false},
        {"1.10", "1.010", false},
        {"1.0", "1.00", false},
        {"2.99999999999999999999", "2.100000000000000000000", true},
        {"0.9", "00000000000000000000001", true},
        // Every other pair compares byte by byte.
        {"1.2a", "1.2b", true},
        {"1.2b", "1.2a", false},
        {"1.2", "1.2b", true},
        {"1.2b", "1.2", false},
        {"1.10a", "1.9a", true},
        {"1.0", "1.0-rc1", true},
        {"1.9", "1.Z", true},
        {"1.Z", "1.a", true},
        {"1.a", "1.Z", false},
        {"1.a", "1.\xE4", true},
        {"1.\xE4", "1.a", false},
        {"1.0", "1.0.1 Beta", true},
        {"1.0 beta", "1.0", false},
        {"4.0.0 Beta 3", "4.0.0 Beta 4", true},
        {"2.6.1.42", "2.6.1 (build 42)", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.installed, c.published), c.newer)
            << "installed \"" << c.installed << "\", published \"" << c.published << '"';
}

} // namespace
