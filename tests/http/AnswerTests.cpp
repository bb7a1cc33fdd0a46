#include "support/ServedFolder.h"

#include "http/HTTPFileServer.h"
#include "http/IndexPage.h"

#include <sys/stat.h>

namespace quorvel::http {

using HTTPFolder = test::ServedFolder<HTTPFileServer>;

static std::string head(const std::string& status, const std::string& type, std::size_t length,
                        const std::string& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra +
           "Connection: close\r\n\r\n";
}
static std::string text(const std::string& status, const std::string& body,
                        const std::string& extra = {}) {
    return head(status, "text/plain; charset=utf-8", body.size(), extra) + body;
}
static std::string redirectTo(const std::string& location) {
    return "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

const std::string badRequest = text("400 Bad Request", "Bad Request");
const std::string unauthorized = text("401 Unauthorized", "Authentication required.",
                                      "WWW-Authenticate: Basic realm=\"Quorvel\"\r\n");
const std::string forbidden = text("403 Forbidden", "Forbidden");
const std::string notFound = text("404 Not Found", "Not Found");
const std::string notAllowed =
    text("405 Method Not Allowed", "Method Not Allowed", "Allow: GET, HEAD\r\n");
const std::string unsatisfiable =
    text("416 Range Not Satisfiable", "Range Not Satisfiable", "Content-Range: bytes */10\r\n");
const std::string cannotOpen = text("500 Internal Server Error", "Cannot open file");
/// The path of the folder that is M\xFCsik/t\xEFtel on disk.
const std::string asText = "/M%EF%BF%BDsik/t%EF%BF%BDtel";
const std::string partial = head("206 Partial Content", "text/plain; charset=utf-8", 3,
                                 "Accept-Ranges: bytes\r\nContent-Range: bytes 2-4/10\r\n");

/// A folder with one item of each kind.
class Answers : public testing::Test, protected HTTPFolder {
  protected:
    Answers() {
        folder.write("ten.txt", "0123456789");
        folder.write("empty.JPG");
        folder.write(".hidden", "hidden");
        folder.write("My Docs & #%😀/a b.txt", "spaced");
        folder.write("M\xFCsik/t\xEFtel/\xE9.txt", "tune");
        folder.link("M\xFCsik/t\xEFtel/\xFF", "../../docs");
        folder.makeFolder("docs/deep");
        folder.link("passwd", "/etc/passwd");
        folder.link("etc", "/etc");
        folder.link("in", "docs");
        EXPECT_EQ(mkfifo(folder.path("fifo.png").c_str(), 0600), 0);
    }
};

TEST_F(Answers, HaveABodyForGetAndTheSameHeadForHead) {
    const auto page = [](const std::vector<platform::FolderEntry>& entries, const char* path) {
        std::string body;
        appendIndexPage(body, entries, path);
        return std::pair(head("200 OK", "text/html; charset=utf-8", body.size()), body);
    };
    const auto file = [](const std::string& type, const std::string& body) {
        return std::pair(head("200 OK", type, body.size(), "Accept-Ranges: bytes\r\n"), body);
    };
    const auto ten = file("text/plain; charset=utf-8", "0123456789");
    const std::string folderName = folder.path().substr(folder.path().rfind('/'));
    const std::vector<platform::FolderEntry> all{
        {"docs", true},           {"empty.JPG"},        {"etc"},    {"fifo.png"}, {"in", true},
        {"My Docs & #%😀", true}, {"M\uFFFDsik", true}, {"passwd"}, {"ten.txt"}};
    struct Case {
        std::string target;
        std::pair<std::string, std::string> answer;
        std::string headers = {};
    };
    for (const auto& [target, answer, headers] :
         {Case{"/", page(all, "/")}, Case{"?", page(all, "/")},
          Case{"/in/?x=1", page({{"deep", true}}, "/in/")}, Case{"/ten.txt", ten},
          Case{"/ten.txt?query", ten, "Range: items=1-2\r\n"}, Case{"//docs//..//ten.txt/", ten},
          Case{"/.." + folderName + "/ten.txt", ten},
          Case{"/.hidden", file("application/octet-stream", "hidden")},
          Case{"/empty.JPG", file("image/jpeg", "")},
          Case{"/My%20Docs%20&%20%23%25%F0%9F%98%80/a%20b.txt",
               file("text/plain; charset=utf-8", "spaced")},
          Case{asText + "/", page({{"\uFFFD", true}, {"\uFFFD.txt"}}, "/M\uFFFDsik/t\uFFFDtel/")},
          Case{asText + "/%EF%BF%BD/", page({{"deep", true}}, "/M\uFFFDsik/t\uFFFDtel/\uFFFD/")},
          Case{asText + "/%EF%BF%BD.txt", file("text/plain; charset=utf-8", "tune")},
          Case{"/ten.txt", {partial, "234"}, "Range: bytes=2-4\r\n"},
          Case{"/ten.txt", {partial, "234"}, "Range: x\r\nRANGE :\tBytes= 2 - 4,7-8 \r\n"}}) {
        const std::string rest = " " + target + " HTTP/1.1\r\n" + headers + "\r\n";
        EXPECT_EQ(exchange("GET" + rest), answer.first + answer.second) << target;
        EXPECT_EQ(exchange("head" + rest), answer.first) << target;
    }
}

TEST_F(Answers, AreTheSameForGetAndHeadWhereThereIsNoFile) {
    using Group = std::pair<std::string, std::vector<std::string>>;
    const std::string spaced = "/My%20Docs%20&%20%23%25%F0%9F%98%80";
    const std::string beyondTheEnd = " HTTP/1.1\r\nRange: bytes=10-\r\nX:";
    for (const auto& [answer, targets] :
         {Group{redirectTo("/docs/"), {"/docs", "/docs?x=1", "//docs"}},
          Group{redirectTo(spaced + "/"), {spaced}}, Group{redirectTo(asText + "/"), {asText}},
          Group{redirectTo("/x%0ASet-Cookie:a=b/../"), {"/x\nSet-Cookie:a=b/.."}},
          Group{forbidden, {"/..", "/docs/../../etc", "/%2e%2e/", "/..%2fetc%2fpasswd", "/..%2F"}},
          Group{notFound,
                {"/none", "/M%FCsik", "/passwd%EF%BF%BD", "/etc/%EF%BF%BD", "/%00",
                 "/ten.txt%00.png", "/passwd", "/etc/passwd", "/etc/", "/" + std::string(5000, 'x'),
                 "http://host/ten.txt"}},
          Group{unsatisfiable, {"/ten.txt" + beyondTheEnd}},
          Group{cannotOpen, {"/fifo.png", "/fifo.png" + beyondTheEnd}}})
        for (const auto& target : targets)
            for (const std::string method : {"GET ", "HEAD "})
                EXPECT_EQ(exchange(method + target + " HTTP/1.1\r\n\r\n"), answer) << target;
    for (const std::string line : {"GET", "\r\nGET / HTTP/1.1", "GET /\xFF HTTP/1.1", "  "})
        EXPECT_EQ(exchange(line + "\r\n\r\n"), badRequest) << line;
    for (const std::string method : {"POST", "PUT", "DELETE", "OPTIONS", "G", "GET/"})
        EXPECT_EQ(exchange(method + " /none HTTP/1.1\r\n\r\n"), notAllowed) << method;
}

TEST(Authentication, ComesAfterTheRequestLineAndBeforeAllElse) {
    const HTTPFolder served(server::Credentials{"aladdin", "opén:sesame"});
    served.folder.write("a.txt", "content");
    const std::string right = "\r\nAuthorization: Basic YWxhZGRpbjpvcMOpbjpzZXNhbWU=";
    using Case = std::pair<std::string, std::string>;
    for (const auto& [request, end] :
         {Case{"GET /a.txt\r\naUTHORIZATION: \t " + right.substr(17) + " \t", "content"},
          Case{"GET /a.txt\r\nAuthorization: x" + right, "content"},
          Case{"GET /a.txt", unauthorized}, Case{"HEAD /a.txt", unauthorized},
          Case{"GET /a.txt\r\nAuthorization: basic" + right.substr(22), unauthorized},
          Case{"GET /a.txt" + right + "=", unauthorized}, Case{"POST /../x", unauthorized},
          Case{"GET", badRequest}, Case{"POST /../x" + right, notAllowed},
          Case{"GET /../x" + right, forbidden}, Case{"GET /x" + right, notFound}})
        EXPECT_THAT(served.exchange(request + "\r\n\r\n"), testing::EndsWith(end)) << request;
}

TEST_F(Answers, DoNotDependOnHowTheHeadArrives) {
    const std::string request = "GET /ten.txt HTTP/1.1\r\nRange: bytes=2-4\r\n\r\n";
    for (std::size_t size = 1; size < request.size(); ++size) {
        test::SocketClient client(port, size % 2 == 0 ? "127.0.0.1" : "::1");
        for (std::size_t i = 0; i < request.size(); i += size) {
            client.send(request.substr(i, size));
            client.waitUntilTaken();
        }
        EXPECT_EQ(client.receiveAll(), partial + "234") << "in pieces of " << size;
    }
    EXPECT_EQ(exchange(request + request + "more"), partial + "234");
    const std::string padding = "X: " + std::string(524'000, 'x') + "\r\n";
    EXPECT_EQ(exchange("GET /ten.txt\r\nRange: bytes=2-4\r\n" + padding + "\r\n"), partial + "234");
}

TEST_F(Answers, ReachAClientThatIsStillSending) {
    test::SocketClient client(port);
    client.send("POST / HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n");
    EXPECT_EQ(client.receiveUntil(notAllowed), notAllowed);
    EXPECT_TRUE(client.send(std::string(1'000'000, 'x')));
    EXPECT_EQ(client.receiveAll(), "");
    EXPECT_FALSE(client.wasReset());
}

TEST_F(Answers, AreNotGivenToAHeadWithoutItsEnd) {
    EXPECT_EQ(exchange(std::string(600'000, 'x')), "");
    EXPECT_EQ(exchange("GET / HTTP/1.1\r\n" + std::string(600'000, '\n')), "");
    test::SocketClient leaving(port);
    leaving.send("GET / HTTP/1.1\r\n");
    leaving.finishSending();
    EXPECT_EQ(leaving.receiveAll(), "");
}

} // namespace quorvel::http
