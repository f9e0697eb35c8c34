/*
 * Checks the building and matching of ICMP echo messages on byte arrays made in memory, so no
 * socket is opened. Echo lays out a message, Error and ErrorV6 wrap one in the error a router
 * would return, and the results go to IsEchoReply or IsErrorFor together with the request they may
 * answer. The IPv4 tests share kRequest, and most refused cases differ from a matching one in a
 * single field, so a failure points at the check that broke. The last test repeats the matching
 * rules with ICMPv6 types and a 40-byte IP header.
 */
#include "common/net/posix/icmp_packet.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using net::icmp::EchoRequest;

const net::IPv4Address kTarget{192, 0, 2, 7};
const EchoRequest kRequest{kTarget, 0x1234, 0xabcd, false};

// Identifier and sequence go in high byte first, so 0x1234 becomes 0x12, 0x34 at bytes 4 and 5.
// The checksum stays 0 even though cases built here are expected to match, so the matching
// functions must not depend on it.
Bytes Echo(std::uint8_t type, std::uint16_t identifier, std::uint16_t sequence)
{
    return {type,
            0,
            0,
            0,
            static_cast<std::uint8_t>(identifier >> 8),
            static_cast<std::uint8_t>(identifier & 0xff),
            static_cast<std::uint8_t>(sequence >> 8),
            static_cast<std::uint8_t>(sequence & 0xff)};
}

/// An ICMP error as a router sends it: its own header, then the IP header of the packet it
/// refers to and the first 8 bytes of that packet's ICMP message.
Bytes Error(std::uint8_t type, std::uint8_t protocol, const net::IPv4Address& destination,
            const Bytes& quoted)
{
    // Type, code 1, a zero checksum and four more bytes make the 8-byte ICMP header that stands
    // before the quoted packet.
    Bytes message{type, 1, 0, 0, 0, 0, 0, 0};
    Bytes ipHeader(20, 0);
    // Version 4 and a length of 5 words, so the quoted message starts 20 bytes into the quote. A
    // parser that reads the length finds it there.
    ipHeader[0] = 0x45;
    ipHeader[9] = protocol;
    // The destination fills bytes 16 to 19, the end of a header without options. It is the address
    // the request went to, not the router that reports the error.
    std::copy(destination.begin(), destination.end(), ipHeader.begin() + 16);
    message.insert(message.end(), ipHeader.begin(), ipHeader.end());
    message.insert(message.end(), quoted.begin(), quoted.end());
    return message;
}

// Folding adds the carry back: 0xddf0 + 2 = 0xddf2, whose complement is 0x220d. The single byte
// 0x01 counts as 0x0100, whose complement is 0xfeff.
TEST(IcmpChecksum, SumsBigEndianWordsAndFoldsTheCarry)
{
    // The worked example of the Internet checksum: the words sum to 0x2ddf0.
    EXPECT_EQ(net::icmp::Checksum(Bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0x220d);
    // A last odd byte counts as the high half of a word.
    EXPECT_EQ(net::icmp::Checksum(Bytes{0x01}), 0xfeff);
}

TEST(IcmpEchoRequest, CarriesIdentityAndAValidChecksum)
{
    const Bytes message = net::icmp::BuildEchoRequest(kRequest);
    // Stops the test here if the message is short, because the ranges below read up to byte 8.
    ASSERT_GE(message.size(), 8U);
    EXPECT_EQ(Bytes(message.begin(), message.begin() + 2), (Bytes{8, 0}));
    EXPECT_EQ(Bytes(message.begin() + 4, message.begin() + 8), (Bytes{0x12, 0x34, 0xab, 0xcd}));
    // A message that carries its checksum sums to zero.
    EXPECT_EQ(net::icmp::Checksum(message), 0);
}

// The low half of the first byte counts 4-byte words: 0x45 gives 20 bytes and 0x46 gives 24, so 28
// and 32 bytes both leave 8. 0x44 would mean 16 bytes, less than the smallest IPv4 header, and
// yields nothing.
TEST(IcmpSkipIpHeader, HonoursTheHeaderLength)
{
    Bytes plain(28, 0);
    plain[0] = 0x45;
    Bytes withOptions(32, 0);
    withOptions[0] = 0x46;
    Bytes bogusLength(28, 0);
    bogusLength[0] = 0x44;
    EXPECT_EQ(net::icmp::SkipIpHeader(plain).size(), 8U);
    EXPECT_EQ(net::icmp::SkipIpHeader(withOptions).size(), 8U);
    EXPECT_TRUE(net::icmp::SkipIpHeader(bogusLength).empty());
    // Ten bytes that each hold 0x45: the header claims 20 bytes but only 10 are there, so the
    // result must be empty and not reach past the end.
    EXPECT_TRUE(net::icmp::SkipIpHeader(Bytes(10, 0x45)).empty());
    EXPECT_TRUE(net::icmp::SkipIpHeader(Bytes{}).empty());
}

struct ReplyCase
{
    const char* name;
    Bytes message;
    net::IpAddress source;
    // When true, the identifier in the reply is not compared, so 0x7777 is accepted for a request
    // that holds 0x1234. Sequence and source still have to match.
    bool kernelSetsIdentifier;
    bool expected;
};

TEST(IcmpEchoReply, MatchesOnlyTheAnswerToOurRequest)
{
    const net::IPv4Address other{192, 0, 2, 8};
    // The truncated case has 7 bytes, one short of the echo header, so its sequence number is
    // incomplete.
    const ReplyCase cases[] = {
        {"our reply", Echo(0, 0x1234, 0xabcd), kRequest.target, false, true},
        {"other sequence", Echo(0, 0x1234, 0xabce), kRequest.target, false, false},
        {"other identifier", Echo(0, 0x1235, 0xabcd), kRequest.target, false, false},
        {"identifier the kernel chose", Echo(0, 0x7777, 0xabcd), kRequest.target, true, true},
        {"from another host", Echo(0, 0x1234, 0xabcd), other, false, false},
        {"our own request looped back", Echo(8, 0x1234, 0xabcd), kRequest.target, false, false},
        {"truncated", Bytes{0, 0, 0, 0, 0x12, 0x34, 0xab}, kRequest.target, false, false},
    };
    for (const ReplyCase& c : cases) {
        EchoRequest request = kRequest;
        request.kernelSetsIdentifier = c.kernelSetsIdentifier;
        EXPECT_EQ(net::icmp::IsEchoReply(c.message, c.source, request), c.expected) << c.name;
    }
}

struct ErrorCase
{
    const char* name;
    Bytes message;
    bool expected;
};

TEST(IcmpError, CountsOnlyWhenItQuotesOurRequest)
{
    const Bytes ours = Echo(8, 0x1234, 0xabcd);
    const net::IPv4Address other{192, 0, 2, 8};
    // The type alone does not decide: the quoted protocol, destination and echo message must also
    // be those of the request. The short quote ends after 6 bytes, which still hold the identifier
    // but not the sequence, and so cannot prove a match.
    const ErrorCase cases[] = {
        {"destination unreachable", Error(3, 1, kTarget, ours), true},
        {"time exceeded", Error(11, 1, kTarget, ours), true},
        {"parameter problem", Error(12, 1, kTarget, ours), true},
        {"redirect is no error", Error(5, 1, kTarget, ours), false},
        {"about another destination", Error(3, 1, other, ours), false},
        {"about another sequence", Error(3, 1, kTarget, Echo(8, 0x1234, 1)), false},
        {"about a UDP packet", Error(3, 17, kTarget, ours), false},
        {"quote cut short", Error(3, 1, kTarget, Bytes(ours.begin(), ours.begin() + 6)), false},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(net::icmp::IsErrorFor(c.message, kRequest), c.expected) << c.name;
}

const net::IPv6Address kTargetV6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};

/// An ICMPv6 error: its own header, then the IPv6 header of the packet it refers to (next
/// header at byte 6, destination at bytes 24 to 39) and the start of that packet's message.
Bytes ErrorV6(std::uint8_t type, std::uint8_t nextHeader, const net::IPv6Address& destination,
              const Bytes& quoted)
{
    Bytes message{type, 3, 0, 0, 0, 0, 0, 0};
    Bytes ipHeader(40, 0);
    // The high half is version 6. This header has a fixed 40 bytes and no length field for itself,
    // so the quoted message begins right after it.
    ipHeader[0] = 0x60;
    ipHeader[6] = nextHeader;
    std::copy(destination.begin(), destination.end(), ipHeader.begin() + 24);
    message.insert(message.end(), ipHeader.begin(), ipHeader.end());
    message.insert(message.end(), quoted.begin(), quoted.end());
    return message;
}

TEST(IcmpV6, RequestRepliesAndErrorsUseTheIcmpV6Types)
{
    const EchoRequest request{net::IpAddress(kTargetV6), 0x1234, 0xabcd, false};
    const Bytes message = net::icmp::BuildEchoRequest(request);
    ASSERT_GE(message.size(), 8U);
    // Type 128; the checksum is left to the kernel, which must cover the addresses.
    EXPECT_EQ(Bytes(message.begin(), message.begin() + 4), (Bytes{128, 0, 0, 0}));

    net::IPv6Address other = kTargetV6;
    other[15] = 8;
    // The IPv4 source equals the first four bytes of the target, so the address family must count
    // in the comparison. A scope on the source does not prevent a match. The loop below passes the
    // request unchanged, so kernelSetsIdentifier has no effect in these cases.
    const ReplyCase replies[] = {
        {"our reply", Echo(129, 0x1234, 0xabcd), kTargetV6, false, true},
        {"an IPv4 reply type", Echo(0, 0x1234, 0xabcd), kTargetV6, false, false},
        {"from another host", Echo(129, 0x1234, 0xabcd), other, false, false},
        {"from the IPv4 address of the same bytes", Echo(129, 0x1234, 0xabcd),
         net::IPv4Address{0x20, 0x01, 0x0d, 0xb8}, false, false},
        {"with a scope the request had not", Echo(129, 0x1234, 0xabcd),
         net::IpAddress(kTargetV6, 2), false, true},
    };
    for (const ReplyCase& c : replies)
        EXPECT_EQ(net::icmp::IsEchoReply(c.message, c.source, request), c.expected) << c.name;

    const Bytes ours = Echo(128, 0x1234, 0xabcd);
    // ICMPv6 numbers its errors below 128, and 58 is its protocol number. The quoted IPv4 request
    // has the right identifier and sequence but type 8 instead of 128, so it is refused. The last
    // case ends 4 bytes into the 40-byte IPv6 header.
    const ErrorCase errors[] = {
        {"destination unreachable", ErrorV6(1, 58, kTargetV6, ours), true},
        {"packet too big", ErrorV6(2, 58, kTargetV6, ours), true},
        {"time exceeded", ErrorV6(3, 58, kTargetV6, ours), true},
        {"parameter problem", ErrorV6(4, 58, kTargetV6, ours), true},
        {"an echo request is no error", ErrorV6(128, 58, kTargetV6, ours), false},
        {"about another destination", ErrorV6(1, 58, other, ours), false},
        {"about a UDP packet", ErrorV6(1, 17, kTargetV6, ours), false},
        {"quoting an IPv4 request", ErrorV6(1, 58, kTargetV6, Echo(8, 0x1234, 0xabcd)), false},
        {"IPv6 header cut short", Bytes{1, 3, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0}, false},
    };
    for (const ErrorCase& c : errors)
        EXPECT_EQ(net::icmp::IsErrorFor(c.message, request), c.expected) << c.name;
}

} // namespace
