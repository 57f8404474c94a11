#pragma once

#include <map>
#include <string>

namespace korvana::test {

// A minimal blocking HTTP/1.1 client over one keep-alive loopback connection. It sends the path
// exactly as given (no normalisation of "..", no encoding), which the hostile-input tests need,
// and it is light enough for load runs and benchmarks from several threads.
class RawHttp {
public:
    struct Response {
        int status = 0; // 0: no answer (connection failed)
        std::map<std::string, std::string> headers; // lower-case names
        std::string body;
    };

    // from: a loopback address to connect from (another 127.x address stands for another machine).
    explicit RawHttp(int port, std::string from = {})
        : m_port(port)
        , m_from(std::move(from))
    {
    }
    ~RawHttp();
    RawHttp(const RawHttp &) = delete;
    RawHttp &operator=(const RawHttp &) = delete;

    Response request(const std::string &method, const std::string &target, const std::string &body = {},
        const std::map<std::string, std::string> &headers = {});

private:
    bool connectSocket();
    void closeSocket();
    bool readResponse(Response &r);

    int m_port;
    std::string m_from;
    int m_fd = -1;
    std::string m_buffer;
};

} // namespace korvana::test
