// `vrmesh sheet DIR [OUT.html]`: the contact sheet of a folder of .vrmesh files. Native builds only.
#include <filesystem>

#include "vrmesh/CommandOptions.h"
#include "vrmesh/Commands.h"
#include "vrmesh/Sheet.h"

namespace vrmesh {

int SheetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandParser parser("sheet", "usage: vrmesh sheet DIR [OUT.html] [--size N]");
    int size = 256;
    parser.Count("--size", &size, 16, 1024);
    if (!parser.Parse(args, err)) return kExitUsage;
    const std::vector<std::string>& files = parser.Positional();
    if (files.empty() || files.size() > 2) return parser.Usage(err, "sheet takes a folder and an optional page");
    const std::string& folder = files[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        ReportFileError(err, folder, "is not a folder");
        return kExitFailure;
    }
    const std::string page = files.size() == 2 ? files[1] : folder + "/sheet.html";
    const std::string pageFolder = std::filesystem::absolute(page).parent_path().string();
    std::vector<SheetCard> cards;
    for (const std::string& mesh : FindMeshFiles(folder)) cards.push_back(InspectCard(mesh, pageFolder, size));
    std::string title = std::filesystem::absolute(folder).lexically_normal().filename().string();
    if (title.empty()) title = std::filesystem::absolute(folder).lexically_normal().parent_path().filename().string();
    std::string error;
    if (!WriteSheet(cards, page, title, &error)) {
        ReportFileError(err, page, error);
        return kExitFailure;
    }
    std::size_t faulty = 0;
    for (const SheetCard& c : cards) faulty += !c.verifies;
    out << "wrote " << page << ": " << cards.size() << " cards";
    if (faulty) out << ", " << faulty << " that do not verify";
    out << "\n";
    return kExitOk;
}

}  // namespace vrmesh
