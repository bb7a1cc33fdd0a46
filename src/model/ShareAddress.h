#pragma once

#include "model/ServerType.h"
#include "server/Credentials.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::model {

/// The address under which this machine reaches itself.
inline constexpr std::string_view loopbackHost = "127.0.0.1";

/// What an address says about a share besides the host. The login is set if one is required.
struct Share {
    ServerType type = ServerType::http;
    std::int64_t port = 0;
    std::optional<server::Credentials> login;
};

/// The address to paste into a browser or an FTP client: "http://bob:p%40ss@192.168.1.20:8080/"
/// (RFC 3986). The colon is left out with an empty password.
std::string shareLink(const Share& share, std::string_view host);

/// One line of JSON: { "url": "...", "name": "...", "pass": "..." }, the last two only
/// with a login. Only backslashes and double quotes are escaped; the URL never has the login.
std::string shareJSON(const Share& share, std::string_view host);

} // namespace quorvel::model
