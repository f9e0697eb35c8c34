/*
 * Builds ICMP and ICMPv6 echo requests and decides whether a received message answers one or
 * reports its failure. The EchoRequest given to BuildEchoRequest also has to be given to the
 * matching functions, since its target picks the message types and its sequence and identifier are
 * what gets compared. For IPv4 packets that still carry their IP header, SkipIpHeader comes first,
 * because IsEchoReply and IsErrorFor expect the ICMP header at offset 0. Errors are unwrapped down
 * to the quoted request and then judged by IsQuotedRequest. Nothing is kept between calls, and the
 * returned spans point into the caller's buffer.
 */
#include "common/net/posix/icmp_packet.h"

#include <algorithm>

namespace net::icmp {
namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kDestinationUnreachable = 3;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::uint8_t kParameterProblem = 12;
constexpr std::uint8_t kProtocolIcmp = 1;

constexpr std::uint8_t kEchoReplyV6 = 129;
constexpr std::uint8_t kEchoRequestV6 = 128;
constexpr std::uint8_t kDestinationUnreachableV6 = 1;
constexpr std::uint8_t kPacketTooBigV6 = 2;
constexpr std::uint8_t kTimeExceededV6 = 3;
constexpr std::uint8_t kParameterProblemV6 = 4;
constexpr std::uint8_t kNextHeaderIcmpV6 = 58;
constexpr std::size_t kIPv6HeaderSize = 40;

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kPayloadSize = 32;
constexpr std::size_t kMinIpHeaderSize = 20;

// Reads in network byte order without a bounds check, so the caller must ensure that offset + 1
// lies inside the data.
std::uint16_t Read16(std::span<const std::uint8_t> data, std::size_t offset)
{
    return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
}

void Write16(std::vector<std::uint8_t>& data, std::size_t offset, std::uint16_t value)
{
    data[offset] = static_cast<std::uint8_t>(value >> 8);
    data[offset + 1] = static_cast<std::uint8_t>(value & 0xff);
}

bool MatchesIdentity(std::span<const std::uint8_t> message, const EchoRequest& request)
{
    // The identifier sits at offset 4 and the sequence at offset 6, so callers check for a full
    // 8-byte header first.
    return Read16(message, 6) == request.sequence
           && (request.kernelSetsIdentifier || Read16(message, 4) == request.identifier);
}

bool IsErrorType(std::uint8_t type, bool v6)
{
    if (v6)
        return type == kDestinationUnreachableV6 || type == kPacketTooBigV6
               || type == kTimeExceededV6 || type == kParameterProblemV6;
    return type == kDestinationUnreachable || type == kTimeExceeded || type == kParameterProblem;
}

// The ICMP message of our request inside the packet an error quotes, when that packet went
// to our target; empty otherwise.
std::span<const std::uint8_t> QuotedMessageTo(std::span<const std::uint8_t> quotedPacket,
                                              const IpAddress& target)
{
    if (target.isV6) {
        // The size test must come first, as it covers the reads at byte 6 (next header) and bytes
        // 24 to 39 (destination). Extension headers are not walked: a quoted packet that has one
        // yields an empty span.
        if (quotedPacket.size() < kIPv6HeaderSize || quotedPacket[6] != kNextHeaderIcmpV6
            || !std::equal(target.bytes.begin(), target.bytes.end(), quotedPacket.begin() + 24))
            return {};
        return quotedPacket.subspan(kIPv6HeaderSize);
    }
    const std::span<const std::uint8_t> quotedMessage = SkipIpHeader(quotedPacket);
    const IPv4Address v4 = target.V4();
    // A non-empty message means the packet is longer than 20 bytes, which keeps the protocol at
    // byte 9 and the destination at bytes 16 to 19 in range.
    if (quotedMessage.empty() || quotedPacket[9] != kProtocolIcmp
        || !std::equal(v4.begin(), v4.end(), quotedPacket.begin() + 16))
        return {};
    return quotedMessage;
}

} // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> data)
{
    // Built from single bytes, so the sum is the same on hosts of either byte order and the
    // message needs no alignment.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        sum += static_cast<std::uint32_t>((data[i] << 8) | data[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (data.size() % 2 != 0)
        sum += static_cast<std::uint32_t>(data.back() << 8);
    // Adding the carry can produce another one, hence the loop: 0x1ffff becomes 0x10000, then
    // 0x0001, and the result is 0xfffe.
    while (sum >> 16 != 0)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xffff);
}

std::vector<std::uint8_t> BuildEchoRequest(const EchoRequest& request)
{
    std::vector<std::uint8_t> message(kHeaderSize + kPayloadSize);
    message[0] = request.target.isV6 ? kEchoRequestV6 : kEchoRequest;
    Write16(message, 4, request.identifier);
    Write16(message, 6, request.sequence);
    for (std::size_t i = 0; i < kPayloadSize; ++i)
        message[kHeaderSize + i] = static_cast<std::uint8_t>('a' + i % 23);
    // This has to follow the other writes, while the checksum field itself is still zero.
    if (!request.target.isV6)
        Write16(message, 2, Checksum(message));
    return message;
}

std::span<const std::uint8_t> SkipIpHeader(std::span<const std::uint8_t> packet)
{
    if (packet.empty())
        return {};
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
    const std::size_t headerSize = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    if (headerSize < kMinIpHeaderSize || packet.size() < headerSize)
        return {};
    return packet.subspan(headerSize);
}

bool IsEchoReply(std::span<const std::uint8_t> message, const IpAddress& source,
                 const EchoRequest& request)
{
    const std::uint8_t replyType = request.target.isV6 ? kEchoReplyV6 : kEchoReply;
    return message.size() >= kHeaderSize && message[0] == replyType
           && source.SameHost(request.target) && MatchesIdentity(message, request);
}

bool IsErrorFor(std::span<const std::uint8_t> message, const EchoRequest& request)
{
    if (message.size() < kHeaderSize || !IsErrorType(message[0], request.target.isV6))
        return false;
    // The error quotes the IP header of our request and at least the first 8 bytes of its ICMP
    // message; the quoted destination must be our target.
    return IsQuotedRequest(QuotedMessageTo(message.subspan(kHeaderSize), request.target), request);
}

bool IsQuotedRequest(std::span<const std::uint8_t> quoted, const EchoRequest& request)
{
    const std::uint8_t requestType = request.target.isV6 ? kEchoRequestV6 : kEchoRequest;
    // Requiring the request type keeps an error about an echo reply with the same numbers from
    // matching.
    return quoted.size() >= kHeaderSize && quoted[0] == requestType
           && MatchesIdentity(quoted, request);
}

} // namespace net::icmp
