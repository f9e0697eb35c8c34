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
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kPayloadSize = 32;
constexpr std::size_t kMinIpHeaderSize = 20;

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
    return Read16(message, 6) == request.sequence
           && (request.kernelSetsIdentifier || Read16(message, 4) == request.identifier);
}

} // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> data)
{
    // Built from single bytes, so the sum is the same on hosts of either byte order and the
    // message needs no alignment.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        sum += static_cast<std::uint32_t>((data[i] << 8) | data[i + 1]);
    if (data.size() % 2 != 0)
        sum += static_cast<std::uint32_t>(data.back() << 8);
    while (sum >> 16 != 0)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xffff);
}

std::vector<std::uint8_t> BuildEchoRequest(const EchoRequest& request)
{
    std::vector<std::uint8_t> message(kHeaderSize + kPayloadSize);
    message[0] = kEchoRequest;
    Write16(message, 4, request.identifier);
    Write16(message, 6, request.sequence);
    for (std::size_t i = 0; i < kPayloadSize; ++i)
        message[kHeaderSize + i] = static_cast<std::uint8_t>('a' + i % 23);
    Write16(message, 2, Checksum(message));
    return message;
}

std::span<const std::uint8_t> SkipIpHeader(std::span<const std::uint8_t> packet)
{
    if (packet.empty())
        return {};
    const std::size_t headerSize = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    if (headerSize < kMinIpHeaderSize || packet.size() < headerSize)
        return {};
    return packet.subspan(headerSize);
}

bool IsEchoReply(std::span<const std::uint8_t> message, const IPv4Address& source,
                 const EchoRequest& request)
{
    return message.size() >= kHeaderSize && message[0] == kEchoReply && source == request.target
           && MatchesIdentity(message, request);
}

bool IsErrorFor(std::span<const std::uint8_t> message, const EchoRequest& request)
{
    if (message.size() < kHeaderSize)
        return false;
    const std::uint8_t type = message[0];
    if (type != kDestinationUnreachable && type != kTimeExceeded && type != kParameterProblem)
        return false;
    // The error quotes the IP header of our request and at least the first 8 bytes of its ICMP
    // message; the quoted destination must be our target.
    const std::span<const std::uint8_t> quotedPacket = message.subspan(kHeaderSize);
    const std::span<const std::uint8_t> quotedMessage = SkipIpHeader(quotedPacket);
    if (quotedMessage.empty() || quotedPacket[9] != kProtocolIcmp)
        return false;
    if (!std::equal(request.target.begin(), request.target.end(), quotedPacket.begin() + 16))
        return false;
    return IsQuotedRequest(quotedMessage, request);
}

bool IsQuotedRequest(std::span<const std::uint8_t> quoted, const EchoRequest& request)
{
    return quoted.size() >= kHeaderSize && quoted[0] == kEchoRequest
           && MatchesIdentity(quoted, request);
}

} // namespace net::icmp
