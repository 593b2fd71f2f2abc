// PLY: the header's element counts against the file's size; only the header is held.
#include "convert/SourceChecks.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace convert::source_check {
namespace {

constexpr std::size_t kMaxPlyHeader = 1 << 20;

// Bytes of one PLY scalar type, 0 when it is not one.
unsigned PlyTypeSize(const std::string& type) {
    static const std::pair<const char*, unsigned> kTypes[] = {
        {"char", 1},  {"uchar", 1},   {"int8", 1},   {"uint8", 1},  {"short", 2}, {"ushort", 2},
        {"int16", 2}, {"uint16", 2},  {"int", 4},    {"uint", 4},   {"int32", 4}, {"uint32", 4},
        {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
    for (const auto& [name, size] : kTypes)
        if (type == name) return size;
    return 0;
}

struct PlyElement {
    std::string name;
    std::string count;  // as written
    unsigned long long number = 0;
    unsigned long long bytes = 0;   // least bytes of one element, binary
    unsigned long long values = 0;  // least values of one element, ASCII
};

}  // namespace

bool CheckPly(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // the reader says why
    in.seekg(0, std::ios::end);
    const unsigned long long fileSize = static_cast<unsigned long long>(in.tellg());
    in.seekg(0);
    // Only the first bytes are read, where the header must end: a file without line breaks is
    // not read whole.
    std::string head(static_cast<std::size_t>(std::min<unsigned long long>(fileSize, kMaxPlyHeader)), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    std::istringstream lines(head);
    std::string header;
    std::string line;
    std::vector<PlyElement> elements;
    std::string format;
    bool ended = false;
    // A last line without its line break is whole only when the file ends there.
    const bool whole = head.size() == fileSize;
    while (std::getline(lines, line) && (whole || !lines.eof())) {
        header += line + '\n';
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "end_header") {
            ended = true;
            break;
        }
        if (keyword == "format") {
            words >> format;
        } else if (keyword == "element") {
            PlyElement e;
            words >> e.name >> e.count;
            if (e.count.empty() || e.count.find_first_not_of("0123456789") != std::string::npos) return true;
            const std::string digits = e.count.substr(std::min(e.count.find_first_not_of('0'), e.count.size()));
            if (digits.size() > 10 || (digits.size() == 10 && digits > "4294967295")) {
                *error = "the header's " + e.name + " count (" + e.count + ") is more than a PLY file can hold (" +
                         WithThousands(UINT32_MAX) + ")";
                return false;
            }
            e.number = digits.empty() ? 0 : std::stoull(digits);
            elements.push_back(e);
        } else if (keyword == "property" && !elements.empty()) {
            std::string type;
            words >> type;
            PlyElement& e = elements.back();
            // A list holds at least its count (it may be empty).
            if (type == "list") words >> type;
            const unsigned size = PlyTypeSize(type);
            if (size == 0) return true;
            e.bytes += size;
            e.values += 1;
        }
    }
    if (!ended) {
        // Not a PLY file at all: the reader says what it is.
        if (head.size() < 3 || std::tolower(static_cast<unsigned char>(head[0])) != 'p' ||
            std::tolower(static_cast<unsigned char>(head[1])) != 'l' ||
            std::tolower(static_cast<unsigned char>(head[2])) != 'y')
            return true;
        *error = "its header has no end_header line";
        if (head.size() == kMaxPlyHeader) *error += " in its first " + WithThousands(kMaxPlyHeader) + " bytes";
        return false;
    }
    const unsigned long long body = fileSize - std::min<unsigned long long>(fileSize, header.size());
    const bool ascii = format == "ascii";
    if (!ascii && format != "binary_little_endian" && format != "binary_big_endian") return true;
    for (const PlyElement& e : elements) {
        // ASCII: every value at least one character and a separator (the file's last may lack it).
        const unsigned long long each = ascii ? 2 * e.values : e.bytes;
        if (each == 0 || e.number == 0) continue;
        const long double least = static_cast<long double>(each) * e.number - (ascii ? 1 : 0);
        if (least > static_cast<long double>(body)) {
            *error = "the header's " + e.name + " count (" + WithThousands(e.number) + ") needs at least " +
                     WithThousands(static_cast<unsigned long long>(std::min<long double>(least, 1e19L))) +
                     " bytes, more than the " + WithThousands(body) + " after the header";
            return false;
        }
    }
    return true;
}

}  // namespace convert::source_check
