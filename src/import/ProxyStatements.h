// The MAXScript statements that create, point, display, name and tag one VRayProxy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KRV {

// Every argument is a complete MAXScript string literal (quotes included, contents escaped),
// so no path, name or key can end the literal or add script text. The proxy lives in the
// global __tempVal__ between statements (MAXScript names ignore case, so the name statement's
// spelling __tempval__ is the same variable).

// Sent before the proxy is made, so that when the host cannot make one (no V-Ray) the
// variable holds nothing: a node left there by an earlier import or by the user is never reached.
inline constexpr const char* kClearProxyVariableStatement = "__tempVal__ = undefined";
// Makes the proxy; the host answers false when it could not (the statement raised an error).
inline constexpr const char* kMakeProxyStatement = "__tempVal__ = VRayProxy()";

// Point, display and (when a unique name was made) name the proxy, in that order.
std::vector<std::string> ProxySetupStatements(std::string_view pathLiteral,
                                              const std::optional<std::string>& nameLiteral);

// Tag the proxy. Composed only after the creation statements ran: creating the node runs
// the scene sweep, which refreshes the key list the key is made against.
std::string ProxyTagStatement(std::string_view tagNameLiteral, std::string_view keyLiteral);

}  // namespace KRV
