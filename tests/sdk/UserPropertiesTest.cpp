// The user-property buffer rules the plug-in's tags stand on.
#include "HostFixture.h"
#include "UserPropsReference.h"

#include <random>

namespace {

using UserProps = HostTest;

struct GetCase {
    const char* buffer;
    const char* key;
    bool found;
    const char* value;
};

TEST_F(UserProps, GetFindsTheFirstMatchingLineAndTrimsItsValue) {
    const GetCase cases[] = {
        {"FromVRMesh = C:\\a.vrmesh1\r\n", "FromVRMesh", true, "C:\\a.vrmesh1"},
        {"FromVRMesh=x\r\n", "FromVRMesh", true, "x"},
        {"  FromVRMesh \t=  \t spaced value \t\r\n", "FromVRMesh", true, "spaced value"},
        {"fromvrmesh = lower\r\n", "FromVRMesh", true, "lower"},  // keys ignore case
        {"FromVRMeshProxy = p\r\n", "FromVRMesh", false, ""},     // a longer key is another key
        {"FromVRMesh = first\r\nFromVRMesh = second\r\n", "FromVRMesh", true, "first"},
        {"other = 1\r\nFromVRMesh = last line without end", "FromVRMesh", true, "last line without end"},
        {"other = 1\nFromVRMesh = lf only\n", "FromVRMesh", true, "lf only"},
        {"FromVRMesh\r\n", "FromVRMesh", false, ""},  // no '=': no property
        {"FromVRMesh =\r\n", "FromVRMesh", true, ""},
        {"a = b = c\r\n", "a", true, "b = c"},
        {"", "FromVRMesh", false, ""},
    };
    for (const auto& c : cases) {
        INode* n = MakeNode("n", c.buffer);
        TSTR value("untouched");
        EXPECT_EQ(n->GetUserPropString(c.key, value) != FALSE, c.found) << c.buffer;
        EXPECT_STREQ(value.data(), c.found ? c.value : "untouched") << c.buffer;
    }
}

struct SetCase {
    const char* before;
    const char* key;
    const char* value;
    const char* after;
};

TEST_F(UserProps, SetReplacesTheMatchingLineOrAppendsOne) {
    const SetCase cases[] = {
        {"", "FromVRMesh", "k1", "FromVRMesh = k1\r\n"},
        {"a = 1\r\n", "FromVRMesh", "k1", "a = 1\r\nFromVRMesh = k1\r\n"},
        {"a = 1", "FromVRMesh", "k1", "a = 1\r\nFromVRMesh = k1\r\n"},  // a line end is added first
        {"a = 1\r\nFromVRMesh = old\r\nb = 2\r\n", "FromVRMesh", "new", "a = 1\r\nFromVRMesh = new\r\nb = 2\r\n"},
        {"FROMVRMESH=old\r\n", "FromVRMesh", "new", "FromVRMesh = new\r\n"},
        {"FromVRMesh = one\r\nFromVRMesh = two\r\n", "FromVRMesh", "new", "FromVRMesh = new\r\nFromVRMesh = two\r\n"},
        {"FromVRMeshProxy = p\r\n", "FromVRMesh", "m", "FromVRMeshProxy = p\r\nFromVRMesh = m\r\n"},
    };
    for (const auto& c : cases) {
        INode* n = MakeNode("n", c.before);
        n->SetUserPropString(c.key, c.value);
        TSTR buf;
        n->GetUserPropBuffer(buf);
        EXPECT_STREQ(buf.data(), c.after) << c.before;
        TSTR back;
        ASSERT_TRUE(n->GetUserPropString(c.key, back));
        EXPECT_STREQ(back.data(), c.value);
    }
}

TEST_F(UserProps, TextThatWouldBreakTheLinesIsRefusedAndChangesNothing) {
    const char* before = "a = 1\r\n";
    const std::pair<const char*, const char*> bad[] = {
        {"FromVRMesh", "x\r\nFromVRMeshProxy = forged"},
        {"FromVRMesh", "x\nforged = 1"},
        {"Key\nforged", "v"},
        {"a = b", "v"},
        {"", "v"},
        {"  ", "v"},
    };
    for (const auto& [key, value] : bad) {
        INode* n = MakeNode("n", before);
        try {
            n->SetUserPropString(key, value);
            ADD_FAILURE() << "accepted key \"" << key << "\"";
        } catch (const MAXException& e) {
            EXPECT_GT(e.message.Length(), 0);
        }
        TSTR buf;
        n->GetUserPropBuffer(buf);
        EXPECT_STREQ(buf.data(), before);
    }
}

TEST_F(UserProps, WholeBufferIsStoredAsGiven) {
    INode* n = MakeNode("n");
    const char* text = "odd line\r\n\r\n  k = v\n";
    n->SetUserPropBuffer(text);
    TSTR buf;
    n->GetUserPropBuffer(buf);
    EXPECT_STREQ(buf.data(), text);
    TSTR v;
    EXPECT_TRUE(n->GetUserPropString("k", v));
    EXPECT_STREQ(v.data(), "v");
}

// Keys and lines from a small alphabet, so that near misses (a key that is another's start,
// case, blanks, CR, '=' in the key or the value, lines without '=') come up often.
TEST(UserPropsScan, AgreesWithTheLineByLineRulesOnRandomBuffers) {
    std::mt19937 random(20261222);
    const std::string alphabet = "aAbB= \t\r\n";
    const auto text = [&](std::size_t most) {
        std::string out(random() % (most + 1), ' ');
        for (char& c : out) c = alphabet[random() % alphabet.size()];
        return out;
    };
    for (int round = 0; round < 200000; ++round) {
        const std::string buffer = text(24);
        const std::string key = round % 3 == 0 ? std::string(random() % 2 ? "Ab" : "aB") : text(10);
        const auto expected = userprops_reference::FindLine(buffer, key);
        const auto found = maxsdk::userprops::FindLine(buffer, key);
        ASSERT_EQ(found.has_value(), expected.has_value())
            << testing::PrintToString(buffer) << " key " << testing::PrintToString(key);
        if (found) {
            EXPECT_EQ(found->begin, expected->begin);
            EXPECT_EQ(found->end, expected->end);
            ASSERT_EQ(found->value, expected->value)
                << testing::PrintToString(buffer) << " key " << testing::PrintToString(key);
        }
        if (maxsdk::userprops::CheckKeyValue(key, "v=1")) continue;
        std::string inPlace = buffer;
        inPlace.reserve(round % 2 ? 0 : 64);  // in the storage it has, and in grown storage
        maxsdk::userprops::SetValue(inPlace, key, "v=1");
        ASSERT_EQ(inPlace, userprops_reference::WithValue(buffer, key, "v=1"))
            << testing::PrintToString(buffer) << " key " << testing::PrintToString(key);
    }
}

// Long keys and lines take the eight-bytes-at-a-time paths, with the match or the mismatch
// falling on each byte of a word.
TEST(UserPropsScan, LongKeysMatchOnlyWhole) {
    const std::string key = "FromVRMeshProxyWithALongerName";
    for (std::size_t at = 0; at < key.size(); ++at) {
        std::string other = key;
        other[at] = other[at] == 'x' ? 'y' : 'x';
        const std::string buffer = other + " = no\r\n" + key.substr(0, at) + "\r\n  " + key + "\t= yes  \r\n";
        const auto found = maxsdk::userprops::FindValue(buffer, key);
        ASSERT_TRUE(found) << at;
        EXPECT_EQ(*found, "yes") << at;
        std::string upper = key;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(maxsdk::userprops::FindValue(buffer, upper).value_or("none"), "yes") << at;
        EXPECT_FALSE(maxsdk::userprops::FindValue(buffer, key.substr(0, at + 1) + "=")) << at;
    }
}

}  // namespace
