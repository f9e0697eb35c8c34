#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

/// A small HTTP/1.1 server on 127.0.0.1 with a port of its own, for tests and benchmarks that
/// need a real web server. Routes are exact request paths; anything else is a 404. Every
/// response closes its connection. The server runs on its own threads from construction to
/// destruction.
class HttpServer
{
public:
    /// Listens on `port`, or on a free port of its own when it is 0. Throws std::runtime_error
    /// when the port cannot be had.
    explicit HttpServer(std::uint16_t port = 0);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    /// "http://127.0.0.1:<port>" followed by `path`, which starts with "/".
    std::string Url(const std::string& path) const;

    /// Answers `path` with `status` and `body`; without `announceLength` the response has no
    /// Content-Length and the body ends when the connection closes.
    void Serve(const std::string& path, int status, std::string body, bool announceLength = true);
    /// Answers `path` with a redirect to `location`, which may be any address.
    void Redirect(const std::string& path, const std::string& location, int status = 302);
    /// Answers `path` with GeneratedBody(size), sent without building it in memory. The head
    /// announces `announced` bytes when given, a wrong size: with more than `size`, the
    /// connection closes in the middle of the announced body.
    void ServeGenerated(const std::string& path, std::size_t size,
                        std::optional<std::size_t> announced = {});
    /// Reads the request for `path` and then sends nothing until the client gives up or the
    /// server stops.
    void Stall(const std::string& path);
    /// Answers `path` with a body of no announced length that never ends: one byte every
    /// `interval`, until the client gives up or the server stops.
    void Trickle(const std::string& path, std::chrono::milliseconds interval);
    /// Answers `path` with a body of no announced length that never ends, sent as fast as the
    /// client reads it, until the client gives up or the server stops.
    void ServeEndless(const std::string& path);

    /// Answers `path` like `Serve`, but each request waits for its answer until `Release`.
    void Hold(const std::string& path, int status, std::string body);
    /// Lets the requests held for `path` have their answer, and every later one at once.
    void Release(const std::string& path);
    /// Waits until a request for `path` came, at most `timeoutMs`; false when none came.
    bool WaitForRequest(const std::string& path, int timeoutMs = 10000) const;

    /// The paths of all requests so far, in the order they came.
    std::vector<std::string> RequestedPaths() const;

    /// The body ServeGenerated sends: a pattern whose period fits no power of two, so a chunk
    /// lost or repeated anywhere shows.
    static std::string GeneratedBody(std::size_t size);

private:
    struct Route
    {
        enum class Kind
        {
            Fixed,
            Redirect,
            Generated,
            Stall,
            Trickle,
            Endless
        } kind = Kind::Fixed;
        int status = 200;
        std::string body;
        bool announceLength = true;
        std::size_t size = 0;
        std::optional<std::size_t> announced;
        bool held = false;
        std::chrono::milliseconds interval{0};
    };

    void AcceptLoop();
    void HandleConnection(int connection);
    bool SendAll(int connection, const char* data, std::size_t size) const;
    bool WaitUntilStoppedOrClosed(int connection) const;
    bool WaitUntilReleased(const std::string& path) const;
    bool WaitUntilStopped(std::chrono::milliseconds timeout) const;

    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_requested;
    std::vector<std::thread> m_connections;
    std::thread m_acceptThread;
};

} // namespace testsupport
