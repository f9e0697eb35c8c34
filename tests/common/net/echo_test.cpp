#include "common/net/echo.h"
#include "common/net/posix/echo_methods.h"
#include "tests/support/echo_ways.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const net::IPv4Address kLoopback{127, 0, 0, 1};

struct MethodCase
{
    const char* name;
    std::optional<bool> (*method)(const net::IpAddress&, std::chrono::milliseconds);
};

// Names the case in test listings, which would otherwise show its bytes.
void PrintTo(const MethodCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class EchoMethod : public testing::TestWithParam<MethodCase>
{
};

TEST_P(EchoMethod, LoopbackAnswers)
{
    const std::optional<bool> answered = GetParam().method(kLoopback, 1000ms);
    if (!answered)
        GTEST_SKIP() << GetParam().name << " cannot be used by this process";
    EXPECT_TRUE(*answered);
}

INSTANTIATE_TEST_SUITE_P(
    AllMethods, EchoMethod,
    testing::Values(MethodCase{"DatagramSocket", net::echo_methods::EchoByDatagramSocket},
                    MethodCase{"RawSocket", net::echo_methods::EchoByRawSocket},
                    MethodCase{"SystemPing", net::echo_methods::EchoBySystemPing}),
    [](const testing::TestParamInfo<MethodCase>& param) { return param.param.name; });

TEST(EchoHost, LoopbackNamesAndAddressesAnswer)
{
    if (const std::optional<std::string> reason = testsupport::WhyNoEchoCanBeSent())
        GTEST_SKIP() << *reason;
    // Every address of 127.0.0.0/8 belongs to the loopback interface, assigned or not, and
    // "::1" is answered over ICMPv6.
    for (const char* name : {"127.0.0.1", "localhost", "127.1.2.3", "::1"})
        EXPECT_TRUE(net::EchoHost(name)) << name;
}

TEST(EchoHost, NothingSentIsNoAnswer)
{
    struct Case
    {
        const char* name;
        const char* host;
    };
    // An unresolvable name sends nothing, and the broadcast address is refused by the local
    // stack before anything leaves: neither may wait for the answer or count as one.
    const Case cases[] = {
        {"unresolvable name", "no-such-host.invalid"},
        {"broadcast address", "255.255.255.255"},
    };
    for (const Case& c : cases) {
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(net::EchoHost(c.host, 3000ms)) << c.name;
        EXPECT_LT(Clock::now() - start, 2500ms) << c.name;
    }
}

} // namespace
