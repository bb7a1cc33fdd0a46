#include "ModelFixture.h"

#include "model/CopyAction.h"

namespace quorvel::model {

namespace {

using namespace std::chrono_literals;

TEST(ShareAddressTest, WritesLinksAndJSON) {
    struct Case {
        Share share;
        std::string link;
        std::string json;
    };
    using enum ServerType;
    const std::string url = R"({ "url": "http://192.168.1.20:8080/")";
    const auto withLogin = [](std::string user, std::string pass) {
        return Share{http, 8080, server::Credentials{std::move(user), std::move(pass)}};
    };
    const Case cases[] = {
        {{ftp, 2121, {}}, "ftp://192.168.1.20:2121/", R"({ "url": "ftp://192.168.1.20:2121/" })"},
        {{http, 70000, {}},
         "http://192.168.1.20:70000/",
         R"({ "url": "http://192.168.1.20:70000/" })"},
        {withLogin("bob", "p@ss"), "http://bob:p%40ss@192.168.1.20:8080/",
         url + R"(, "name": "bob", "pass": "p@ss" })"},
        {withLogin("bob", ""), "http://bob@192.168.1.20:8080/",
         url + R"(, "name": "bob", "pass": "" })"},
        {withLogin("a@b:c", R"(\"\)"), "http://a%40b%3Ac:%5C%22%5C@192.168.1.20:8080/",
         url + R"(, "name": "a@b:c", "pass": "\\\"\\" })"},
        {withLogin("é/ ", "\n-._~!$&'()*+,;="),
         "http://%C3%A9%2F%20:%0A-._~!$&'()*+,;=@192.168.1.20:8080/",
         url + R"(, "name": "é/ ", "pass": ")" + "\n-._~!$&'()*+,;=\" }"},
    };
    for (const auto& [share, link, json] : cases) {
        EXPECT_EQ(shareLink(share, "192.168.1.20"), link);
        EXPECT_EQ(shareJSON(share, "192.168.1.20"), json);
    }
}

class CopyActionTest : public ModelFixture {
  protected:
    CopyActionTest() {
        action_->onChange = [this] { changes_.push_back(action_->didCopy()); };
    }

    const std::shared_ptr<ServerModel> model_ = makeStartable();
    const std::shared_ptr<test::FakePasteboard> pasteboard_ =
        std::make_shared<test::FakePasteboard>();
    std::shared_ptr<CopyAction> action_ = CopyAction::create(model_, pasteboard_, queue_);
    std::vector<bool> changes_;
};

TEST_F(CopyActionTest, CopiesTheChosenTextWithTheAddressOfTheMoment) {
    const std::string local = "http://bob@127.0.0.1:8080/";
    const std::string localJSON =
        R"({ "url": "http://127.0.0.1:8080/", "name": "bob", "pass": "" })";
    const std::string networkJSON =
        R"({ "url": "http://10.1.1.1:8080/", "name": "bob", "pass": "" })";
    model_->setUseAuth(true);
    model_->setUsername("bob");
    model_->start();
    servers_.last()->onReady();
    queue_->runPosted();
    lanAddress_ = "10.1.1.1";
    for (const auto format : allCopyFormats)
        action_->chooseFormat(format);
    EXPECT_EQ(store_->string("server.copyFormat"), "Local JSON");
    lanAddress_ = std::nullopt;
    for (const auto format : allCopyFormats)
        action_->chooseFormat(format);
    const std::vector<std::string> expected{"http://bob@10.1.1.1:8080/",
                                            networkJSON,
                                            local,
                                            localJSON,
                                            local,
                                            localJSON,
                                            local,
                                            localJSON};
    EXPECT_EQ(pasteboard_->texts, expected);
    EXPECT_EQ(model_->primaryURL(), "http://bob@192.168.1.20:8080/");
}

TEST_F(CopyActionTest, ConfirmsUntilTheFirstCopysTimeIsUp) {
    model_->start();
    action_->chooseFormat(CopyFormat::localLine);
    EXPECT_EQ(model_->copyFormat(), CopyFormat::localLine);
    EXPECT_TRUE(pasteboard_->texts.empty()) << "Nothing is copied before the server runs.";
    servers_.last()->onReady();
    queue_->runPosted();
    action_->copyCurrentLink();
    queue_->advance(1000ms);
    action_->copyCurrentLink();
    queue_->advance(199ms);
    EXPECT_TRUE(action_->didCopy());
    queue_->advance(1ms);
    EXPECT_FALSE(action_->didCopy());
    queue_->advance(500ms);
    action_->copyCurrentLink();
    // The second copy's time is up at 2.2 s, the third one's at 2.9 s.
    queue_->advance(499ms);
    EXPECT_TRUE(action_->didCopy());
    queue_->advance(1ms);
    EXPECT_FALSE(action_->didCopy());
    EXPECT_EQ(changes_, (std::vector{true, true, false, true, false}));
    action_.reset();
    queue_->advance(5000ms);
}

} // namespace

} // namespace quorvel::model
