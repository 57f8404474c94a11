#pragma once

// The gateway's HTTP/1.1 layer. It owns request parsing so that every header reaches the handlers as
// sent: the REST face reads item ranges from `Range`, which generic servers treat as byte ranges.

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

    // First value of a header, or "".
    std::string header(std::string_view name) const;
    bool hasParam(const std::string &name) const { return params.count(name) > 0; }
    std::string param(const std::string &name) const;
    bool isMultipart() const;
    // The parts of a multipart/form-data body; false when the body does not parse.
    bool formParts(std::vector<FormPart> *parts) const;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;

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
    size_t maxRequestsPerConnection = 10000;
    size_t maxConnections = 512;
    size_t maxConnectionsPerAddress = 128;
};

// A blocking server: one thread per connection, keep-alive, routes matched in the order added.
// When every connection slot is taken, connections idling between requests are closed to make room.
class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // pattern: the decoded path, literal except for captures: "{name}" takes one non-empty segment
    // (no '/'), a final "{name*}" the non-empty rest. Matching is one linear pass, whatever the input.
    // HEAD uses the GET routes. maxBodyBytes 0: the server's limit.
    void route(const std::string &method, const std::string &pattern, Handler handler, size_t maxBodyBytes = 0);
    // Gives a body to answers of 400 and above that have none (unrouted paths, refused requests).
    void setErrorHandler(Handler handler);

    // Port 0 picks a free one. Returns the bound port, or -1.
    int bind(const std::string &host, int port);
    // Serves until stop(); false when not bound.
    bool run();
    // Safe from any thread: ends run() and closes every connection.
    void stop();
    bool running() const;

private:
    struct Impl;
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
