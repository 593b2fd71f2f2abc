// Making, splitting and looking up instance keys.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "registry/InstanceKeys.h"
#include "registry/KeyText.h"

namespace KRV {
namespace {

// Pins down how an instance key, a path ending in a decimal counter, is made, split and looked up.
// Each table row goes through the plain MakeInstanceKey and through a KeyCounterIndex built from
// the same list. The random loops only compare these two forms with each other, so the table and
// the literal after the long-key loop are what fix actual values. The remaining tests take lookup,
// splitting, increment and case folding on their own.
struct KeyCase {
    const char* what;
    std::string key;
    KeyList list;
    std::string expected;
};

// In the worked example the listed counters 2 and 7 belong to the same file when case is ignored
// and 9 to another, so the result ends in 8. A counter on the key itself takes part only once a
// listed key matches: 5 without a match gives 1, while 9 against a listed 2 gives 10.
std::vector<KeyCase> KeyCases() {
    // The filler has no h, so the split still falls after the extension.
    const std::string longFolder(5000, 'x');
    return {
        {"worked example: same file in other case raises, other file does not",
         "C:\\models\\Tree.vrmesh",
         {"c:\\models\\tree.VRMESH2", "C:\\models\\tree.vrmesh7", "D:\\other\\Tree.vrmesh9"},
         "C:\\models\\Tree.vrmesh8"},
        {"empty list starts at one", "C:\\models\\Tree.vrmesh", {}, "C:\\models\\Tree.vrmesh1"},
        {"re-keying an existing key",
         "C:\\models\\Tree.vrmesh3",
         {"C:\\models\\Tree.vrmesh3", "C:\\models\\Tree.vrmesh3"},
         "C:\\models\\Tree.vrmesh4"},
        {"own counter counts only when a listed key matches", "C:\\a.vrmesh5", {"D:\\b.vrmesh1"}, "C:\\a.vrmesh1"},
        {"own counter above the listed ones", "C:\\a.vrmesh9", {"C:\\a.vrmesh2"}, "C:\\a.vrmesh10"},
        {"capital extension splits after its last H", "C:\\A.VRMESH", {"c:\\a.vrmesh4"}, "C:\\A.VRMESH5"},
        {"no h anywhere: path and 1 whatever the list",
         "D:\\data\\a.bin",
         {"D:\\data\\a.bin7", "x.vrmesh3"},
         "D:\\data\\a.bin1"},
        {"listed key without h never matches", "C:\\a.vrmesh", {"C:\\a.vrmes9"}, "C:\\a.vrmesh1"},
        {"h only in a folder, list holds a splittable key: prefix ends at that h",
         "C:\\hello\\a.bin",
         {"E:\\z.vrmesh3"},
         "C:\\h1"},
        {"h only in a folder, list without splittable keys: whole path",
         "C:\\hello\\a.bin",
         {"D:\\q.bin4"},
         "C:\\hello\\a.bin1"},
        {"stale larger counter of the same file raises", "C:\\a.vrmesh", {"C:\\a.vrmesh41"}, "C:\\a.vrmesh42"},
        {"empty path", "", {"C:\\a.vrmesh2"}, "1"},
        {"counter with blanks and plus sign", "C:\\a.vrmesh", {"C:\\a.vrmesh +6"}, "C:\\a.vrmesh7"},
        {"negative counter never beats zero", "C:\\a.vrmesh", {"C:\\a.vrmesh-6"}, "C:\\a.vrmesh1"},
        {"counter stops at the first non-digit", "C:\\a.vrmesh", {"C:\\a.vrmesh12abc"}, "C:\\a.vrmesh13"},
        {"leading zeros carry no value", "C:\\a.vrmesh", {"C:\\a.vrmesh007"}, "C:\\a.vrmesh8"},
        {"counter beyond 64 bits is carried exactly",
         "C:\\a.vrmesh",
         {"C:\\a.vrmesh99999999999999999999999"},
         "C:\\a.vrmesh100000000000000000000000"},
        {"key far longer than 260 characters",
         "C:\\" + longFolder + "\\t.vrmesh",
         {"c:\\" + longFolder + "\\T.vrmesh3"},
         "C:\\" + longFolder + "\\t.vrmesh4"},
        {"long key without h", std::string(1000, 'q'), {}, std::string(1000, 'q') + "1"},
    };
}

class MakeInstanceKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MakeInstanceKeyTest, GivesTheNextCounterForTheFile) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(MakeInstanceKey(c.key, c.list), c.expected) << c.what;
    // The sweep's indexed form must agree with the plain one.
    EXPECT_EQ(KeyCounterIndex(c.list).MakeInstanceKey(c.key), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeInstanceKeyTest, ::testing::ValuesIn(KeyCases()));

TEST(KeyCounterIndexTest, AgreesWithMakeInstanceKeyOnRandomLists) {
    // The fixed seed repeats the same rounds on each run of a build, so a failing one can be
    // reproduced.
    std::mt19937 rng(7);
    const std::vector<std::string> prefixes = {
        "C:\\a.vrmesh", "c:\\A.VRMESH", "D:\\b.vrmesh", "x.bin", "C:\\h", "", "h", "H"};
    // The last one, with 21 digits, does not fit in 64 bits; the others include signs, blanks,
    // leading zeros and trailing text.
    const std::vector<std::string> counters = {
        "", "0", "1", "2", "10", "-3", " 4", "+5", "009", "7z", "123456789012345678901"};
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    for (int round = 0; round < 2000; ++round) {
        KeyList list;
        const int size = static_cast<int>(rng() % 6);
        for (int i = 0; i < size; ++i) list.push_back(pick(prefixes) + pick(counters));
        const std::string key = pick(prefixes) + pick(counters);
        ASSERT_EQ(KeyCounterIndex(list).MakeInstanceKey(key), MakeInstanceKey(key, list)) << key;
    }
}

// Prefixes past eight bytes that differ in case anywhere, bytes above 0x7F, counters of thousands
// of digits: the indexed form hashes and compares eight bytes at a time.
TEST(KeyCounterIndexTest, AgreesOnLongKeysAndHugeCounters) {
    std::mt19937 rng(3);
    const std::string a(13, 'w'), z(300, 'z'), Z(300, 'Z');
    // The lengths give whole and partial eight-byte blocks: the first prefix has 3 + 13 + 8 = 24
    // bytes, the fourth 3 + 300 + 7 = 310, which leaves 6 over. 0xC8 and 0xE8 differ just in the
    // bit that separates ASCII cases, so a fold applied to every byte would merge them.
    const std::vector<std::string> prefixes = {"C:\\" + a + "a.vrmesh",
                                               "c:\\" + a + "A.VRMESH",
                                               "C:\\" + a + "a.vrmesH",
                                               "C:\\" + z + ".vrmesh",
                                               "c:\\" + Z + ".VRMESH",
                                               a + "h",
                                               a + "H",
                                               "\xC8h",
                                               "\xE8h",
                                               "h"};
    // The two counters of 3000 digits differ in the last digit alone, and the last entry equals
    // the nines in value although it is one character longer.
    const std::vector<std::string> counters = {"",
                                               "3",
                                               "-3",
                                               "\t\n 12",
                                               "+-5",
                                               std::string(3000, '9'),
                                               std::string(2999, '9') + "8",
                                               "0" + std::string(3000, '9')};
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    for (int round = 0; round < 3000; ++round) {
        KeyList list;
        for (std::size_t i = rng() % 8; i > 0; --i) list.push_back(pick(prefixes) + pick(counters));
        const std::string key = pick(prefixes) + pick(counters);
        // Cut to 40 characters, as a key can hold over 3000 digits.
        ASSERT_EQ(KeyCounterIndex(list).MakeInstanceKey(key), MakeInstanceKey(key, list)) << key.substr(0, 40);
    }
    // Adding one to 3000 nines carries through every digit and gives a 1 followed by 3000 zeros.
    EXPECT_EQ(MakeInstanceKey("C:\\t.vrmesh", {"c:\\T.VRMESH" + std::string(3000, '9')}),
              "C:\\t.vrmesh1" + std::string(3000, '0'));
}

TEST(FindKeyIndexTest, FirstMatchIgnoringCase) {
    const KeyList list = {"C:\\a.vrmesh1", "C:\\B.vrmesh1", "c:\\b.VRMESH1"};
    // Entries 1 and 2 both match here; the lower index is returned.
    EXPECT_EQ(FindKeyIndex("c:\\b.vrmesh1", list), 1);
    EXPECT_EQ(FindKeyIndex("C:\\a.vrmesh1", list), 0);
    // The whole key has to match, so one lacking its counter is not found.
    EXPECT_EQ(FindKeyIndex("C:\\a.vrmesh", list), -1);
    EXPECT_EQ(FindKeyIndex("", {}), -1);
}

TEST(KeyTextTest, SplitsAfterTheLastH) {
    // The h in the folder name is passed over for the later one in the extension.
    const KeySplit split = SplitKey("C:\\hello\\a.vrmesh12");
    ASSERT_TRUE(split.valid);
    EXPECT_EQ(split.prefix, "C:\\hello\\a.vrmesh");
    EXPECT_EQ(split.counter, "12");
    EXPECT_FALSE(SplitKey("D:\\data\\a.bin").valid);
    // A capital H splits too, and as the last character it leaves nothing for the counter.
    EXPECT_EQ(SplitKey("aH").counter, "");
}

TEST(KeyTextTest, DecimalIncrementCarries) {
    EXPECT_EQ(DecimalIncrement("0"), "1");
    EXPECT_EQ(DecimalIncrement("129"), "130");
    // A carry out of the first digit makes the text one digit longer.
    EXPECT_EQ(DecimalIncrement("999"), "1000");
}

TEST(KeyTextTest, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(EqualsIgnoreCase("AbC\\x.VRMESH", "abc\\X.vrmesh"));
    EXPECT_FALSE(EqualsIgnoreCase("\xC4", "\xE4"));  // Latin-1 letters are not folded
    // A text that is merely the start of the other is no match.
    EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
}

}  // namespace
}  // namespace KRV
