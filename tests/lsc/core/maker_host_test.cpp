/*
 * Checks over one table that HostWithoutPort cuts off a port and nothing else, and that
 * IsReservedHostName knows the reserved names with or without a port.
 */
#include "lsc/core/maker_host.h"

#include <gtest/gtest.h>

namespace {

struct HostCase
{
    const char* host;
    const char* withoutPort;
    bool reserved;
};

// Reserved names match by whole labels, so "myexample" is not "example". The "1" in "::1" belongs
// to the address and is no port.
const HostCase kCases[] = {
    {"lanscout.example", "lanscout.example", true},
    {"lanscout.example:8080", "lanscout.example", true},
    {"LANSCOUT.Example.", "LANSCOUT.Example.", true},
    {"example", "example", true},
    {"a.invalid", "a.invalid", true},
    {"host.test", "host.test", true},
    {"localhost:80", "localhost", true},
    {"example.org", "example.org", false},
    {"myexample", "myexample", false},
    {"lanscout.testing", "lanscout.testing", false},
    {"127.0.0.1:8080", "127.0.0.1", false},
    {"::1", "::1", false},
    {"", "", false},
};

TEST(MakerHost, ReservedDomainsAndPorts)
{
    for (const HostCase& c : kCases) {
        EXPECT_EQ(lsc::HostWithoutPort(c.host), c.withoutPort) << c.host;
        EXPECT_EQ(lsc::IsReservedHostName(c.host), c.reserved) << c.host;
    }
}

} // namespace
