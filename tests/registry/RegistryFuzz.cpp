// Fuzzes user-property text through the tag-line rewrite and keys through key making, splitting
// and lookup. Input: NUL-separated pieces; the first is the text or key, the rest a key list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "registry/InstanceKeys.h"
#include "registry/KeyText.h"
#include "registry/TagLines.h"

namespace {

// Splits arbitrary bytes at each NUL and uses the first piece twice, as property text for both tag
// names and as a key, with the other pieces as the key list. No outputs are known in advance, so
// the checks state properties that must hold for any input, and a broken one aborts, which the
// fuzzer reports as a crash.
void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void CheckTagLines(std::string_view text, std::string_view tag) {
    const std::string out = KRV::RemoveTagLines(text, tag);
    Check(out.empty() || out.back() == '\n');
    // A second pass must find nothing left to change.
    Check(KRV::RemoveTagLines(out, tag) == out);
    std::size_t start = 0;
    while (start < out.size()) {
        // Always found, since the text was just checked to end in a line break.
        const std::size_t end = out.find('\n', start);
        const std::string_view line(out.data() + start, end - start);
        Check(!line.empty() && !IsSpace(line.front()));
        std::size_t word = 0;
        while (word < line.size() && !IsSpace(line[word])) ++word;
        Check(line.substr(0, word) != tag);
        start = end + 1;
    }
}

void CheckKeys(const std::string& key, const KRV::KeyList& list) {
    const std::string made = KRV::MakeInstanceKey(key, list);
    Check(made == KRV::KeyCounterIndex(list).MakeInstanceKey(key));
    Check(!made.empty() && made.back() >= '0' && made.back() <= '9');
    const KRV::KeySplit split = KRV::SplitKey(key);
    Check(made.compare(0, split.prefix.size(), split.prefix) == 0 || !split.valid);
    for (const std::string& listed : list) {
        // May be an earlier entry that differs in case, hence the comparison without case.
        const std::int64_t at = KRV::FindKeyIndex(listed, list);
        Check(at >= 0 && KRV::EqualsIgnoreCase(list[static_cast<std::size_t>(at)], listed));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Starts with one piece, so pieces[0] exists for empty input as well.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) pieces.emplace_back();
        else pieces.back() += static_cast<char>(data[i]);
    }
    CheckTagLines(pieces[0], "FromVRMesh");
    CheckTagLines(pieces[0], "FromVRMeshProxy");
    const KRV::KeyList list(pieces.begin() + 1, pieces.end());
    CheckKeys(pieces[0], list);
    return 0;
}
