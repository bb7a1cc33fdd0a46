#include "ModelFixture.h"

#include "server/ServerError.h"

namespace quorvel::model {

const State starting{State::Case::starting};
const State running{State::Case::running};

class LifecycleTest : public ModelFixture {
  protected:
    void expect(const State& state, const std::string& status, const std::string& info,
                const std::string& url = {}) const {
        EXPECT_EQ(model_->state(), state);
        EXPECT_EQ(model_->statusText(), status);
        EXPECT_EQ(model_->infoText(), info);
        EXPECT_EQ(model_->primaryURL(), url);
        EXPECT_EQ(model_->accessedURL().has_value(), state.isActive());
    }
    void expectFailed(const std::string& message, const std::string& infoPrefix = "Error: ") const {
        expect(State::failed(message), "Error: " + message, infoPrefix + message);
    }

    std::shared_ptr<ServerModel> model_ = makeStartable();
};

TEST_F(LifecycleTest, ChecksFolderThenItsExistenceThenThePort) {
    const std::string none = "Choose a folder to share first.";
    const std::string gone = "The chosen folder no longer exists.";
    const std::string badPort = "Enter a port between 1 and 65535.";
    using Case = std::tuple<std::string, std::int64_t, std::string>;
    for (const auto& [path, port, message] :
         {Case{"", 0, none}, Case{folder_.path("missing"), 0, gone},
          Case{folder_.write("file"), 8080, gone}, Case{folder_.path(), 0, badPort},
          Case{folder_.path(), -1, badPort}, Case{folder_.path(), 65536, badPort},
          Case{folder_.path(), (std::int64_t{1} << 32) + 80, badPort}}) {
        model_->setFolderPath(path);
        model_->setPort(port);
        model_->toggle();
        expectFailed(message, "");
        EXPECT_EQ(made_, 0);
    }
    for (const std::int64_t port : {1, 65535}) {
        model_->setPort(port);
        model_->toggle();
        expect(starting, "Starting…", port == 1 ? badPort : "");
        EXPECT_EQ(server()->port, port);
        model_->toggle();
    }
}

struct SharedCase {
    ServerType type;
    std::optional<std::string> lanAddress;
    bool useAuth;
    std::string user, password, url, addressLines, accessLine;
};

const std::string open = "Access:  open (no login required)";

const std::vector<SharedCase> sharedCases{
    {ServerType::http, "192.168.1.20", false, "bob", "unused", "http://192.168.1.20:8080/",
     "Network: http://192.168.1.20:8080/\nLocal:   http://127.0.0.1:8080/", open},
    {ServerType::http, std::nullopt, true, "", "unused", "http://127.0.0.1:8080/",
     "Address: http://127.0.0.1:8080/", open},
    {ServerType::ftp, "10.0.0.5", true, "b@b", "p@ss", "ftp://b%40b:p%40ss@10.0.0.5:8080/",
     "Network: ftp://b%40b:p%40ss@10.0.0.5:8080/\n"
     "Local:   ftp://b%40b:p%40ss@127.0.0.1:8080/",
     "Login:   b@b / p@ss"},
    {ServerType::ftp, std::nullopt, true, "bob", "", "ftp://bob@127.0.0.1:8080/",
     "Address: ftp://bob@127.0.0.1:8080/", "Login:   bob / "},
};

TEST_F(LifecycleTest, StartsShowsAndStopsAServer) {
    for (const auto& [type, lanAddress, useAuth, user, password, url, addressLines, accessLine] :
         sharedCases) {
        model_->setServerType(type);
        model_->setPort(8080);
        model_->setUseAuth(useAuth);
        model_->setUsername(user);
        model_->setPassword(password);
        lanAddress_ = lanAddress;
        model_->start();
        expect(starting, "Starting…", "");
        // Observers never see half of a change.
        const auto subscription = model_->onChange([&] {
            EXPECT_EQ(model_->state().isActive(), !model_->infoText().empty());
            EXPECT_EQ(model_->state().isActive(), !model_->primaryURL().empty());
        });
        const auto made = server();
        EXPECT_EQ(made->type, type);
        EXPECT_EQ(made->root, folder_.path());
        EXPECT_EQ(model_->accessedURL(), folder_.path());
        const auto& login = made->credentials;
        EXPECT_EQ(login ? "Login:   " + login->user + " / " + login->pass : open, accessLine);
        made->onReady();
        EXPECT_EQ(model_->state(), starting);
        queue_->advance();
        expect(running, "Serving " + url,
               std::string(rawValue(type)) + " server is running.\n" + addressLines +
                   "\nFolder:  " + folder_.path() + "\n" + accessLine,
               url);
        model_->start();
        EXPECT_EQ(made->startCount, 1);
        model_->toggle();
        EXPECT_EQ(made->stopCount, 1);
        expect({}, "Server stopped", "");
    }
    EXPECT_EQ(made_, 4);
    EXPECT_EQ(server(), nullptr);
}

TEST_F(LifecycleTest, ShowsWhyAStartFailsAndStartsAgain) {
    for (const std::error_code error : {make_error_code(server::ServerError::invalidPort),
                                        std::make_error_code(std::errc::too_many_files_open)}) {
        outcome_ = std::unexpected(error);
        model_->start();
        expectFailed(error.message());
        EXPECT_EQ(server(), nullptr);
    }
    outcome_ = {};
    exhausted_ = std::make_error_code(std::errc::resource_unavailable_try_again);
    model_->start();
    expectFailed("Resource temporarily unavailable");
    exhausted_ = {};
    model_->start();
    expect(starting, "Starting…", "Error: Resource temporarily unavailable");
}

TEST_F(LifecycleTest, FailsWithTheReportOfAStartingOrRunningServer) {
    for (const bool isRunning : {false, true}) {
        model_->start();
        const auto made = server();
        if (isRunning) made->onReady();
        made->onError("That port is already in use.");
        made->onError("Network error (EIO).");
        EXPECT_EQ(made->stopCount, 0);
        queue_->advance();
        EXPECT_EQ(made->stopCount, 1);
        expectFailed("Network error (EIO).");
    }
}

TEST_F(LifecycleTest, TakesLateReportsForWhatTheyAre) {
    model_->start();
    const auto old = server();
    old->onReady();
    model_->stop();
    queue_->advance();
    expect({}, "Server stopped", "");

    old->onError("late");
    old->onReady();
    queue_->advance();
    expectFailed("late");

    // Reports of the old server do not affect the new one.
    model_->start();
    old->onReady();
    queue_->advance();
    EXPECT_EQ(model_->state(), starting);
    const auto last = server();
    last->onReady();
    old->onError("late");
    queue_->advance();
    EXPECT_EQ(model_->state(), running);

    last->onError("posted before the model is gone");
    model_.reset();
    last->onReady();
    queue_->advance();
}

} // namespace quorvel::model
