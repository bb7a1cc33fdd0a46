#include "ModelFixture.h"

#include "model/CopyAction.h"

namespace quorvel::model {

using namespace std::chrono_literals;

TEST(ShareAddress, WritesLinksAndJSON) {
    struct Case {
        Share share;
        std::string link, json;
    };
    using enum ServerType;
    const std::string url = R"({ "url": "http://192.168.1.20:8080/", )";
    const auto login = [](const char* user, const char* pass) {
        return Share{http, 8080, server::Credentials{user, pass}};
    };
    for (const auto& [share, link, json] :
         {Case{Share{ftp, 70000, std::nullopt}, "ftp://192.168.1.20:70000/",
               R"({ "url": "ftp://192.168.1.20:70000/" })"},
          Case{login("bob", ""), "http://bob@192.168.1.20:8080/",
               url + R"("name": "bob", "pass": "" })"},
          Case{login("a@b:c", R"(\"\)"), "http://a%40b%3Ac:%5C%22%5C@192.168.1.20:8080/",
               url + R"("name": "a@b:c", "pass": "\\\"\\" })"},
          Case{login("é/ ", "\n-._~!$&'()*+,;="),
               "http://%C3%A9%2F%20:%0A-._~!$&'()*+,;=@192.168.1.20:8080/",
               url + R"("name": "é/ ", "pass": ")" + "\n-._~!$&'()*+,;=\" }"}}) {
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
    std::shared_ptr<CopyAction> action_ = CopyAction::create(model_, pasteboard_, queue_);
    std::vector<bool> changes_;
};

TEST_F(CopyActionTest, CopiesTheChosenTextWithTheAddressOfTheMoment) {
    const auto json = [](const std::string& host) {
        return R"({ "url": "http://)" + host + R"(:8080/", "name": "bob", "pass": "" })";
    };
    model_->setUseAuth(true);
    model_->setUsername("bob");
    model_->start();
    becomeReady();
    for (const auto& address : {std::optional<std::string>("10.1.1.1"), {}}) {
        lanAddress_ = address;
        pasteboard_->texts.clear();
        for (const auto format : allCopyFormats)
            action_->chooseFormat(format);
        const std::string lan = address.value_or("127.0.0.1");
        const std::vector<std::string> expected{"http://bob@" + lan + ":8080/", json(lan),
                                                "http://bob@127.0.0.1:8080/", json("127.0.0.1")};
        EXPECT_EQ(pasteboard_->texts, expected);
    }
    EXPECT_EQ(store_->string("server.copyFormat"), "Local JSON");
    EXPECT_EQ(model_->primaryURL(), "http://bob@192.168.1.20:8080/");
}

TEST_F(CopyActionTest, ConfirmsUntilTheFirstCopysTimeIsUp) {
    model_->start();
    action_->chooseFormat(CopyFormat::localLine);
    EXPECT_EQ(model_->copyFormat(), CopyFormat::localLine);
    EXPECT_TRUE(pasteboard_->texts.empty()) << "Nothing is copied before the server runs.";
    becomeReady();
    action_->copyCurrentLink();
    // The first copy's timer fires at 1.2 s, the second one's at 2.2 s, after yet another copy.
    for (const auto wait : {1000ms, 800ms}) {
        queue_->advance(wait);
        action_->copyCurrentLink();
        queue_->advance(199ms);
        EXPECT_TRUE(action_->didCopy());
        queue_->advance(1ms);
        EXPECT_FALSE(action_->didCopy());
    }
    EXPECT_EQ(changes_, (std::vector{true, true, false, true, false}));
    action_.reset();
    queue_->advance(5000ms);
}

} // namespace quorvel::model
