#include "HttpClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

HttpResult httpRaw(int port, const std::string& request) {
    HttpResult result;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return result;
    // Both timeouts end a blocked send or recv with an error, so a server that neither answers nor
    // closes cannot hang the test forever.
    timeval timeout{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return result;
    }
    result.connected = true;

    // Large requests go out in pieces; a server that stops reading early ends the sending.
    for (size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL turns a peer that closed mid-send into an error return instead of a SIGPIPE
        // that would kill the test process. The loop then stops, and a reply written before the
        // close, such as a 413, can still be read.
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }

    std::string raw;
    char buffer[4096];
    while (true) {
        // recv returns 0 on an orderly close and a negative value on a timeout or error; either
        // ends the read, keeping whatever part of the reply had arrived.
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        raw.append(buffer, static_cast<size_t>(n));
    }
    close(fd);

    size_t headerEnd = raw.find("\r\n\r\n");
    // The reply must begin with "HTTP/1." and contain the blank line ending the head; otherwise
    // gotResponse stays false.
    if (raw.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
        return result;
    result.gotResponse = true;
    // The status sits at a fixed offset: in "HTTP/1.1 413 Payload Too Large" characters 9 to 11
    // are "413".
    result.status = std::stoi(raw.substr(9, 3));
    size_t lineStart = raw.find("\r\n") + 2;
    while (lineStart < headerEnd) {
        size_t lineEnd = raw.find("\r\n", lineStart);
        std::string line = raw.substr(lineStart, lineEnd - lineStart);
        // A line is split at its first colon and leading spaces of the value are skipped. A line
        // without a colon is ignored, and a repeated header keeps its last value.
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            size_t valueStart = line.find_first_not_of(' ', colon + 1);
            result.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
        }
        lineStart = lineEnd + 2;
    }
    // The body is everything after the blank line, taken as is: no chunk decoding and no length
    // check.
    result.body = raw.substr(headerEnd + 4);
    return result;
}

HttpResult httpRequest(int port, const std::string& method, const std::string& target,
                       const std::string& body,
                       const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
    // Only an exact "Host" name among the extra headers suppresses the default Host line.
    bool hasHost = std::any_of(extraHeaders.begin(), extraHeaders.end(),
                               [](const auto& header) { return header.first == "Host"; });
    std::string request = method + " " + target + " HTTP/1.1\r\n";
    if (!hasHost)
        request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto& [name, value] : extraHeaders)
        request += name + ": " + value + "\r\n";
    request += "Connection: close\r\n";
    // A POST always carries a Content-Length, even 0; other methods only when they have a body.
    if (!body.empty() || method == "POST")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    return httpRaw(port, request);
}
