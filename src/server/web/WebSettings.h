#pragma once
// The web port's settings in Server.ini, section "Web":
//   Port=2021                    0 turns the web port off
//   Allowed Origins=https://play.example.org   pages a browser may connect from
//                                (blank or comma separated; empty: the page's own)
//   Trusted Proxies=127.0.0.1    reverse proxies whose X-Forwarded-For is believed

#include "server/web/WebPort.h"

#include <QString>

#include <optional>

namespace dv::web {

// The settings of the file (the defaults for what it lacks), with the given
// port instead of the file's (the command line's); none when the port it
// then takes from the file is not a number from 0 to 65535. Trusted proxies
// that are not addresses are left out.
std::optional<WebPortSettings> LoadWebSettings(const QString& iniPath, std::optional<quint16> port = {});
// The fatal error for a port LoadWebSettings did not take.
QString BadWebPortText(const QString& iniPath);

} // namespace dv::web
