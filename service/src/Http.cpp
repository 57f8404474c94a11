/*
 * Serves HTTP/1.1 over plain sockets with several epoll event-loop threads that share one
 * listening socket, plus a pool of worker threads for handlers that may block. Each accepted
 * connection is handed round-robin to a loop, which reads into the connection's buffer, drives
 * Beast's request parser through the Idle, Head and Body states, matches a route and either runs
 * the handler inline or posts it to a worker, whose answer is posted back to the same loop to be
 * serialized and written. Server::Impl holds the routes, options and connection slots shared by
 * all loops; its mutex guards the total and per-address caps and the eviction of idle keep-alive
 * connections. Callers register routes and an error handler, bind, then call run, which blocks
 * until stop is requested and every loop, worker and connection has ended.
 */
#include "Http.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace korvana::service::http {

// Beast of this Boost speaks boost::string_view.
static beast::string_view view(std::string_view s)
{
    return { s.data(), s.size() };
}

// Orders strings ignoring ASCII case, so a map keyed with it finds "content-type" under
// "Content-Type".
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const
{
    return beast::iless()(view(a), view(b));
}

// A prefix longer than the text never matches; for example, "Multipart/Form-Data; boundary=x"
// starts with "multipart/form-data".
static bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && beast::iequals(view(text.substr(0, prefix.size())), view(prefix));
}

// Strips spaces and tabs at both ends and also a trailing CR, so a line cut at LF from a CRLF
// stream loses its CR here.
static std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A '%' not followed by two hex digits is kept as it is, so "%zz" stays "%zz"; with plusIsSpace,
// "a+b%20c" becomes "a b c", and without it the '+' stays.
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
            // The two hex digits give one byte, high digit first: "%2F" gives 2 * 16 + 15 = 47,
            // and i skips the two digits just used.
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on '&' and then on the first '='. Empty pairs are skipped, and a name without '=' gets an
// empty value: "a=1&&b&c=x%3D" adds a="1", b="" and c="x=".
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
    // An absent header and an empty one both give an empty string.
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
    // Only the media type is compared, so parameters such as the boundary after it do not matter.
    return startsWithNoCase(header("Content-Type"), "multipart/form-data");
}

// `key=value` or `key="value"` attributes after the first `;` of a header value.
static std::map<std::string, std::string, NoCaseLess> headerAttributes(std::string_view value)
{
    std::map<std::string, std::string, NoCaseLess> out;
    // For `form-data; name="file"; filename="a.txt"` the loop yields name -> file and filename ->
    // a.txt; the part before the first ';' is never stored.
    size_t semi = value.find(';');
    while (semi != std::string_view::npos) {
        value.remove_prefix(semi + 1);
        semi = value.find(';');
        std::string_view item = trimmed(value.substr(0, semi));
        const size_t eq = item.find('=');
        // An attribute without '=' is skipped; semi already points past it, so the loop still
        // advances.
        if (eq == std::string_view::npos)
            continue;
        std::string_view v = trimmed(item.substr(eq + 1));
        // Quotes are removed only when they enclose the whole value; nothing inside is unescaped.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        out.emplace(std::string(trimmed(item.substr(0, eq))), std::string(v));
    }
    return out;
}

// Walks the body from one "--boundary" delimiter to the next: after each delimiter comes either
// "--" (the end, true) or CRLF, then the part's headers up to a blank line, then content up to
// CRLF and the next delimiter. Any other layout gives false. Example: boundary X, body
// "--X\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nhi\r\n--X--" gives one part named a
// with content "hi".
bool Request::formParts(std::vector<FormPart> *parts) const
{
    const auto attributes = headerAttributes(header("Content-Type"));
    const auto b = attributes.find("boundary");
    // The boundary is read from the Content-Type attributes, and an empty one is refused, as it
    // would match everywhere.
    if (!isMultipart() || b == attributes.end() || b->second.empty())
        return false;
    const std::string delimiter = "--" + b->second;
    size_t pos = body.find(delimiter);
    if (pos == std::string::npos)
        return false;
    pos += delimiter.size();
    for (;;) {
        // The body may hold anything after the closing "--"; it is not read.
        if (body.compare(pos, 2, "--") == 0)
            return true;
        if (body.compare(pos, 2, "\r\n") != 0)
            return false;
        pos += 2;
        // Part headers end at the first blank line; content may hold CRLFs, as only the delimiter
        // below ends it.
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
        // The CRLF before the delimiter belongs to the delimiter, not to the content, so the
        // content ends where that CRLF starts.
        const size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string::npos)
            return false;
        part.content = body.substr(contentStart, next - contentStart);
        parts->push_back(std::move(part));
        // Continues right after the delimiter, where "--" or CRLF is checked on the next pass.
        pos = next + 2 + delimiter.size();
    }
}

bool safeHeaderValue(std::string_view value)
{
    // Rejects CR, LF and NUL, the bytes that could end a header line early or cut it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Matches literally except for {name} captures, each taking one non-empty path segment, or the
// rest of the path when the name ends in '*'. captures[0] is the whole path. Example:
// "/storage/{bucket}/{path*}" against "/storage/img/a/b.png" gives ["/storage/img/a/b.png", "img",
// "a/b.png"], while "/storage/img/" fails because the rest is empty.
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
            // An empty capture fails the match, so "//" never fills a segment.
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
    // Every byte of the path must be used, so "/a" does not match "/a/b".
    if (j != path.size())
        return false;
    if (captures)
        *captures = std::move(found);
    return true;
}

void Response::setHeader(const std::string &name, const std::string &value)
{
    // Erasing first replaces every earlier value of that name rather than adding a second header.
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

using Clock = std::chrono::steady_clock;

struct Route {
    // Route fields: maxBodyBytes of 0 means the server-wide limit applies; onLoop lets the handler
    // run on the event loop when the body is small enough.
    std::string method;
    std::string pattern;
    Handler handler;
    size_t maxBodyBytes;
    bool onLoop;
};

// Threads for handlers that may block. They start as requests need them, up to a limit, and then stay.
class Workers {
public:
    // A limit of 0 still allows one thread, so posted tasks always run.
    void setLimit(size_t limit) { m_limit = std::max<size_t>(1, limit); }

    void post(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // A thread is added only when the queue outgrows the idle threads and the limit allows, so
        // a busy pool grows and a quiet one reuses what it has; threads never leave before stop.
        if (m_tasks.size() > m_idle && m_threads.size() < m_limit) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error &e) {
                // The task waits for a thread already running.
                std::cerr << "korvana-service: cannot start a worker: " << e.what() << "\n";
            }
        }
        // Wakes one idle thread, if any; a new thread finds the task without being woken.
        m_wake.notify_one();
    }

    // Runs what is queued, then joins every thread.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
        m_stopping = false;
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_tasks.empty()) {
                std::function<void()> task = std::move(m_tasks.front());
                m_tasks.pop_front();
                lock.unlock();
                task();
                // Destroys the task's captured state, such as a connection pointer, before taking
                // the lock again, so its destructor never runs under the mutex.
                task = nullptr;
                lock.lock();
                continue;
            }
            if (m_stopping)
                return;
            // m_idle counts threads waiting here, which post compares with the queue length to
            // decide whether to start another thread.
            ++m_idle;
            m_wake.wait(lock);
            --m_idle;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    size_t m_limit = 512;
    bool m_stopping = false;
};

class Loop;

// One client connection, owned by the loop that accepted it.
struct Conn {
    // Idle waits for a request's first byte, Head and Body parse it, Handling waits for the
    // handler's answer, Writing sends it, and Draining reads and discards input after the final
    // answer until the peer closes.
    enum class State { Idle, Head, Body, Handling, Writing, Draining };
    std::uint64_t id = 0;
    int fd = -1;
    std::string address;
    State state = State::Idle;
    Clock::time_point deadline;
    std::string in; // received, not yet parsed
    // One parser per request: made on leaving Idle, reset once the message is released or refused.
    std::optional<bhttp::request_parser<bhttp::string_body>> parser;
    const Route *route = nullptr;
    Request req;
    Response res;
    unsigned version = 11;
    bool keepAlive = false;
    std::string out;
    size_t sent = 0;
    // served counts answers on this connection for the per-connection request cap; drained counts
    // bytes discarded while draining.
    size_t served = 0;
    size_t drained = 0;
    bool readable = true; // edge-triggered: what the socket may hold or take since the last try
    bool writable = true;
    bool peerClosed = false;
    bool closed = false;
    // Set while advance steps the state machine, so flush does not call pump again from inside it.
    bool advancing = false;

    Conn() = default;
    Conn(const Conn &) = delete;
    Conn &operator=(const Conn &) = delete;
    ~Conn()
    {
        if (fd >= 0)
            ::close(fd); // handed to a loop that ended before adopting it
    }
};

} // namespace

// State shared by every loop and worker: options, routes, the error handler, the listening socket,
// stop flags, the worker pool and the connection slots.
struct Server::Impl {
    ServerOptions options;
    std::vector<Route> routes;
    Handler errorHandler;
    int listenFd = -1;
    std::atomic<bool> running { false };
    std::atomic<bool> stopRequested { false };
    Workers workers;

    // Connection slots across all loops, for the caps and for eviction. The mutex also guards the closing of
    // client sockets, so an eviction never shuts down a descriptor number that was reused.
    struct Slot {
        int fd = -1;
        std::string address;
        bool idle = true; // waiting for the first byte of a request: may be closed to make room
        Clock::time_point idleSince = Clock::now();
        bool evicted = false;
    };
    std::mutex mutex;
    std::unordered_map<std::uint64_t, Slot> slots;
    std::unordered_map<std::string, size_t> perAddress;
    size_t live = 0; // slots neither evicted nor closed
    std::uint64_t nextId = 0;
    // The loops, which take new connections in turn (whichever loop the kernel woke to accept them).
    std::vector<Loop *> loops;
    // Incremented for each accepted connection; modulo the loop count it picks the loop that
    // serves the connection.
    std::atomic<size_t> nextLoop { 0 };

    const Route *find(const std::string &method, const std::string &path, std::vector<std::string> *captures) const;
    void finish(Request &req, Response &res) const;
    std::string serialize(const Request &req, Response &res, unsigned version, bool &keepAlive) const;
    std::string refusal(int status) const;
    bool evictIdle();
    void setIdle(std::uint64_t id, bool idle);
    void release(std::uint64_t id, int fd);
};

const Route *Server::Impl::find(
    const std::string &method, const std::string &path, std::vector<std::string> *captures) const
{
    // HEAD is routed as GET; the first registered route that matches wins, so registration order
    // matters.
    const std::string m = method == "HEAD" ? std::string("GET") : method;
    for (const Route &route : routes)
        if (route.method == m && matchRoute(route.pattern, path, captures))
            return &route;
    return nullptr;
}

void Server::Impl::finish(Request &req, Response &res) const
{
    // Only an error answer with no body gets the error handler's body, so a handler that wrote its
    // own error body keeps it.
    if (res.status >= 400 && res.body.empty() && errorHandler)
        errorHandler(req, res);
}

// Builds the full answer as bytes. keepAlive may be cleared here when a header is refused, and the
// caller stores it back.
std::string Server::Impl::serialize(const Request &req, Response &res, unsigned version, bool &keepAlive) const
{
    for (const auto &[name, value] : res.headers) {
        // A name with ':' or any CR, LF or NUL in a name or value replaces the whole answer with a
        // fixed 500 and closes the connection after it.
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
    // Written directly rather than through a serializer: this is on every answer's path.
    const bool bodiless = res.status / 100 == 1 || res.status == 204 || res.status == 304;
    // The reason phrase comes from Beast's table for the numeric status.
    const beast::string_view reason = bhttp::obsolete_reason(static_cast<bhttp::status>(res.status));
    std::string text;
    text.reserve(160 + res.body.size());
    text += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    text += std::to_string(res.status);
    text += ' ';
    text.append(reason.data(), reason.size());
    text += "\r\n";
    for (const auto &[name, value] : res.headers) {
        if (beast::iequals(view(name), "Content-Length") || beast::iequals(view(name), "Connection")
            || beast::iequals(view(name), "Transfer-Encoding"))
            continue; // the server's own to set
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    // Bodiless statuses carry neither a body nor its length; a HEAD answer gives the length of the GET body.
    if (!bodiless) {
        text += "Content-Length: ";
        text += std::to_string(res.body.size());
        text += "\r\n";
    }
    // HTTP/1.1 stays open unless told otherwise and HTTP/1.0 closes unless told otherwise, so only
    // the case that differs from the version's default is spelled out.
    if (version >= 11 && !keepAlive)
        text += "Connection: close\r\n";
    else if (version < 11 && keepAlive)
        text += "Connection: keep-alive\r\n";
    text += "\r\n";
    if (!bodiless && req.method != "HEAD")
        text += res.body;
    return text;
}

// An answer for a request that never reached the routes (oversized, malformed, too many connections).
std::string Server::Impl::refusal(int status) const
{
    // A refusal has no request, so it is shaped as a GET to be serialized with a body; keepAlive
    // is false, so it always carries Connection: close.
    Request req;
    req.method = "GET";
    Response res;
    res.status = status;
    finish(req, res);
    bool keepAlive = false;
    return serialize(req, res, 11, keepAlive);
}

// Closes the connection that has idled longest; false when none idles. Called with the mutex held.
bool Server::Impl::evictIdle()
{
    Slot *oldest = nullptr;
    // Scans every slot; a slot already evicted but not yet released is skipped, so it is never
    // counted twice.
    for (auto &[id, s] : slots)
        if (s.idle && !s.evicted && (!oldest || s.idleSince < oldest->idleSince))
            oldest = &s;
    if (!oldest)
        return false;
    ::shutdown(oldest->fd, SHUT_RDWR); // its loop reads the end and closes it
    oldest->evicted = true;
    // live drops at once so the connection being accepted fits; release sees evicted and does not
    // decrement again.
    --live;
    return true;
}

void Server::Impl::setIdle(std::uint64_t id, bool idle)
{
    std::lock_guard lock(mutex);
    if (const auto it = slots.find(id); it != slots.end()) {
        it->second.idle = idle;
        // The timestamp is reset on both changes; for an idle slot it is what evictIdle compares
        // to pick the oldest.
        it->second.idleSince = Clock::now();
    }
}

void Server::Impl::release(std::uint64_t id, int fd)
{
    std::lock_guard lock(mutex);
    if (const auto it = slots.find(id); it != slots.end()) {
        // An evicted slot was already taken out of live by evictIdle.
        if (!it->second.evicted)
            --live;
        // The per-address count is removed when it reaches zero, so the map holds only addresses
        // with open connections.
        if (const auto a = perAddress.find(it->second.address); a != perAddress.end() && --a->second == 0)
            perAddress.erase(a);
        slots.erase(it);
    }
    ::close(fd);
}

namespace {

// Gives the peer's numeric IPv4 or IPv6 address, or an empty string when it cannot be read or is
// of another family.
std::string peerAddress(int fd)
{
    sockaddr_storage peer {};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&peer)->sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_addr, text, sizeof text);
    return text;
}

int refusalStatus(const beast::error_code &ec)
{
    // Beast's body limit maps to 413, its header limit to 431, and every other parse error to 400.
    if (ec == bhttp::error::body_limit)
        return 413;
    if (ec == bhttp::error::header_limit)
        return 431;
    return 400;
}

// One event-loop thread: its epoll set holds the listening socket (shared with the other loops), its
// client connections and whatever deferred work watches (database sockets).
class Loop final : public EventLoop {
public:
    // The wake eventfd lets other threads interrupt epoll_wait for posted tasks; both descriptors
    // are checked through valid before run.
    explicit Loop(Server::Impl &server)
        : m_server(server)
        , m_epoll(::epoll_create1(EPOLL_CLOEXEC))
        , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        // An eventfd read returns the whole counter, and the loop reads until EAGAIN, so many
        // posts cost one wakeup and one runPosted.
        watch(m_wakeFd, EPOLLIN, [this](std::uint32_t) {
            std::uint64_t n;
            while (::read(m_wakeFd, &n, sizeof n) > 0) { }
            runPosted();
        });
        // Every loop takes new connections; EPOLLEXCLUSIVE wakes one of them per arrival.
        watch(m_server.listenFd, EPOLLIN | EPOLLEXCLUSIVE, [this](std::uint32_t) { accept(); });
    }

    ~Loop() override
    {
        locals.clear(); // deferred work's state unwatches its descriptors here
        m_watches.clear();
        m_retired.clear();
        ::close(m_wakeFd);
        ::close(m_epoll);
    }

    bool valid() const { return m_epoll >= 0 && m_wakeFd >= 0; }

    // Each watch gets its own heap record whose address travels in epoll's data.ptr. Watching a
    // descriptor already watched changes its events and callback in place.
    void watch(int fd, std::uint32_t events, std::function<void(std::uint32_t)> ready) override
    {
        auto w = std::make_unique<Watch>(Watch { fd, std::move(ready), false });
        epoll_event ev {};
        ev.events = events;
        ev.data.ptr = w.get();
        const auto it = m_watches.find(fd);
        if (it == m_watches.end()) {
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0)
                std::cerr << "korvana-service: cannot watch a socket: " << std::strerror(errno) << "\n";
            m_watches.emplace(fd, std::move(w));
            return;
        }
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev);
        // The old callback may be running right now: it is freed after this batch of events.
        it->second->retired = true;
        m_retired.push_back(std::move(it->second));
        it->second = std::move(w);
    }

    // The record is moved to m_retired, not freed, as the event batch being handled may still
    // point at it.
    void unwatch(int fd) override
    {
        const auto it = m_watches.find(fd);
        if (it == m_watches.end())
            return;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        it->second->retired = true;
        m_retired.push_back(std::move(it->second));
        m_watches.erase(it);
    }

    // Returns false once the loop has ended; the caller then handles the task itself, as accept
    // does by closing the connection.
    bool post(std::function<void()> task) override
    {
        {
            std::lock_guard lock(m_postMutex);
            if (m_ended)
                return false;
            m_posted.push_back(std::move(task));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        return true;
    }

    // Blocking work goes to the server-wide worker pool, not to a thread of this loop.
    void runBlocking(std::function<void()> task) override { m_server.workers.post(std::move(task)); }

    void addTicker(std::function<void()> tick) override { m_tickers.push_back(std::move(tick)); }

    // Waits at most 100 ms at a time so stopRequested and the connection deadlines are checked
    // even when nothing happens.
    void run()
    {
        epoll_event events[64];
        auto lastTick = Clock::now();
        while (!m_server.stopRequested) {
            const int n = ::epoll_wait(m_epoll, events, 64, 100);
            for (int i = 0; i < n; ++i) {
                Watch *w = static_cast<Watch *>(events[i].data.ptr);
                // A callback retired earlier in this batch is skipped, since its descriptor may
                // already be closed or watched by a new callback.
                if (!w->retired)
                    w->ready(events[i].events);
            }
            // Retired records are freed only here, after every pointer from this batch has been
            // used.
            m_retired.clear();
            const auto now = Clock::now();
            if (now - lastTick >= std::chrono::milliseconds(100)) {
                lastTick = now;
                // Tickers and deadline checks run about every 100 ms, not on every wakeup.
                tick(now);
                m_retired.clear();
            }
        }
        {
            // After m_ended is set, post refuses tasks; those already queued are dropped unrun.
            std::lock_guard lock(m_postMutex);
            m_ended = true;
            m_posted.clear();
        }
        // Every connection ends with the server, whatever it was doing.
        const auto conns = m_conns;
        // Iterates a copy because close erases from m_conns.
        for (const auto &[id, c] : conns)
            close(c);
        unwatch(m_server.listenFd);
    }

private:
    struct Watch {
        int fd;
        std::function<void(std::uint32_t)> ready;
        bool retired;
    };

    // The queue is swapped out under the lock and run without it, so a task may post again without
    // deadlock.
    void runPosted()
    {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_postMutex);
            tasks.swap(m_posted);
        }
        for (auto &task : tasks)
            task();
    }

    // A connection in Handling has no deadline: its handler may take as long as it needs.
    void tick(Clock::time_point now)
    {
        for (auto &t : m_tickers)
            t();
        std::vector<std::shared_ptr<Conn>> due;
        for (const auto &[id, c] : m_conns)
            if (c->state != Conn::State::Handling && c->deadline <= now)
                due.push_back(c);
        for (const auto &c : due)
            expire(c);
    }

    void expire(const std::shared_ptr<Conn> &c)
    {
        // A request cut short by its deadline gets a 408; any other state closes the connection
        // without an answer.
        switch (c->state) {
        case Conn::State::Head:
        case Conn::State::Body:
            // The request did not arrive in time, however it trickled in.
            refuse(c, 408);
            return;
        default:
            close(c); // nothing asked for in time, an answer not taken, or a peer that never finished
            return;
        }
    }

    void accept()
    {
        // Takes at most 64 connections per wakeup so one flood cannot starve this loop's other
        // descriptors; the listening socket, watched level-triggered, wakes it again for the rest.
        for (int i = 0; i < 64; ++i) {
            const int fd = ::accept4(m_server.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const std::string address = peerAddress(fd);
            std::unique_lock lock(m_server.mutex);
            // operator[] creates an entry for a new address, so a refusal must erase it again to
            // keep the map to open connections.
            size_t &fromAddress = m_server.perAddress[address];
            // One address may not take every slot; when all are taken, idle keep-alive connections give way.
            const bool refused = fromAddress >= m_server.options.maxConnectionsPerAddress
                || (m_server.live >= m_server.options.maxConnections && !m_server.evictIdle());
            if (refused) {
                if (fromAddress == 0)
                    m_server.perAddress.erase(address);
                lock.unlock();
                // The 503 is sent once without waiting; if the socket cannot take it all, the rest
                // is lost.
                const std::string answer = m_server.refusal(503);
                [[maybe_unused]] const ssize_t n
                    = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
                continue;
            }
            ++fromAddress;
            ++m_server.live;
            auto c = std::make_shared<Conn>();
            // The id, not the descriptor, keys the slot, as descriptor numbers are reused after
            // close.
            c->id = m_server.nextId++;
            c->fd = fd;
            c->address = address;
            m_server.slots.emplace(c->id, Server::Impl::Slot { fd, address, true, Clock::now(), false });
            lock.unlock();
            // A new connection gets the head time to send its first request, a kept-alive one the idle time.
            c->deadline = Clock::now() + std::chrono::seconds(m_server.options.headSeconds);
            // The kernel tends to wake the same loop for every arrival: spread connections evenly instead, as each
            // loop's database connections serve only its own clients.
            Loop *target = m_server.loops.empty() ? this : m_server.loops[m_server.nextLoop++ % m_server.loops.size()];
            // Adopting on another loop goes through its post, so its maps are touched only from
            // its own thread.
            if (target == this)
                adopt(c);
            else if (!target->post([target, c] { target->adopt(c); }))
                close(c);
        }
    }

    // Registers the connection edge-triggered for reading, writing and peer shutdown. Each event
    // only sets the readable or writable flag, and pump acts on those flags, as edge triggering
    // reports a change once.
    void adopt(const std::shared_ptr<Conn> &c)
    {
        m_conns.emplace(c->id, c);
        watch(c->fd, EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET, [this, c](std::uint32_t events) {
            if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
                c->readable = true;
            if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))
                c->writable = true;
            pump(c);
        });
    }

    void close(const std::shared_ptr<Conn> &c)
    {
        // Idempotent: close may be reached from an expired deadline, a failed read or a failed
        // write for the same connection.
        if (c->closed)
            return;
        c->closed = true;
        unwatch(c->fd);
        m_server.release(c->id, c->fd);
        c->fd = -1;
        m_conns.erase(c->id);
    }

    // Reads what the socket holds; false when the connection failed.
    bool readIn(const std::shared_ptr<Conn> &c, bool discard)
    {
        // Reads until the socket is empty (EAGAIN or a short read) or the peer has closed. A
        // zero-length read marks peerClosed and is not an error; other errors return false.
        while (c->readable) {
            const ssize_t n = ::recv(c->fd, m_scratch, sizeof m_scratch, 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                c->readable = false;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return true;
                return false;
            }
            if (n == 0) {
                c->readable = false;
                c->peerClosed = true;
                return true;
            }
            if (discard)
                c->drained += static_cast<size_t>(n);
            else
                c->in.append(m_scratch, static_cast<size_t>(n));
            // A short read emptied the socket: the next arrival raises a new edge.
            if (static_cast<size_t>(n) < sizeof m_scratch)
                c->readable = false;
            // Enough to refuse it on: stop reading (the refusal closes the connection).
            else if (c->in.size() > m_server.options.maxHeaderBytes + m_server.options.maxBodyBytes + 65536)
                return true;
        }
        return true;
    }

    void pump(const std::shared_ptr<Conn> &c)
    {
        // Also reached for a connection closed by an earlier event in the same batch, through the
        // watch callback's captured pointer.
        if (c->closed)
            return;
        if (c->state == Conn::State::Writing) {
            if (c->writable)
                flush(c);
            return;
        }
        // No bytes are read while a handler runs; they stay in the socket, and flush pumps again
        // once the answer is out.
        if (c->state == Conn::State::Handling)
            return; // read on once the answer is out
        if (c->state == Conn::State::Draining) {
            // Draining ends when the peer closes, a read fails, or 64 MiB have been discarded,
            // whichever comes first; the 2 s deadline from flush bounds it otherwise.
            if (!readIn(c, true) || c->peerClosed || c->drained >= 64 * 1024 * 1024)
                close(c);
            return;
        }
        if (!readIn(c, false)) {
            close(c);
            return;
        }
        advance(c);
    }

    // Parses what has arrived and serves each whole request, in order.
    void advance(const std::shared_ptr<Conn> &c)
    {
        c->advancing = true;
        while (!c->closed && step(c)) { }
        c->advancing = false;
        if (c->closed)
            return;
        // The peer went away with a request unfinished (or none begun): nothing to answer.
        const bool reading
            = c->state == Conn::State::Idle || c->state == Conn::State::Head || c->state == Conn::State::Body;
        // A peer that closed while a request was incomplete gets no answer; one that closed after
        // a full request keeps the connection until the answer has been written.
        if (reading && c->peerClosed)
            close(c);
    }

    // One step of the reading state machine; false when it must wait for more.
    bool step(const std::shared_ptr<Conn> &c)
    {
        const ServerOptions &o = m_server.options;
        switch (c->state) {
        case Conn::State::Idle:
            // After stop is requested no new request starts; the connection stays idle until the
            // loop closes it.
            if (c->in.empty() || m_server.stopRequested)
                return false;
            c->state = Conn::State::Head;
            c->deadline = Clock::now() + std::chrono::seconds(o.headSeconds);
            // The slot is marked busy, so evictIdle never closes a connection in the middle of a
            // request.
            m_server.setIdle(c->id, false);
            c->parser.emplace();
            // The parser is configured with the server-wide limits; the body limit is narrowed per
            // route once the head is parsed.
            c->parser->header_limit(static_cast<std::uint32_t>(o.maxHeaderBytes));
            c->parser->body_limit(o.maxBodyBytes);
            return true;
        case Conn::State::Head: {
            // The request line alone first: one longer than the head limit is refused before any parsing.
            const size_t eol = c->in.find('\n');
            // Refused with 414 when maxHeaderBytes bytes have arrived and no newline lies within
            // them. Example: with a limit of 8192, 8192 bytes without '\n' are refused before the
            // parser sees them.
            if ((eol == std::string::npos || eol >= o.maxHeaderBytes) && c->in.size() >= o.maxHeaderBytes) {
                refuse(c, 414);
                return false;
            }
            beast::error_code ec;
            // Beast may take only part of the buffer; what it used is erased and the rest waits
            // for the next call.
            const size_t used = c->parser->put(asio::buffer(c->in.data(), c->in.size()), ec);
            c->in.erase(0, used);
            // need_more only means the head or body is incomplete, not that it is malformed.
            if (ec == bhttp::error::need_more)
                ec = {};
            if (ec) {
                refuse(c, refusalStatus(ec));
                return false;
            }
            if (!c->parser->is_header_done())
                return false;
            const auto &head = c->parser->get();
            Request &req = c->req;
            req = Request();
            req.method = std::string(head.method_string());
            req.target = std::string(head.target());
            const size_t q = req.target.find('?');
            // The query is cut off first and the path is decoded with '+' left as it is, so
            // "/a+b%20c" becomes "/a+b c".
            req.path = percentDecode(std::string_view(req.target).substr(0, q), false);
            c->route = m_server.find(req.method, req.path, &req.matches);
            // The route is found before the body arrives so its own body limit applies; a route
            // with 0, or no route at all, uses the server's limit.
            const size_t limit = c->route && c->route->maxBodyBytes ? c->route->maxBodyBytes : o.maxBodyBytes;
            c->parser->body_limit(limit);
            // A declared Content-Length over the limit is refused at once, without waiting for the
            // body.
            if (c->parser->content_length() && *c->parser->content_length() > limit) {
                refuse(c, 413);
                return false;
            }
            // Eager parsing lets one put consume body bytes along with whatever follows.
            c->parser->eager(true);
            c->state = Conn::State::Body;
            c->deadline = Clock::now() + std::chrono::seconds(o.bodySeconds);
            // 100 Continue is sent only while the body has not begun to arrive, so a client
            // waiting for it gets it once and one already sending is not interrupted.
            if (beast::iequals(head[bhttp::field::expect], "100-continue") && !c->parser->is_done() && c->in.empty()) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] const ssize_t n = ::send(c->fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
            }
            return true;
        }
        case Conn::State::Body: {
            if (!c->parser->is_done()) {
                if (c->in.empty())
                    return false;
                beast::error_code ec;
                const size_t used = c->parser->put(asio::buffer(c->in.data(), c->in.size()), ec);
                c->in.erase(0, used);
                if (ec == bhttp::error::need_more)
                    ec = {};
                if (ec) {
                    refuse(c, refusalStatus(ec));
                    return false;
                }
                if (!c->parser->is_done())
                    return false;
            }
            // Dispatch leaves the state at Handling, Writing or Idle; only Idle lets advance's
            // loop continue with the next request.
            dispatch(c);
            return true;
        }
        default:
            return false;
        }
    }

    // Fills the request from the parsed message and runs its handler. An onLoop route with a small
    // enough body runs here on the loop, optionally finishing through a Deferred; other routes,
    // and on-loop handlers that throw NeedsWorker, run on a worker.
    void dispatch(const std::shared_ptr<Conn> &c)
    {
        auto message = c->parser->release();
        c->parser.reset();
        Request &req = c->req;
        req.remoteAddress = c->address;
        const size_t q = req.target.find('?');
        // Query parameters are added first, then form fields from an urlencoded body are added to
        // the same params.
        if (q != std::string::npos)
            parseQueryInto(std::string_view(req.target).substr(q + 1), req.params);
        for (const auto &field : message)
            req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        req.body = std::move(message.body());
        if (startsWithNoCase(req.header("Content-Type"), "application/x-www-form-urlencoded"))
            parseQueryInto(req.body, req.params);
        c->version = message.version();
        // Example: with maxRequestsPerConnection 100, the request where served is 99 gives 99 + 1
        // < 100, false, so its answer closes the connection.
        c->keepAlive = message.keep_alive() && c->served + 1 < m_server.options.maxRequestsPerConnection;
        c->res = Response();
        c->state = Conn::State::Handling;
        // No deadline while handling: tick never expires a connection in this state.
        c->deadline = Clock::time_point::max();
        // A request with no matching route still had its body read to the end before this 404.
        if (!c->route) {
            c->res.status = 404;
            respond(c);
            return;
        }
        // Handlers run with req.loop set so they can tell they are on the loop; it is cleared
        // before the request can reach a worker.
        if (c->route->onLoop && req.body.size() <= m_server.options.loopBodyBytes) {
            req.loop = this;
            bool handled = true;
            try {
                c->route->handler(req, c->res);
            } catch (const NeedsWorker &) {
                handled = false;
            } catch (const std::exception &e) {
                failed(c, e.what());
            }
            req.loop = nullptr;
            if (handled) {
                // A deferred answer completes later on this loop; the callback holds c so the
                // connection outlives the wait.
                if (std::shared_ptr<Deferred> d = std::move(c->res.deferred)) {
                    d->run(this, [this, c, d] {
                        // The connection may have been closed, as when the server stops, before
                        // the deferred work completes; then nothing is sent.
                        if (c->closed)
                            return;
                        completeDeferred(c, *d);
                        respond(c);
                    });
                    return;
                }
                respond(c);
                return;
            }
            // A fresh response so nothing the on-loop attempt wrote leaks into the worker's
            // answer.
            c->res = Response();
        }
        // A handler that may block runs on a worker; the answer comes back to this loop.
        m_server.workers.post([this, c] {
            try {
                c->route->handler(c->req, c->res);
            } catch (const std::exception &e) {
                failed(c, e.what());
            } catch (const NeedsWorker &) {
                failed(c, "a handler asked for a worker on a worker");
            }
            if (std::shared_ptr<Deferred> d = std::move(c->res.deferred)) {
                d->run(nullptr, [] {});
                completeDeferred(c, *d);
            }
            post([this, c] {
                if (!c->closed)
                    respond(c);
            });
        });
    }

    // Logs at most 200 characters of the path and replaces whatever the handler built with a
    // bodiless 500, which finish then gives the error handler's body.
    static void failed(const std::shared_ptr<Conn> &c, const char *what)
    {
        std::cerr << "korvana-service: " << c->req.method << " " << c->req.path.substr(0, 200) << ": " << what << "\n";
        c->res = Response();
        c->res.status = 500;
    }

    // An exception from finish turns the answer into a 500 like one from the handler itself.
    static void completeDeferred(const std::shared_ptr<Conn> &c, Deferred &d)
    {
        try {
            d.finish(c->res);
        } catch (const std::exception &e) {
            failed(c, e.what());
        }
    }

    // Serializes the answer, clears the request and response so their memory is not held until the
    // next request, and starts writing.
    void respond(const std::shared_ptr<Conn> &c)
    {
        m_server.finish(c->req, c->res);
        // No connection is kept alive once the server is stopping, so every answer after stop
        // closes its connection.
        bool keepAlive = c->keepAlive && !m_server.stopRequested;
        c->out = m_server.serialize(c->req, c->res, c->version, keepAlive);
        c->keepAlive = keepAlive;
        c->req = Request();
        c->res = Response();
        ++c->served;
        startWrite(c);
    }

    // A refusal always closes the connection; any bytes already received for the request are
    // dropped when draining starts.
    void refuse(const std::shared_ptr<Conn> &c, int status)
    {
        c->parser.reset();
        c->out = m_server.refusal(status);
        c->keepAlive = false;
        startWrite(c);
    }

    // Writing has its own deadline of idleSeconds, renewed on each wait for the peer.
    void startWrite(const std::shared_ptr<Conn> &c)
    {
        c->state = Conn::State::Writing;
        c->sent = 0;
        c->deadline = Clock::now() + std::chrono::seconds(m_server.options.idleSeconds);
        flush(c);
    }

    // Sends as much as the socket takes. A full write either shuts down the write side and drains,
    // or returns to Idle for the next request; EAGAIN waits for the next writable edge.
    void flush(const std::shared_ptr<Conn> &c)
    {
        while (c->sent < c->out.size()) {
            const ssize_t n = ::send(c->fd, c->out.data() + c->sent, c->out.size() - c->sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    c->writable = false;
                    // The limit is on each wait for the peer to take more.
                    c->deadline = Clock::now() + std::chrono::seconds(m_server.options.idleSeconds);
                    return;
                }
                close(c);
                return;
            }
            c->sent += static_cast<size_t>(n);
        }
        // A connection that will close shuts its write side and drains; one kept alive becomes
        // idle and evictable.
        c->out.clear();
        if (!c->keepAlive) {
            // Closes after the answer is out: the peer's unread bytes would otherwise turn the close into a
            // reset that can destroy the answer before the peer reads it.
            ::shutdown(c->fd, SHUT_WR);
            c->state = Conn::State::Draining;
            // The peer has 2 s to finish sending and close before the connection is dropped
            // anyway.
            c->deadline = Clock::now() + std::chrono::seconds(2);
            c->in.clear();
            // Reads what arrived meanwhile, which may already show the peer's close.
            pump(c);
            return;
        }
        c->state = Conn::State::Idle;
        c->deadline = Clock::now() + std::chrono::seconds(m_server.options.idleSeconds);
        // Marking the slot idle makes the connection a candidate for eviction when the server is
        // full.
        m_server.setIdle(c->id, true);
        // Requests that arrived meanwhile (pipelined, or an edge seen while handling) are served next.
        if (!c->advancing)
            pump(c);
    }

    Server::Impl &m_server;
    int m_epoll;
    int m_wakeFd;
    std::unordered_map<int, std::unique_ptr<Watch>> m_watches;
    std::vector<std::unique_ptr<Watch>> m_retired; // unwatched during a batch of events; freed after it
    std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posted;
    bool m_ended = false;
    std::vector<std::function<void()>> m_tickers;
    std::unordered_map<std::uint64_t, std::shared_ptr<Conn>> m_conns;
    // 16 KiB per read; a read shorter than this means the socket is empty for now, which readIn
    // uses to stop reading.
    char m_scratch[16384];
};

} // namespace

// The worker limit is set before any task can be posted.
Server::Server(ServerOptions options)
    : d(std::make_unique<Impl>())
{
    d->options = options;
    d->workers.setLimit(options.maxWorkers);
}

Server::~Server()
{
    // stop only raises the flag; a run in progress closes the listening socket itself, so this
    // close covers a socket that was bound but never run.
    stop();
    if (d->listenFd >= 0)
        ::close(d->listenFd);
}

// Routes are matched in the order added, so a more specific pattern must come before a broader one
// with the same method.
void Server::route(
    const std::string &method, const std::string &pattern, Handler handler, size_t maxBodyBytes, bool onLoop)
{
    d->routes.push_back({ method, pattern, std::move(handler), maxBodyBytes, onLoop });
}

void Server::setErrorHandler(Handler handler)
{
    d->errorHandler = std::move(handler);
}

// Returns the port actually bound, or -1. Example: port 0 lets the kernel choose, and the chosen
// port is read back with getsockname; a host that is neither an IPv4 nor an IPv6 literal gives -1,
// as names are not resolved.
int Server::bind(const std::string &host, int port)
{
    sockaddr_storage address {};
    socklen_t size = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        size = sizeof *v4;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        size = sizeof *v6;
    } else {
        return -1;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    // Binding again replaces an earlier listening socket.
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    d->listenFd = fd;
    return ntohs(address.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
}

// Blocks until stop: loop 0 runs on the calling thread and the others on their own threads.
// Returns false at once when nothing is bound, stop was already requested, or a loop cannot be
// created.
bool Server::run()
{
    if (d->listenFd < 0 || d->stopRequested)
        return false;
    // With loops at 0 or less, one loop per hardware thread, and at least one when the count is
    // unknown.
    const int count
        = d->options.loops > 0 ? d->options.loops : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::unique_ptr<Loop>> loops;
    for (int i = 0; i < count; ++i) {
        loops.push_back(std::make_unique<Loop>(*d));
        if (!loops.back()->valid())
            return false;
    }
    d->loops.clear();
    for (const auto &loop : loops)
        d->loops.push_back(loop.get());
    d->running = true;
    std::vector<std::thread> threads;
    for (size_t i = 1; i < loops.size(); ++i)
        threads.emplace_back([loop = loops[i].get()] { loop->run(); });
    // Every loop ends on the same stop flag, so the joins below wait at most about one 100 ms
    // epoll timeout after the last batch.
    loops[0]->run();
    for (std::thread &t : threads)
        t.join();
    // Handlers still running on workers finish before the loops they answer to go away.
    d->workers.stop();
    // The loops are freed only after the workers, as a worker's answer is posted to the loop of
    // its connection.
    d->loops.clear();
    loops.clear();
    ::close(d->listenFd);
    d->listenFd = -1;
    d->running = false;
    return true;
}

void Server::stop()
{
    // Only sets the flag, from any thread; each loop notices it within one epoll timeout and run
    // returns once all have ended.
    d->stopRequested = true;
}

bool Server::running() const
{
    return d->running;
}

} // namespace korvana::service::http
