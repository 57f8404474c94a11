/*
 * Implements a blocking HTTP/1.1 client over one loopback TCP socket that request opens on demand
 * and reuses across calls. request writes the method, raw target, caller headers and a
 * Content-Length, sends them, and has readResponse parse the status line, headers and a
 * Content-Length body out of m_buffer. m_buffer also holds any bytes read past the current
 * response, ready for the next one. closeSocket resets both the descriptor and the buffer, so
 * after a failed or server-closed connection the next attempt reconnects from scratch.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace korvana::test {

RawHttp::~RawHttp()
{
    closeSocket();
}

bool RawHttp::connectSocket()
{
    // SOCK_CLOEXEC closes the descriptor in any program the test process starts through exec.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // With a source address set, the socket is bound to it before connecting, so the server sees
    // the connection come from that loopback address; a failed bind gives up without connecting.
    if (!m_from.empty()) {
        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, m_from.c_str(), &local.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            closeSocket();
            return false;
        }
    }
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    // The peer is always the loopback interface; only the port and the source address vary.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        closeSocket();
        return false;
    }
    // Disabling Nagle's algorithm sends each small request at once instead of holding it back to
    // merge with later writes.
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_buffer.clear();
    return true;
}

void RawHttp::closeSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}

bool RawHttp::readResponse(Response &r)
{
    // Waits up to 30 seconds for data, then appends one recv of at most 16384 bytes to m_buffer; a
    // timeout, an error or a closed peer reports false.
    auto fill = [this]() {
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 30000) <= 0)
            return false;
        char chunk[16384];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
        return true;
    };
    size_t headEnd;
    // Reads until the blank line that ends the header block; bytes past it stay in m_buffer as the
    // start of the body.
    while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
        if (!fill())
            return false;
    const std::string head = m_buffer.substr(0, headEnd);
    m_buffer.erase(0, headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    if (statusLine.size() < 12)
        return false;
    // The status code starts at offset 9: for "HTTP/1.1 200 OK" atoi reads "200 OK" and yields
    // 200. A line shorter than 12 characters cannot hold a three-digit code, so it fails the read.
    r.status = std::atoi(statusLine.c_str() + 9);
    // Walks the header lines after the status line. A line without a colon is skipped, names are
    // lower-cased, leading spaces are stripped from values, and a repeated name keeps only its
    // last value.
    while (lineEnd != std::string::npos) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line
            = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            r.headers[name] = value;
        }
        lineEnd = next;
    }
    // Without Content-Length the body is empty; bytes past the declared length stay buffered for
    // the next response on this connection.
    const size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
    while (m_buffer.size() < length)
        if (!fill())
            return false;
    r.body = m_buffer.substr(0, length);
    m_buffer.erase(0, length);
    // A server that announces a close makes the client drop the socket now, so the next request
    // reconnects instead of writing to a dead connection.
    if (r.headers["connection"] == "close")
        closeSocket();
    return true;
}

RawHttp::Response RawHttp::request(const std::string &method, const std::string &target, const std::string &body,
    const std::map<std::string, std::string> &headers)
{
    std::string out = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) + "\r\n";
    for (const auto &[k, v] : headers)
        out += k + ": " + v + "\r\n";
    // POST, PATCH and PUT always declare a length, even Content-Length: 0 for an empty body; other
    // methods declare one only when they carry a body.
    if (!body.empty() || method == "POST" || method == "PATCH" || method == "PUT")
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n" + body;
    // At most two attempts. After any send or read failure the socket is closed and the second
    // pass reconnects; a failed connect returns an empty Response with status 0 at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_fd < 0 && !connectSocket())
            return {};
        if (::send(m_fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size())) {
            Response r;
            if (readResponse(r))
                return r;
        }
        // A keep-alive connection the server already closed: retry once on a fresh one.
        closeSocket();
    }
    return {};
}

} // namespace korvana::test
