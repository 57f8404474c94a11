#pragma once

// The gateway's HTTP/1.1 layer. It owns request parsing so that every header reaches the handlers as
// sent: the REST face reads item ranges from `Range`, which generic servers treat as byte ranges.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvana::service::http {

struct NoCaseLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
using Headers = std::multimap<std::string, std::string, NoCaseLess>;
using Params = std::multimap<std::string, std::string>;

// The event loop a connection is served on. Work a handler defers (a database call) watches its own
// descriptors here, so no thread waits on it. Everything but post() is called on the loop's own thread.
class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Calls ready(events) on this loop while fd has any of `events` (EPOLLIN, EPOLLOUT; level-triggered).
    // Watching a watched descriptor again replaces its events and callback.
    virtual void watch(int fd, std::uint32_t events, std::function<void(std::uint32_t)> ready) = 0;
    // Stops watching; call it before closing the descriptor.
    virtual void unwatch(int fd) = 0;
    // Runs task on this loop's thread soon. Safe from any thread; false (task dropped) when the loop has ended.
    virtual bool post(std::function<void()> task) = 0;
    // Runs a task that may block (connecting to a database) on one of the server's worker threads.
    virtual void runBlocking(std::function<void()> task) = 0;
    // Calls tick() on this loop about ten times a second (deadlines).
    virtual void addTicker(std::function<void()> tick) = 0;
    // State other layers keep per loop, under a key of their own (destroyed with the loop).
    std::map<const void *, std::shared_ptr<void>> locals;
};

// Thrown by a handler that runs on an event loop (Server::route's onLoop) when this request needs to
// block after all: the server runs the handler again on a worker thread.
struct NeedsWorker { };

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string filename;
    bool hasFilename = false;
    std::string contentType;
    std::string content;
};

struct Request {
    std::string method;
    std::string target; // as sent, query included
    std::string path; // percent-decoded, without the query
    std::string body;
    std::string remoteAddress;
    Headers headers;
    Params params; // the query string, then an urlencoded form body
    std::vector<std::string> matches; // the route's captures; [0] is the whole path
    // The loop the handler runs on, or null on a worker thread (where it may block).
    EventLoop *loop = nullptr;

    // First value of a header, or "".
    std::string header(std::string_view name) const;
    bool hasParam(const std::string &name) const { return params.count(name) > 0; }
    std::string param(const std::string &name) const;
    bool isMultipart() const;
    // The parts of a multipart/form-data body; false when the body does not parse.
    bool formParts(std::vector<FormPart> *parts) const;
};

struct Response;

// What a handler leaves to finish after one wait: run() starts it and calls done() when it has ended,
// on the loop's thread without blocking when given one, else by blocking the calling thread; then
// finish() completes the answer (it may throw, like a handler).
struct Deferred {
    std::function<void(EventLoop *loop, std::function<void()> done)> run;
    std::function<void(Response &)> finish;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    std::shared_ptr<Deferred> deferred; // set by a handler that answers after a wait

    // Replaces any earlier value of the header.
    // A value holding CR, LF or NUL is never sent: the answer becomes a 500 instead.
    void setHeader(const std::string &name, const std::string &value);
    void setContent(std::string content, const std::string &contentType);
    void setRedirect(const std::string &location, int code = 302);
};

using Handler = std::function<void(const Request &, Response &)>;

struct ServerOptions {
    size_t maxBodyBytes = 8 * 1024 * 1024; // for routes that name no limit of their own
    size_t maxHeaderBytes = 64 * 1024; // request line and headers together; a longer request line is 414
    int idleSeconds = 30; // keep-alive wait for the next request, and the limit on any one read or write
    int headSeconds = 10; // the whole request head must arrive within this, however it trickles in
    int bodySeconds = 60; // and the whole body within this
    int loops = 0; // event-loop threads; 0: one per core
    size_t maxWorkers = 512; // threads for handlers that block (password checks, files, writes)
    // A request with a larger body is handled on a worker even on an onLoop route: working through it
    // would hold up every other connection on its loop.
    size_t loopBodyBytes = 16 * 1024;
    size_t maxRequestsPerConnection = 10000;
    size_t maxConnections = 512;
    size_t maxConnectionsPerAddress = 128;
};

// An event-driven server: a few loop threads each own their connections from accept to close, so a
// request is read, handled and answered on one thread. Handlers that may block run on worker threads;
// those marked onLoop run on the loop and leave their waits to it (Response::deferred).
// Keep-alive, routes matched in the order added. When every connection slot is taken, connections
// idling between requests are closed to make room.
class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // pattern: the decoded path, literal except for captures: "{name}" takes one non-empty segment
    // (no '/'), a final "{name*}" the non-empty rest. Matching is one linear pass, whatever the input.
    // HEAD uses the GET routes. maxBodyBytes 0: the server's limit. onLoop: the handler never blocks (it
    // defers its waits, or throws NeedsWorker), so it runs on the connection's loop.
    void route(const std::string &method, const std::string &pattern, Handler handler, size_t maxBodyBytes = 0,
        bool onLoop = false);
    // Gives a body to answers of 400 and above that have none (unrouted paths, refused requests).
    void setErrorHandler(Handler handler);

    // Port 0 picks a free one. Returns the bound port, or -1.
    int bind(const std::string &host, int port);
    // Serves until stop(); false when not bound.
    bool run();
    // Safe from any thread: ends run() and closes every connection.
    void stop();
    bool running() const;

    struct Impl; // shared with the event loops

private:
    std::unique_ptr<Impl> d;
};

// Matches a route pattern (see Server::route) against a path; captures[0] is the whole path.
bool matchRoute(std::string_view pattern, std::string_view path, std::vector<std::string> *captures);
// True when a header value can be sent as it is (no CR, LF or NUL).
bool safeHeaderValue(std::string_view value);

std::string percentDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=x%20y" → {a:1, b:"x y"} ('+' is a space, as in forms).
void parseQueryInto(std::string_view query, Params &out);

} // namespace korvana::service::http
