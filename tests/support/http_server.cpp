/*
 * Answers HTTP requests on the loopback address with fixed, generated, delayed or endless bodies.
 * The test's thread fills a table of routes, while an accept thread starts one thread per
 * connection, which reads a request head, copies the matching route and sends what its kind asks
 * for. One mutex guards the routes, the log of requested paths and the list of connection threads.
 * The waits of these threads also watch a wake pipe, so the destructor can end them by setting the
 * stop flag and then writing one byte.
 */
#include "tests/support/http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

/// Prime, so the generated pattern repeats at no buffer size a client or the kernel uses.
constexpr std::size_t kPatternPeriod = 65521;
// The most bytes handed to SendAll at a time for a generated or endless body, and so the length
// PatternBuffer needs beyond one period.
constexpr std::size_t kSendChunk = 1024 * 1024;
// Reading stops once this much came without the blank line that ends a head; the connection is
// then closed without an answer.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

// The product wraps at 32 bits and the cast keeps its bits 13 to 20. Index 0 gives 0, index 1
// gives 2654435761 >> 13 = 324027, whose low byte is 187, and index 65521 gives 0 again.
char PatternByte(std::size_t index)
{
    const auto position = static_cast<std::uint32_t>(index % kPatternPeriod);
    return static_cast<char>((position * 2654435761U) >> 13);
}

/// The pattern from every possible phase on: a chunk may start at any offset below the period.
const std::string& PatternBuffer()
{
    // Built once, by the first caller; threads that come meanwhile wait for it. After that it is
    // only read, so connections share it without a lock.
    static const std::string buffer = [] {
        // The highest start is 65520, and a full chunk from there ends at 65520 + 1048576 =
        // 1114096, within the 1114097 bytes.
        std::string bytes(kPatternPeriod + kSendChunk, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = PatternByte(i);
        return bytes;
    }();
    return buffer;
}

std::string ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Each header comes without its line end, which is added here. The closing empty line ends the
// head, so the body must follow directly.
std::string Head(int status, const std::vector<std::string>& headers)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    for (const std::string& header : headers)
        head += header + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

} // namespace

HttpServer::HttpServer(std::uint16_t port)
{
    // The pipe must exist before the accept thread starts, as that thread polls its read end from
    // the first turn on.
    std::array<int, 2> wake{};
    if (pipe2(wake.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];

    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A fixed port is taken again by the next test while the connections of the last one
    // still linger in TIME_WAIT.
    const int reuse = 1;
    if (port != 0 && m_listener >= 0)
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t size = sizeof address;
    // getsockname writes the bound address back into `address`, which is how the port the kernel
    // picked for port 0 becomes known.
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0
        || listen(m_listener, 64) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // The destructor does not run for an object whose constructor throws, so the descriptors
        // opened so far are closed here.
        for (const int fd : {m_listener, m_wakeRead, m_wakeWrite}) {
            if (fd >= 0)
                close(fd);
        }
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    m_port = ntohs(address.sin_port);
    // Started last, as the thread uses the listener and the wake pipe at once.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer()
{
    // The wake pipe is never drained, so from here on every wait of every thread ends at once.
    m_stopping = true;
    const char byte = 'x';
    while (write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    // Only the accept thread adds to m_connections, so once it is joined the list can be walked
    // without the lock.
    m_acceptThread.join();
    for (std::thread& connection : m_connections)
        connection.join();
    // The descriptors are closed after the last join, since the threads poll them until they end.
    close(m_listener);
    close(m_wakeRead);
    close(m_wakeWrite);
}

std::string HttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Replaces an earlier route for the path, its held flag included. A request that already copied
// the old route is still answered from that copy.
void HttpServer::Serve(const std::string& path, int status, std::string body, bool announceLength)
{
    Route route;
    route.status = status;
    route.body = std::move(body);
    route.announceLength = announceLength;
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void HttpServer::Redirect(const std::string& path, const std::string& location, int status)
{
    Route route;
    route.kind = Route::Kind::Redirect;
    route.status = status;
    // The target travels in `body`; HandleConnection puts it into the Location header and sends no
    // body.
    route.body = location;
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void HttpServer::ServeGenerated(const std::string& path, std::size_t size,
                                std::optional<std::size_t> announced)
{
    Route route;
    route.kind = Route::Kind::Generated;
    route.size = size;
    route.announced = announced;
    // Fills the shared buffer now, in the caller's thread, so that the first request does not wait
    // for it.
    PatternBuffer();
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void HttpServer::Stall(const std::string& path)
{
    Route route;
    route.kind = Route::Kind::Stall;
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void HttpServer::Hold(const std::string& path, int status, std::string body)
{
    Serve(path, status, std::move(body));
    const std::lock_guard lock(m_mutex);
    m_routes[path].held = true;
}

// Clears just the flag. Waiting connections look at it about every 5 ms, so their answers follow
// shortly after and not within this call.
void HttpServer::Release(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    m_routes[path].held = false;
}

// Looks once before the timeout counts, so 0 still finds a request that came earlier. The time is
// counted in steps of 5 ms and not by a clock: with 10 it looks at 0, 5 and 10. Paths are logged
// before the answer, so held and stalled requests are found too.
bool HttpServer::WaitForRequest(const std::string& path, int timeoutMs) const
{
    for (int waited = 0;; waited += 5) {
        const std::vector<std::string> paths = RequestedPaths();
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            return true;
        if (waited >= timeoutMs)
            return false;
        poll(nullptr, 0, 5);
    }
}

// Polled, as nothing else here waits on a condition: a few milliseconds of delay do not
// matter to a held answer.
bool HttpServer::WaitUntilReleased(const std::string& path) const
{
    for (;;) {
        {
            // The lock ends with this block, before the wait below; otherwise Release could not
            // get it.
            const std::lock_guard lock(m_mutex);
            const auto found = m_routes.find(path);
            if (found == m_routes.end() || !found->second.held)
                return true;
        }
        // The 5 ms timeout paces the loop, while the wake pipe cuts the wait short when the server
        // stops. False tells the caller to send no answer.
        pollfd wake{m_wakeRead, POLLIN, 0};
        if (poll(&wake, 1, 5) < 0 && errno != EINTR)
            return false;
        if (m_stopping)
            return false;
    }
}

void HttpServer::Trickle(const std::string& path, std::chrono::milliseconds interval)
{
    Route route;
    route.kind = Route::Kind::Trickle;
    route.interval = interval;
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

void HttpServer::ServeEndless(const std::string& path)
{
    Route route;
    route.kind = Route::Kind::Endless;
    PatternBuffer();
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

std::vector<std::string> HttpServer::RequestedPaths() const
{
    const std::lock_guard lock(m_mutex);
    return m_requested;
}

// Uses the same PatternByte as PatternBuffer, so a test can compare what a client received with
// this, byte for byte.
std::string HttpServer::GeneratedBody(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = PatternByte(i);
    return body;
}

void HttpServer::AcceptLoop()
{
    for (;;) {
        std::array<pollfd, 2> waits{pollfd{m_listener, POLLIN, 0}, pollfd{m_wakeRead, POLLIN, 0}};
        if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            return;
        if (m_stopping)
            return;
        // After an interrupted poll, revents is still the 0 it was set to, so the loop just waits
        // again.
        if ((waits[0].revents & POLLIN) == 0)
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        // The list is shared state, but the new thread may start while the lock is held; it needs
        // the mutex only once it has read a request.
        const std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, connection] { HandleConnection(connection); });
    }
}

// True once all bytes are handed to the kernel; false when the server stops or the connection
// fails, after which nothing more should be sent on it.
bool HttpServer::SendAll(int connection, const char* data, std::size_t size) const
{
    while (size > 0) {
        std::array<pollfd, 2> waits{pollfd{connection, POLLOUT, 0}, pollfd{m_wakeRead, POLLIN, 0}};
        if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            return false;
        if (m_stopping)
            return false;
        // MSG_DONTWAIT keeps the thread out of a blocking send, where the wake pipe could not
        // reach it. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would
        // end the test process.
        const ssize_t sent = send(connection, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }
    return true;
}

bool HttpServer::WaitUntilStoppedOrClosed(int connection) const
{
    std::array<char, 4096> discard;
    for (;;) {
        std::array<pollfd, 2> waits{pollfd{connection, POLLIN, 0}, pollfd{m_wakeRead, POLLIN, 0}};
        if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            return false;
        if (m_stopping)
            return true;
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0
            && recv(connection, discard.data(), discard.size(), MSG_DONTWAIT) <= 0
            && errno != EAGAIN)
            return true;
    }
}

// The flag decides, not the result of poll: a plain timeout gives false, and a stop ends the wait
// early with true.
bool HttpServer::WaitUntilStopped(std::chrono::milliseconds timeout) const
{
    pollfd wait{m_wakeRead, POLLIN, 0};
    poll(&wait, 1, static_cast<int>(timeout.count()));
    return m_stopping;
}

// Owns the connection: each way out closes it. One request is read and answered; whatever follows
// its head is ignored.
void HttpServer::HandleConnection(int connection)
{
    std::string request;
    std::array<char, 4096> buffer;
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestHead) {
        std::array<pollfd, 2> waits{pollfd{connection, POLLIN, 0}, pollfd{m_wakeRead, POLLIN, 0}};
        if ((poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) || m_stopping)
            break;
        const ssize_t received = recv(connection, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (received > 0)
            request.append(buffer.data(), static_cast<std::size_t>(received));
    }
    // The request line is "<method> <path> <version>".
    const std::size_t pathStart = request.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
    // from 4 on, "/a". A query string stays part of it.
    const std::size_t pathEnd =
        pathStart == std::string::npos ? std::string::npos : request.find(' ', pathStart + 1);
    // An incomplete head is dropped before the path is logged, so it never shows in
    // RequestedPaths.
    if (request.find("\r\n\r\n") == std::string::npos || pathEnd == std::string::npos) {
        close(connection);
        return;
    }
    const std::string path = request.substr(pathStart + 1, pathEnd - pathStart - 1);

    Route route;
    bool known = false;
    {
        // The route is copied so that the answer, which may take as long as the client likes, runs
        // without the lock.
        const std::lock_guard lock(m_mutex);
        m_requested.push_back(path);
        if (const auto found = m_routes.find(path); found != m_routes.end()) {
            route = found->second;
            known = true;
        }
    }
    // The untouched route is of kind Fixed and not held, so the 404 goes out through the ordinary
    // path below.
    if (!known) {
        route.status = 404;
        route.body = "no route for " + path;
    }

    if (route.held && !WaitUntilReleased(path)) {
        close(connection);
        return;
    }
    std::string head;
    switch (route.kind) {
    case Route::Kind::Fixed: {
        std::vector<std::string> headers{"Content-Type: application/octet-stream"};
        if (route.announceLength)
            headers.push_back("Content-Length: " + std::to_string(route.body.size()));
        head = Head(route.status, headers);
        if (SendAll(connection, head.data(), head.size()))
            SendAll(connection, route.body.data(), route.body.size());
        break;
    }
    case Route::Kind::Redirect:
        head = Head(route.status, {"Location: " + route.body, "Content-Length: 0"});
        SendAll(connection, head.data(), head.size());
        break;
    case Route::Kind::Generated: {
        // Only the header uses `announced`; the loop sends `size` bytes regardless. With size 100
        // and announced 200, the client sees the connection end after half the body.
        head =
            Head(200, {"Content-Type: application/octet-stream",
                       "Content-Length: " + std::to_string(route.announced.value_or(route.size))});
        bool sending = SendAll(connection, head.data(), head.size());
        const std::string& pattern = PatternBuffer();
        for (std::size_t sent = 0; sending && sent < route.size;) {
            const std::size_t count = std::min(kSendChunk, route.size - sent);
            // Each chunk starts where the pattern stood: the second at 1048576 % 65521 = 240. That
            // makes the stream equal to GeneratedBody.
            sending = SendAll(connection, pattern.data() + sent % kPatternPeriod, count);
            sent += count;
        }
        break;
    }
    case Route::Kind::Stall:
        WaitUntilStoppedOrClosed(connection);
        break;
    case Route::Kind::Trickle: {
        // Sending fails once the client has closed its end, which ends the loop.
        head = Head(200, {"Content-Type: application/octet-stream"});
        bool sending = SendAll(connection, head.data(), head.size());
        // The wait comes before each byte, so the first one follows the head by a whole interval.
        for (std::size_t sent = 0; sending && !WaitUntilStopped(route.interval); ++sent)
            sending = SendAll(connection, PatternBuffer().data() + sent % kPatternPeriod, 1);
        break;
    }
    case Route::Kind::Endless: {
        head = Head(200, {"Content-Type: application/octet-stream"});
        bool sending = SendAll(connection, head.data(), head.size());
        const std::string& pattern = PatternBuffer();
        for (std::size_t sent = 0; sending; sent += kSendChunk)
            sending = SendAll(connection, pattern.data() + sent % kPatternPeriod, kSendChunk);
        break;
    }
    }
    // Ends the sending direction first, which tells the client that a body without a length is
    // complete.
    shutdown(connection, SHUT_WR);
    close(connection);
}

} // namespace testsupport
