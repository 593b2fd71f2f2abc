// ProxyStatements: the MAXScript text that sets up and tags the new proxy.
#include "import/ProxyStatements.h"

namespace KRV {

std::vector<std::string> ProxySetupStatements(std::string_view pathLiteral,
                                              const std::optional<std::string>& nameLiteral) {
    std::vector<std::string> statements;
    statements.push_back("__tempVal__.filename = " + std::string(pathLiteral));
    statements.emplace_back("__tempVal__.display = 1");
    if (nameLiteral) statements.push_back("__tempval__.name = " + *nameLiteral);
    return statements;
}

std::string ProxyTagStatement(std::string_view tagNameLiteral, std::string_view keyLiteral) {
    return "SetUserProp __tempVal__ " + std::string(tagNameLiteral) + " " + std::string(keyLiteral);
}

}  // namespace KRV
