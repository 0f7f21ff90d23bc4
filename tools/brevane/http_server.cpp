/*
 * Serves the files of one folder over HTTP from a single loop. ServeFolder binds a loopback
 * listener, reports the URL, then polls the listener together with its open connections and
 * gathers bytes per connection until a blank line ends the request head. Answer turns that head
 * into a complete response string, leaving the path checks to ResolveRequestPath, and SendAll
 * writes it out. From then on the connection is only drained, so each one carries a single
 * request.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "output_file.h"
#include "tool_error.h"

namespace {

// Checked after each read of at most 4096 bytes and only while the head is incomplete, so a head
// that ends within the read crossing the limit is still answered: up to 16384 + 4096 = 20480
// bytes.
const size_t kMaxRequest = 16384;
// Used twice: as the longest life of a connection, counted from accept, and as the time one
// blocked send may take.
const int kIdleSeconds = 10;

// Response sends nosniff, so the browser will not guess a type: a script that fell through to
// octet-stream would be refused. A new kind of file needs its line here.
std::string ContentType(const std::string& path) {
    std::string ext = ExtensionOf(path);
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".json") return "application/json";
    if (ext == ".glb") return "model/gltf-binary";
    if (ext == ".gltf") return "model/gltf+json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg") return "image/jpeg";
    return "application/octet-stream";
}

// send may take only part of the data, so the loop goes on from `sent`. An interrupted call is
// repeated; on another error or a timeout the rest is dropped and the caller is not told.
void SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the browser has closed would raise SIGPIPE
        // and end the process.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        sent += size_t(n);
    }
}

std::string Response(int status, const char* reason, const std::string& type, const std::string& body, bool head) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    // A HEAD answer still carries the Content-Length of the body it leaves out, as HTTP expects.
    if (!head) out += body;
    return out;
}

// The value of header `name` (lower case) in the request head, or "".
std::string Header(const std::string& head, const std::string& name) {
    // Starting at the first line break skips the request line. In each round `at` stands on the
    // break before a header: for "GET / HTTP/1.1\r\nHost: x" it is 14 and the line is "Host: x".
    // The first match wins.
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        size_t end = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string key = line.substr(0, colon);
            for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (key == name) {
                size_t from = line.find_first_not_of(" \t", colon + 1);
                return from == std::string::npos ? "" : line.substr(from, line.find_last_not_of(" \t") - from + 1);
            }
        }
        at = end;
    }
    return "";
}

std::string Answer(const std::string& root, const std::string& request, uint16_t port) {
    size_t lineEnd = request.find("\r\n");
    std::string line = request.substr(0, lineEnd);
    // The target is what lies between the first and the last space; with fewer than two spaces
    // there is none, and the request is malformed.
    size_t s1 = line.find(' '), s2 = line.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) return Response(400, "Bad Request", "text/plain", "bad request\n", false);
    std::string method = line.substr(0, s1), target = line.substr(s1 + 1, s2 - s1 - 1);
    bool head = method == "HEAD";
    if (method != "GET" && !head) return Response(405, "Method Not Allowed", "text/plain", "GET or HEAD only\n", false);
    std::string host = Header(request, "host");
    const std::string portText = ":" + std::to_string(port);
    if (!host.empty() && host != "127.0.0.1" + portText && host != "localhost" + portText)
        return Response(403, "Forbidden", "text/plain", "wrong host\n", head);
    std::string file = ResolveRequestPath(root, target);
    std::string body;
    if (file.empty() || !ReadWholeFile(file, body)) return Response(404, "Not Found", "text/plain", "not found\n", head);
    return Response(200, "OK", ContentType(file), body, head);
}

struct Client {
    int fd;
    std::string request;
    std::chrono::steady_clock::time_point since;
    // Answered and shut for writing: waits for the browser to close its side,
    // since closing with unread input would reset the connection and could
    // cut the answer short.
    bool draining = false;
};

} // namespace

std::string ResolveRequestPath(const std::string& root, const std::string& target) {
    if (target.empty() || target[0] != '/') return "";
    // The query is cut before decoding, so that an encoded "?" stays part of the file name. The
    // checks below come after decoding, so that they see the same characters as the file system.
    std::string path = target.substr(0, target.find_first_of("?#"));
    path = DecodeUri(path);
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return "";
    if (path == "/") path = "/index.html";
    // No segment may be "..", ".", or empty (which "//" would make).
    for (size_t at = 1; at <= path.size();) {
        // "/a//b" gives "a" and then an empty segment, which is refused. As the loop runs while at
        // <= size, a trailing slash gives a last empty segment too, so "/a/" names nothing.
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(at, end - at);
        if (segment.empty() || segment == "." || segment == "..") return "";
        at = end + 1;
    }
    // Symbolic links inside the folder must not lead out of it.
    char resolved[PATH_MAX];
    if (!realpath((root + path).c_str(), resolved)) return "";
    std::string real = resolved;
    // The slash belongs to the comparison: without it a root of /srv/view would also match
    // /srv/viewer/x.
    if (real.compare(0, root.size() + 1, root + "/") != 0) return "";
    struct stat info;
    // Folders and special files are turned away; opening a named pipe, for one, could block the
    // loop for every connection.
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    return real;
}

void ServeFolder(const std::string& folder, const ServeOptions& options,
                 const std::function<void(const std::string& url)>& ready) {
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) throw ToolError("cannot serve '" + folder + "': " + std::strerror(errno));
    // ResolveRequestPath compares realpath results against this string, so it has to be a realpath
    // result itself.
    const std::string root = resolved;

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) throw ToolError(std::string("cannot open a socket: ") + std::strerror(errno));
    int yes = 1;
    // Lets the tool bind the same port again soon after a run whose connections still linger in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options.port);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 32) != 0) {
        // The message is taken before close, which may change errno.
        std::string why = std::strerror(errno);
        close(listener);
        throw ToolError("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " + why);
    }
    // With port 0 the system picks the port, so it is read back for the URL and the Host check.
    // The socket already listens when `ready` runs, so a browser opened there is queued until the
    // loop starts.
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const uint16_t port = ntohs(address.sin_port);
    ready("http://127.0.0.1:" + std::to_string(port) + "/");

    // One loop over the listener and every open connection: a connection that
    // opens and sends nothing (browsers open spare ones) holds up no other.
    std::vector<Client> clients;
    uint32_t answered = 0;
    while (options.exitAfter == 0 || answered < options.exitAfter) {
        // Entry 0 is the listener and entry i + 1 belongs to clients[i]. New connections are
        // therefore accepted only after the pass over the clients.
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        for (const Client& c : clients) watched.push_back({c.fd, POLLIN, 0});
        // The timeout of a second lets old connections be dropped even when nothing arrives. After
        // an interrupted poll revents are still 0, so the round only checks ages.
        if (poll(watched.data(), watched.size(), 1000) < 0 && errno != EINTR) break;
        const auto now = std::chrono::steady_clock::now();
        std::vector<Client> open;
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            bool done = false;
            if (watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
                // 0 means that the browser closed its side, which is also how draining normally
                // ends. Bytes that arrive while draining are read and thrown away.
                if (n <= 0) {
                    done = true;
                } else if (!c.draining) {
                    c.request.append(buffer, size_t(n));
                    bool answer = false;
                    // The whole request is searched, since the blank line may be split between two
                    // reads.
                    if (c.request.find("\r\n\r\n") != std::string::npos) {
                        SendAll(c.fd, Answer(root, c.request, port));
                        // Error answers such as 404 count towards exitAfter too; the 431 below
                        // does not.
                        ++answered;
                        answer = true;
                    } else if (c.request.size() > kMaxRequest) {
                        SendAll(c.fd, Response(431, "Request Header Fields Too Large", "text/plain", "too large\n", false));
                        answer = true;
                    }
                    if (answer) {
                        shutdown(c.fd, SHUT_WR);
                        c.draining = true;
                        c.request.clear();
                    }
                }
            }
            // `since` is set at accept and not renewed by traffic, so this limits the whole life
            // of a connection, draining included.
            if (!done && now - c.since > std::chrono::seconds(kIdleSeconds)) done = true;
            if (done) close(c.fd);
            else open.push_back(std::move(c));
        }
        clients.swap(open);
        if (watched[0].revents & POLLIN) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0) {
                // Sends block, so a browser that stops reading would hold up all the others; the
                // timeout makes send fail, and SendAll then gives up.
                timeval timeout{kIdleSeconds, 0};
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
                clients.push_back({fd, "", now, false});
            }
        }
    }
    for (const Client& c : clients) close(c.fd);
    close(listener);
}
