#include "Http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace korvana::service::http {

// Beast of this Boost speaks boost::string_view.
static beast::string_view view(std::string_view s)
{
    return { s.data(), s.size() };
}

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const
{
    return beast::iless()(view(a), view(b));
}

static bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && beast::iequals(view(text.substr(0, prefix.size())), view(prefix));
}

static std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string percentDecode(std::string_view text, bool plusIsSpace)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void parseQueryInto(std::string_view query, Params &out)
{
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            out.emplace(percentDecode(pair.substr(0, eq), true),
                eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
}

std::string Request::header(std::string_view name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string Request::param(const std::string &name) const
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

bool Request::isMultipart() const
{
    return startsWithNoCase(header("Content-Type"), "multipart/form-data");
}

// `key=value` or `key="value"` attributes after the first `;` of a header value.
static std::map<std::string, std::string, NoCaseLess> headerAttributes(std::string_view value)
{
    std::map<std::string, std::string, NoCaseLess> out;
    size_t semi = value.find(';');
    while (semi != std::string_view::npos) {
        value.remove_prefix(semi + 1);
        semi = value.find(';');
        std::string_view item = trimmed(value.substr(0, semi));
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view v = trimmed(item.substr(eq + 1));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        out.emplace(std::string(trimmed(item.substr(0, eq))), std::string(v));
    }
    return out;
}

bool Request::formParts(std::vector<FormPart> *parts) const
{
    const auto attributes = headerAttributes(header("Content-Type"));
    const auto b = attributes.find("boundary");
    if (!isMultipart() || b == attributes.end() || b->second.empty())
        return false;
    const std::string delimiter = "--" + b->second;
    size_t pos = body.find(delimiter);
    if (pos == std::string::npos)
        return false;
    pos += delimiter.size();
    for (;;) {
        if (body.compare(pos, 2, "--") == 0)
            return true;
        if (body.compare(pos, 2, "\r\n") != 0)
            return false;
        pos += 2;
        const size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos)
            return false;
        FormPart part;
        std::string_view head(body.data() + pos, headEnd - pos);
        // Lines end at LF, with or without CR: a bare LF must not hide a second header inside a value.
        while (!head.empty()) {
            const size_t eol = head.find('\n');
            const std::string_view line = head.substr(0, eol);
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view name = trimmed(line.substr(0, colon));
                const std::string_view value = trimmed(line.substr(colon + 1));
                if (beast::iequals(view(name), "Content-Type")) {
                    part.contentType = std::string(value);
                } else if (beast::iequals(view(name), "Content-Disposition")) {
                    const auto dispo = headerAttributes(value);
                    if (const auto n = dispo.find("name"); n != dispo.end())
                        part.name = n->second;
                    if (const auto f = dispo.find("filename"); f != dispo.end()) {
                        part.filename = f->second;
                        part.hasFilename = true;
                    }
                }
            }
            if (eol == std::string_view::npos)
                break;
            head.remove_prefix(eol + 1);
        }
        const size_t contentStart = headEnd + 4;
        const size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string::npos)
            return false;
        part.content = body.substr(contentStart, next - contentStart);
        parts->push_back(std::move(part));
        pos = next + 2 + delimiter.size();
    }
}

bool safeHeaderValue(std::string_view value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool matchRoute(std::string_view pattern, std::string_view path, std::vector<std::string> *captures)
{
    std::vector<std::string> found { std::string(path) };
    size_t i = 0;
    size_t j = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{') {
            const size_t close = pattern.find('}', i);
            if (close == std::string_view::npos)
                return false;
            const bool rest = close > i + 1 && pattern[close - 1] == '*';
            const size_t end = rest ? path.size() : std::min(path.find('/', j), path.size());
            if (end == j)
                return false;
            found.emplace_back(path.substr(j, end - j));
            j = end;
            i = close + 1;
            continue;
        }
        if (j >= path.size() || path[j] != pattern[i])
            return false;
        ++i;
        ++j;
    }
    if (j != path.size())
        return false;
    if (captures)
        *captures = std::move(found);
    return true;
}

void Response::setHeader(const std::string &name, const std::string &value)
{
    headers.erase(name);
    headers.emplace(name, value);
}

void Response::setContent(std::string content, const std::string &contentType)
{
    body = std::move(content);
    setHeader("Content-Type", contentType);
}

void Response::setRedirect(const std::string &location, int code)
{
    status = code;
    setHeader("Location", location);
}

namespace {

// A socket stream for Beast's blocking reads and writes, with a time limit on every wait.
class TimedStream {
public:
    TimedStream(tcp::socket &socket, int timeoutMs)
        : m_socket(socket)
        , m_timeoutMs(timeoutMs)
    {
    }

    // Every wait also ends at this point in time (a request trickling in byte by byte).
    void setDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }
    void clearDeadline() { m_deadline.reset(); }

    template<class Buffers> std::size_t read_some(const Buffers &buffers, beast::error_code &ec)
    {
        for (;;) {
            const std::size_t n = m_socket.read_some(buffers, ec);
            if (ec != asio::error::would_block)
                return n;
            if (!wait(POLLIN, ec))
                return 0;
        }
    }
    template<class Buffers> std::size_t read_some(const Buffers &buffers)
    {
        beast::error_code ec;
        const std::size_t n = read_some(buffers, ec);
        if (ec)
            throw beast::system_error(ec);
        return n;
    }
    template<class Buffers> std::size_t write_some(const Buffers &buffers, beast::error_code &ec)
    {
        for (;;) {
            const std::size_t n = m_socket.write_some(buffers, ec);
            if (ec != asio::error::would_block)
                return n;
            if (!wait(POLLOUT, ec))
                return 0;
        }
    }
    template<class Buffers> std::size_t write_some(const Buffers &buffers)
    {
        beast::error_code ec;
        const std::size_t n = write_some(buffers, ec);
        if (ec)
            throw beast::system_error(ec);
        return n;
    }

private:
    bool wait(short events, beast::error_code &ec)
    {
        pollfd p { m_socket.native_handle(), events, 0 };
        for (;;) {
            int timeout = m_timeoutMs;
            if (m_deadline) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *m_deadline - std::chrono::steady_clock::now())
                                      .count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, m_timeoutMs));
            }
            const int r = ::poll(&p, 1, timeout);
            if (r > 0) {
                ec = {};
                return true; // errors and hang-ups are reported by the next read or write
            }
            if (r == 0) {
                ec = asio::error::timed_out;
                return false;
            }
            if (errno != EINTR) {
                ec = beast::error_code(errno, beast::system_category());
                return false;
            }
        }
    }

    tcp::socket &m_socket;
    int m_timeoutMs;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
};

struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
    size_t maxBodyBytes;
};

struct Connection {
    int fd = -1;
    std::thread thread;
    bool done = false;
    std::string address;
    // Waiting for the first byte of a request: such a connection may be closed to make room.
    bool idle = true;
    std::chrono::steady_clock::time_point idleSince = std::chrono::steady_clock::now();
    bool evicted = false;
};

} // namespace

struct Server::Impl {
    ServerOptions options;
    asio::io_context io;
    tcp::acceptor acceptor { io };
    std::vector<Route> routes;
    Handler errorHandler;
    std::atomic<bool> running { false };
    std::atomic<bool> stopRequested { false };
    std::mutex mutex; // guards connections and the closing of their sockets
    std::map<std::uint64_t, Connection> connections;
    std::unordered_map<std::string, size_t> perAddress;
    std::uint64_t nextId = 0;

    void serve(tcp::socket socket, std::uint64_t id);
    bool waitForRequest(tcp::socket &socket, const beast::flat_buffer &buffer, std::uint64_t id, int timeoutMs);
    void setIdle(std::uint64_t id, bool idle);
    bool evictIdle();
    std::size_t liveConnections() const;
    const Route *find(const std::string &method, const std::string &path, std::vector<std::string> *captures) const;
    void finish(Request &req, Response &res) const;
    bool send(TimedStream &stream, const Request &req, Response &res, unsigned version, bool keepAlive) const;
    void refuse(TimedStream &stream, int status) const;
    void drainAndClose(tcp::socket &socket, std::uint64_t id);
    void reap(bool all);
};

const Route *Server::Impl::find(
    const std::string &method, const std::string &path, std::vector<std::string> *captures) const
{
    const std::string m = method == "HEAD" ? std::string("GET") : method;
    for (const Route &route : routes)
        if (route.method == m && matchRoute(route.pattern, path, captures))
            return &route;
    return nullptr;
}

void Server::Impl::finish(Request &req, Response &res) const
{
    if (res.status >= 400 && res.body.empty() && errorHandler)
        errorHandler(req, res);
}

bool Server::Impl::send(TimedStream &stream, const Request &req, Response &res, unsigned version, bool keepAlive) const
{
    for (const auto &[name, value] : res.headers) {
        if (!safeHeaderValue(name) || !safeHeaderValue(value) || name.find(':') != std::string::npos) {
            // A handler copied request data into a header: never split the answer, fail it instead.
            std::cerr << "korvana-service: " << req.method << " " << req.path.substr(0, 200)
                      << ": refused to send the header " << name.substr(0, 100) << "\n";
            res = Response();
            res.status = 500;
            res.setContent(R"({"code":"PGRST500","message":"Internal server error","details":null,"hint":null})",
                "application/json; charset=utf-8");
            keepAlive = false;
            break;
        }
    }
    bhttp::response<bhttp::string_body> out;
    out.version(version);
    out.result(static_cast<unsigned>(res.status));
    for (const auto &[name, value] : res.headers)
        out.insert(name, value);
    // Bodiless statuses must not carry one.
    if (res.status / 100 != 1 && res.status != 204 && res.status != 304)
        out.body() = std::move(res.body);
    out.keep_alive(keepAlive);
    out.prepare_payload();
    beast::error_code ec;
    if (req.method == "HEAD") {
        bhttp::response_serializer<bhttp::string_body> serializer(out);
        bhttp::write_header(stream, serializer, ec);
    } else {
        bhttp::write(stream, out, ec);
    }
    return !ec;
}

// An answer for a request that never reached the routes (oversized, malformed, too many connections).
void Server::Impl::refuse(TimedStream &stream, int status) const
{
    Request req;
    req.method = "GET";
    Response res;
    res.status = status;
    finish(req, res);
    send(stream, req, res, 11, false);
}

// Closes after the answer is out: the peer's unread bytes would otherwise turn the close into a
// reset that can destroy the answer before the peer reads it.
void Server::Impl::drainAndClose(tcp::socket &socket, std::uint64_t id)
{
    beast::error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::size_t drained = 0;
    char sink[16384];
    while (!ec && drained < 64 * 1024 * 1024) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p { socket.native_handle(), POLLIN, 0 };
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        const std::size_t n = socket.read_some(asio::buffer(sink), ec);
        if (ec == asio::error::would_block)
            ec = {};
        drained += n;
    }
    std::lock_guard lock(mutex);
    socket.close(ec);
    if (const auto it = connections.find(id); it != connections.end())
        it->second.fd = -1;
}

void Server::Impl::setIdle(std::uint64_t id, bool idle)
{
    std::lock_guard lock(mutex);
    if (const auto it = connections.find(id); it != connections.end()) {
        it->second.idle = idle;
        it->second.idleSince = std::chrono::steady_clock::now();
    }
}

// Waits for the first byte of the next request; while it waits the connection may be evicted.
bool Server::Impl::waitForRequest(
    tcp::socket &socket, const beast::flat_buffer &buffer, std::uint64_t id, int timeoutMs)
{
    if (buffer.size() > 0)
        return true;
    setIdle(id, true);
    pollfd p { socket.native_handle(), POLLIN, 0 };
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    setIdle(id, false);
    return r > 0;
}

// Closes the connection that has idled longest; false when none idles. Called with the mutex held.
bool Server::Impl::evictIdle()
{
    Connection *oldest = nullptr;
    for (auto &[id, c] : connections)
        if (c.idle && !c.done && c.fd >= 0 && (!oldest || c.idleSince < oldest->idleSince))
            oldest = &c;
    if (!oldest)
        return false;
    ::shutdown(oldest->fd, SHUT_RDWR); // its thread wakes, reads the end and closes
    oldest->idle = false;
    oldest->evicted = true;
    return true;
}

// Connections still being served. Closed, finished or evicted ones wait in the map for their thread to
// be joined, and must not keep a newcomer out meanwhile. Called with the mutex held.
std::size_t Server::Impl::liveConnections() const
{
    return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [](const auto &entry) {
        const Connection &c = entry.second;
        return c.fd >= 0 && !c.done && !c.evicted;
    }));
}

void Server::Impl::serve(tcp::socket socket, std::uint64_t id)
{
    using Clock = std::chrono::steady_clock;
    beast::error_code ec;
    socket.non_blocking(true, ec);
    socket.set_option(tcp::no_delay(true), ec);
    const std::string remote = socket.remote_endpoint(ec).address().to_string();
    TimedStream stream(socket, options.idleSeconds * 1000);
    beast::flat_buffer buffer;
    buffer.reserve(16 * 1024); // most requests then arrive in one read
    for (std::size_t served = 0; !stopRequested; ++served) {
        ec = {};
        // A new connection gets the head time to send its first request, a kept-alive one the idle time.
        if (!waitForRequest(socket, buffer, id, (served == 0 ? options.headSeconds : options.idleSeconds) * 1000))
            break;
        stream.setDeadline(Clock::now() + std::chrono::seconds(options.headSeconds));
        // The request line alone first: one longer than the head limit is refused before any parsing.
        int lineStatus = 0;
        for (;;) {
            const auto data = buffer.cdata();
            const std::string_view seen(static_cast<const char *>(data.data()), data.size());
            const std::size_t eol = seen.find('\n');
            if (eol >= options.maxHeaderBytes && seen.size() >= options.maxHeaderBytes) {
                lineStatus = 414;
                break;
            }
            if (eol != std::string_view::npos)
                break;
            if (seen.size() >= options.maxHeaderBytes) {
                lineStatus = 414;
                break;
            }
            const std::size_t n = stream.read_some(buffer.prepare(16 * 1024), ec);
            buffer.commit(n);
            if (ec)
                break;
        }
        if (lineStatus) {
            refuse(stream, lineStatus);
            break;
        }
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(options.maxHeaderBytes));
        parser.body_limit(options.maxBodyBytes);
        if (!ec)
            bhttp::read_header(stream, buffer, parser, ec);
        Request req;
        const Route *route = nullptr;
        int bodyStatus = 0;
        if (!ec) {
            const auto &head = parser.get();
            req.method = std::string(head.method_string());
            req.target = std::string(head.target());
            const std::size_t q = req.target.find('?');
            req.path = percentDecode(std::string_view(req.target).substr(0, q), false);
            route = find(req.method, req.path, &req.matches);
            const std::size_t limit = route && route->maxBodyBytes ? route->maxBodyBytes : options.maxBodyBytes;
            parser.body_limit(limit);
            if (parser.content_length() && *parser.content_length() > limit)
                bodyStatus = 413;
        }
        if (bodyStatus) {
            refuse(stream, bodyStatus);
            break;
        }
        stream.setDeadline(Clock::now() + std::chrono::seconds(options.bodySeconds));
        if (!ec && beast::iequals(parser.get()[bhttp::field::expect], "100-continue") && !parser.is_done()) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::write(stream, asio::buffer(kContinue, sizeof kContinue - 1), ec);
        }
        if (!ec && !parser.is_done())
            bhttp::read(stream, buffer, parser, ec);
        stream.clearDeadline();
        if (ec) {
            const bool quiet = ec == bhttp::error::end_of_stream || ec == asio::error::eof
                || ec == asio::error::timed_out || ec == asio::error::connection_reset
                || ec == bhttp::error::partial_message || stopRequested;
            if (!quiet) {
                refuse(stream, ec == bhttp::error::body_limit ? 413 : ec == bhttp::error::header_limit ? 431 : 400);
            } else if (ec == asio::error::timed_out) {
                refuse(stream, 408);
            }
            break;
        }
        auto message = parser.release();
        req.remoteAddress = remote;
        const std::size_t q = req.target.find('?');
        if (q != std::string::npos)
            parseQueryInto(std::string_view(req.target).substr(q + 1), req.params);
        for (const auto &field : message)
            req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        req.body = std::move(message.body());
        if (startsWithNoCase(req.header("Content-Type"), "application/x-www-form-urlencoded"))
            parseQueryInto(req.body, req.params);

        Response res;
        if (route) {
            try {
                route->handler(req, res);
            } catch (const std::exception &e) {
                std::cerr << "korvana-service: " << req.method << " " << req.path.substr(0, 200) << ": " << e.what()
                          << "\n";
                res = Response();
                res.status = 500;
            }
        } else {
            res.status = 404;
        }
        finish(req, res);
        const bool keepAlive = message.keep_alive() && served + 1 < options.maxRequestsPerConnection && !stopRequested;
        if (!send(stream, req, res, message.version(), keepAlive) || !keepAlive)
            break;
    }
    drainAndClose(socket, id);
}

void Server::Impl::reap(bool all)
{
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex);
        for (auto it = connections.begin(); it != connections.end();) {
            if (all || it->second.done) {
                finished.push_back(std::move(it->second.thread));
                if (const auto a = perAddress.find(it->second.address); a != perAddress.end() && --a->second == 0)
                    perAddress.erase(a);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread &t : finished)
        if (t.joinable())
            t.join();
}

Server::Server(ServerOptions options)
    : d(std::make_unique<Impl>())
{
    d->options = options;
}

Server::~Server()
{
    stop();
}

void Server::route(const std::string &method, const std::string &pattern, Handler handler, size_t maxBodyBytes)
{
    d->routes.push_back({ method, pattern, std::move(handler), maxBodyBytes });
}

void Server::setErrorHandler(Handler handler)
{
    d->errorHandler = std::move(handler);
}

int Server::bind(const std::string &host, int port)
{
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec)
        return -1;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    d->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        d->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        d->acceptor.bind(endpoint, ec);
    if (!ec)
        d->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec)
        d->acceptor.non_blocking(true, ec);
    if (ec) {
        d->acceptor.close(ec);
        return -1;
    }
    return d->acceptor.local_endpoint(ec).port();
}

bool Server::run()
{
    if (!d->acceptor.is_open() || d->stopRequested)
        return false;
    d->running = true;
    while (!d->stopRequested) {
        pollfd p { d->acceptor.native_handle(), POLLIN, 0 };
        const int ready = ::poll(&p, 1, 200);
        d->reap(false);
        if (ready <= 0)
            continue;
        tcp::socket socket(d->io);
        beast::error_code ec;
        d->acceptor.accept(socket, ec);
        if (ec)
            continue;
        const std::string address = socket.remote_endpoint(ec).address().to_string();
        std::lock_guard lock(d->mutex);
        std::size_t &fromAddress = d->perAddress[address];
        // One address may not take every slot; when all are taken, idle keep-alive connections give way.
        const bool refused = fromAddress >= d->options.maxConnectionsPerAddress
            || (d->liveConnections() >= d->options.maxConnections && !d->evictIdle());
        if (refused) {
            if (fromAddress == 0)
                d->perAddress.erase(address);
            socket.non_blocking(true, ec);
            TimedStream stream(socket, 200);
            d->refuse(stream, 503);
            socket.close(ec);
            continue;
        }
        ++fromAddress;
        const std::uint64_t id = d->nextId++;
        Connection &c = d->connections[id];
        c.fd = socket.native_handle();
        c.address = address;
        try {
            c.thread = std::thread([impl = d.get(), id, s = std::move(socket)]() mutable {
                impl->serve(std::move(s), id);
                std::lock_guard lock(impl->mutex);
                if (const auto it = impl->connections.find(id); it != impl->connections.end())
                    it->second.done = true;
            });
        } catch (const std::system_error &e) {
            // No thread to serve it: the connection (owned by the discarded task) is already closed.
            std::cerr << "korvana-service: cannot serve a connection: " << e.what() << "\n";
            d->connections.erase(id);
            if (--fromAddress == 0)
                d->perAddress.erase(address);
        }
    }
    {
        // Wake every connection blocked in a wait; each then closes its own socket.
        std::lock_guard lock(d->mutex);
        for (const auto &[id, c] : d->connections)
            if (c.fd >= 0)
                ::shutdown(c.fd, SHUT_RDWR);
    }
    d->reap(true);
    beast::error_code ec;
    d->acceptor.close(ec);
    d->running = false;
    return true;
}

void Server::stop()
{
    d->stopRequested = true;
}

bool Server::running() const
{
    return d->running;
}

} // namespace korvana::service::http
