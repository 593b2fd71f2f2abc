// The stand-in's template reader on bytes that end early: it fails with a reason and reads
// nothing past the size it was given.
#include "DialogTemplate.h"
#include "DialogTemplateBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using standin::DialogTemplate;
using standin::ParseDialogTemplate;

// Builds a three-control template and finds its length by trial, since Get() is used here only for
// a pointer: the prefix grows by one WORD at a time until the parser accepts it. The loop has no
// other exit, so the template built here must be one that ParseDialogTemplate can read.
std::vector<unsigned char> Sample() {
    wintest::DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 238, 319, "Korvane Utility");
    b.Add(wintest::kListBox, "", 1001, 22, 28, 190, 40, LBS_EXTENDEDSEL);
    b.Add(wintest::kButton, "Remove", 1002, 115, 89, 44, 11, BS_PUSHBUTTON);
    b.Add(wintest::kStatic, "", 1023, 65, 252, 108, 10, SS_LEFT, WS_EX_TRANSPARENT);
    auto* p = reinterpret_cast<const unsigned char*>(b.Get());
    // The shortest prefix that reads completely is the template itself.
    size_t size = 0;
    for (size_t n = 4;; n += 2) {
        DialogTemplate t;
        if (ParseDialogTemplate(p, n, t, nullptr)) {
            size = n;
            break;
        }
    }
    return std::vector<unsigned char>(p, p + size);
}

TEST(TemplateParserTest, ReadsEveryFieldOfTheExtendedForm) {
    std::vector<unsigned char> bytes = Sample();
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), t, &error)) << error;
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.cx, 238);
    EXPECT_EQ(t.cy, 319);
    EXPECT_EQ(t.title, "Korvane Utility");
    EXPECT_TRUE(t.hasFont);
    EXPECT_EQ(t.pointSize, 8);
    // Sample passes no font values, so the size, weight, charset and typeface checked here are
    // what the builder writes by itself.
    EXPECT_EQ(t.weight, 400);
    EXPECT_EQ(t.charset, 1);
    EXPECT_EQ(t.typeface, "MS Shell Dlg");
    // An assertion, because the indexing below needs all three items to exist.
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].id, 1001u);
    EXPECT_TRUE(t.items[0].windowClass.isOrdinal);
    EXPECT_EQ(t.items[0].windowClass.ordinal, 0x0083);
    EXPECT_EQ(t.items[1].title.text, "Remove");
    EXPECT_EQ(t.items[2].exStyle, static_cast<DWORD>(WS_EX_TRANSPARENT));
    EXPECT_EQ(t.items[2].y, 252);
}

TEST(TemplateParserTest, EveryTruncationFailsWithAReasonAndReadsNoFurther) {
    std::vector<unsigned char> bytes = Sample();
    // Every proper prefix is tried, from empty to one byte short, including the odd lengths that
    // Sample's steps of two skip.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        // An exact-size heap copy, so that reading past it is caught by the address sanitizer.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[n ? n : 1]);
        std::memcpy(copy.get(), bytes.data(), n);
        DialogTemplate t;
        // Fresh for each length, so a reason left from a shorter prefix cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(ParseDialogTemplate(copy.get(), n, t, &error));
        EXPECT_NE(error.find("dialog template"), std::string::npos) << error;
    }
}

TEST(TemplateParserTest, NullTemplateIsRefused) {
    DialogTemplate t;
    std::string error;
    // The size is nonzero, so the null pointer and not a short length has to cause the refusal.
    EXPECT_FALSE(ParseDialogTemplate(nullptr, 100, t, &error));
    EXPECT_EQ(error, "dialog template is null");
}

}  // namespace
