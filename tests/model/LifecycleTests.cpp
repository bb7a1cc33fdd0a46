#include "ModelFixture.h"

#include "server/ServerError.h"

namespace quorvel::model {

namespace {

using Case = State::Case;

class LifecycleTest : public ModelFixture {
  protected:
    void expectStopped() const {
        EXPECT_EQ(model_->state(), State{});
        EXPECT_EQ(model_->statusText(), "Server stopped");
        EXPECT_EQ(model_->primaryURL() + model_->infoText(), "");
        EXPECT_EQ(model_->accessedURL(), std::nullopt);
    }
    void expectFailed(const std::string& message, const std::string& infoPrefix = "Error: ") const {
        EXPECT_EQ(model_->state(), State::failed(message));
        EXPECT_EQ(model_->statusText(), "Error: " + message);
        EXPECT_EQ(model_->infoText(), infoPrefix + message);
        EXPECT_EQ(model_->primaryURL(), "");
        EXPECT_EQ(model_->accessedURL(), std::nullopt);
    }

    std::shared_ptr<ServerModel> model_ = makeStartable();
};

TEST_F(LifecycleTest, ChecksFolderThenItsExistenceThenThePort) {
    const std::string none = "Choose a folder to share first.";
    const std::string gone = "The chosen folder no longer exists.";
    const std::string badPort = "Enter a port between 1 and 65535.";
    const std::tuple<std::string, std::int64_t, std::string> attempts[] = {
        {"", 0, none},
        {folder_.path("missing"), 0, gone},
        {folder_.write("file"), 8080, gone},
        {folder_.path(), 0, badPort},
        {folder_.path(), -1, badPort},
        {folder_.path(), 65536, badPort},
        {folder_.path(), (std::int64_t{1} << 32) + 80, badPort},
    };
    for (const auto& [path, port, message] : attempts) {
        model_->setFolderPath(path);
        model_->setPort(port);
        model_->toggle();
        expectFailed(message, "");
        EXPECT_TRUE(servers_.made.empty());
    }
    for (const std::int64_t port : {1, 65535}) {
        model_->setPort(port);
        model_->toggle();
        EXPECT_EQ(model_->state(), State{Case::starting});
        EXPECT_EQ(servers_.last()->port, port);
        EXPECT_EQ(model_->infoText(), port == 1 ? badPort : "");
        model_->toggle();
    }
}

TEST_F(LifecycleTest, StartsShowsAndStopsAServer) {
    struct Running {
        ServerType type;
        std::optional<std::string> lanAddress;
        bool useAuth;
        std::string username;
        std::string password;
        std::string addressLines;
        std::string accessLine;
    };
    using enum ServerType;
    const std::string open = "Access:  open (no login required)";
    const Running cases[] = {
        {http, "192.168.1.20", false, "bob", "unused",
         "Network: http://192.168.1.20:8080/\nLocal:   http://127.0.0.1:8080/", open},
        {http, {}, true, "", "unused", "Address: http://127.0.0.1:8080/", open},
        {ftp, "10.0.0.5", true, "b@b", "p@ss",
         "Network: ftp://b%40b:p%40ss@10.0.0.5:8080/\nLocal:   ftp://b%40b:p%40ss@127.0.0.1:8080/",
         "Login:   b@b / p@ss"},
        {ftp, {}, true, "bob", "", "Address: ftp://bob@127.0.0.1:8080/", "Login:   bob / "},
    };
    for (const auto& running : cases) {
        model_->setServerType(running.type);
        model_->setPort(8080);
        model_->setUseAuth(running.useAuth);
        model_->setUsername(running.username);
        model_->setPassword(running.password);
        lanAddress_ = running.lanAddress;
        model_->start();
        EXPECT_EQ(model_->statusText(), "Starting\xE2\x80\xA6");
        // What observers see is never half of a change.
        const auto subscription = model_->onChange([&] {
            EXPECT_EQ(model_->state().isActive(), !model_->infoText().empty());
            EXPECT_EQ(model_->state().isActive(), !model_->primaryURL().empty());
        });
        const auto server = servers_.last();
        EXPECT_EQ(server->type, running.type);
        EXPECT_EQ(server->root, folder_.path());
        const auto& login = server->credentials;
        EXPECT_EQ(login ? "Login:   " + login->user + " / " + login->pass : open,
                  running.accessLine);
        EXPECT_EQ(model_->accessedURL(), folder_.path());
        server->onReady();
        EXPECT_EQ(model_->state(), State{Case::starting});
        queue_->runPosted();
        EXPECT_EQ(model_->state(), State{Case::running});
        const std::string url = running.addressLines.substr(9, running.addressLines.find('\n') - 9);
        EXPECT_EQ(model_->primaryURL(), url);
        EXPECT_EQ(model_->statusText(), "Serving " + url);
        EXPECT_EQ(model_->infoText(), std::string(rawValue(running.type)) +
                                          " server is running.\n" + running.addressLines +
                                          "\nFolder:  " + folder_.path() + "\n" +
                                          running.accessLine);
        model_->start();
        EXPECT_EQ(server->startCount, 1);
        model_->toggle();
        EXPECT_EQ(server->stopCount, 1);
        expectStopped();
    }
    EXPECT_EQ(servers_.made.size(), std::size(cases));
    EXPECT_EQ(servers_.last(), nullptr);
}

TEST_F(LifecycleTest, ShowsWhyAStartFailsAndStartsAgain) {
    const std::pair<std::error_code, std::string> cases[] = {
        {server::ServerError::invalidPort, "Invalid port number."},
        {std::make_error_code(std::errc::too_many_files_open), "Too many open files"},
    };
    for (const auto& [error, message] : cases) {
        servers_.outcome = std::unexpected(error);
        model_->start();
        expectFailed(message);
        EXPECT_EQ(servers_.last(), nullptr);
    }
    servers_.outcome = {};
    servers_.exhausted = std::make_error_code(std::errc::resource_unavailable_try_again);
    model_->start();
    expectFailed("Resource temporarily unavailable");
    servers_.exhausted = {};
    model_->start();
    EXPECT_EQ(model_->state(), State{Case::starting});
    EXPECT_EQ(model_->infoText(), "Error: Resource temporarily unavailable");
}

TEST_F(LifecycleTest, FailsWithTheReportOfAStartingOrRunningServer) {
    for (const bool running : {false, true}) {
        model_->start();
        const auto server = servers_.last();
        if (running) server->onReady();
        server->onError("That port is already in use.");
        server->onError("Network error (EIO).");
        EXPECT_EQ(server->stopCount, 0);
        queue_->runPosted();
        EXPECT_EQ(server->stopCount, 1);
        expectFailed("Network error (EIO).");
    }
}

TEST_F(LifecycleTest, TakesLateReportsForWhatTheyAre) {
    model_->start();
    const auto old = servers_.last();
    old->onReady();
    model_->stop();
    queue_->runPosted();
    expectStopped();

    old->onError("late");
    old->onReady();
    queue_->runPosted();
    expectFailed("late");

    // Nothing that the old server says is about the new one.
    model_->start();
    old->onReady();
    queue_->runPosted();
    EXPECT_EQ(model_->state(), State{Case::starting});
    const auto last = servers_.last();
    last->onReady();
    old->onError("late");
    queue_->runPosted();
    EXPECT_EQ(model_->state(), State{Case::running});

    last->onError("posted before the model is gone");
    model_.reset();
    last->onReady();
    queue_->runPosted();
}

} // namespace

} // namespace quorvel::model
