// The template forms CreateDialogIndirectParamA reads besides the usual one: the classic
// DLGTEMPLATE, class names given as strings, titles given as ordinals, items carrying
// creation data, and strings of odd length that shift the item alignment.
#include "DialogFixture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>

namespace wintest {
namespace {

// Writes template fields by hand; each item starts on a DWORD boundary.
class RawTemplate {
public:
    void Word(WORD w) {
        bytes_.push_back(static_cast<unsigned char>(w & 0xFF));
        bytes_.push_back(static_cast<unsigned char>(w >> 8));
    }
    void Dword(DWORD d) {
        Word(static_cast<WORD>(d & 0xFFFF));
        Word(static_cast<WORD>(d >> 16));
    }
    void String(const char* s) {
        for (; *s; ++s) Word(static_cast<unsigned char>(*s));
        Word(0);
    }
    void Align() {
        while (bytes_.size() % 4) bytes_.push_back(0);
    }
    void Bytes(std::initializer_list<unsigned char> b) { bytes_.insert(bytes_.end(), b); }
    LPCDLGTEMPLATE Get() {
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<LPCDLGTEMPLATE>(aligned_.data());
    }

private:
    std::vector<unsigned char> bytes_;
    std::vector<DWORD> aligned_;
};

class TemplateFormsTest : public DialogTest {
protected:
    HWND CreateFrom(RawTemplate& t) {
        dialog_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), t.Get(), nullptr, DialogLog::Proc, 0);
        return dialog_;
    }
};

TEST_F(TemplateFormsTest, ClassicTemplateWithFontAndWordIds) {
    RawTemplate t;
    t.Dword(WS_POPUP | WS_CAPTION | DS_SETFONT);  // style
    t.Dword(0);                                   // extended style
    t.Word(2);                                    // items
    t.Word(0);
    t.Word(0);
    t.Word(120);
    t.Word(60);
    t.Word(0);  // menu
    t.Word(0);  // class
    t.String("Classic");
    t.Word(8);  // point size, no weight/italic/charset in the classic form
    t.String("MS Shell Dlg");
    for (auto [id, text] : {std::pair<WORD, const char*>{1001, "First"}, {1002, "Second!"}}) {
        t.Align();
        t.Dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
        t.Dword(0);
        t.Word(5);
        t.Word(5);
        t.Word(40);
        t.Word(14);
        t.Word(id);
        t.Word(0xFFFF);
        t.Word(0x0080);
        t.String(text);
        t.Word(0);
    }
    ASSERT_NE(CreateFrom(t), nullptr);
    EXPECT_EQ(TextOf(dialog_), "Classic");
    EXPECT_EQ(TextOf(Item(1001)), "First");
    EXPECT_EQ(TextOf(Item(1002)), "Second!");
    EXPECT_EQ(DialogLog::Of(WM_SETFONT).size(), 1u);
}

TEST_F(TemplateFormsTest, ExtendedTemplateWithStringClassesOrdinalTitleAndCreationData) {
    RawTemplate t;
    t.Word(1);
    t.Word(0xFFFF);
    t.Dword(0);  // help id
    t.Dword(0);  // extended style
    t.Dword(WS_POPUP | WS_CAPTION | DS_SETFONT | DS_FIXEDSYS);
    t.Word(3);
    t.Word(0);
    t.Word(0);
    t.Word(150);
    t.Word(80);
    t.Word(0);
    t.Word(0);
    t.String("Odd");  // odd length: the font fields follow at a WORD boundary only
    t.Word(8);
    t.Word(700);
    t.Bytes({1, 0});  // italic, charset
    t.String("MS Shell Dlg");
    // 1: class by name, odd-length text.
    t.Align();
    t.Dword(0);
    t.Dword(0);
    t.Dword(WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX);
    t.Word(5);
    t.Word(5);
    t.Word(60);
    t.Word(10);
    t.Dword(1004);
    t.String("button");
    t.String("Tick");
    t.Word(0);
    // 2: a static whose title is an ordinal (an icon's resource id): no text.
    t.Align();
    t.Dword(0);
    t.Dword(0);
    t.Dword(WS_CHILD | WS_VISIBLE | SS_LEFT);
    t.Word(5);
    t.Word(20);
    t.Word(60);
    t.Word(10);
    t.Dword(1023);
    t.Word(0xFFFF);
    t.Word(0x0082);
    t.Word(0xFFFF);
    t.Word(106);
    t.Word(0);
    // 3: a list box with six bytes of creation data, then the end of the template.
    t.Align();
    t.Dword(0);
    t.Dword(0);
    t.Dword(WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL);
    t.Word(5);
    t.Word(35);
    t.Word(60);
    t.Word(30);
    t.Dword(1001);
    t.String("ListBox");
    t.Word(0);
    t.Word(6);
    t.Bytes({6, 0, 1, 2, 3, 4});
    ASSERT_NE(CreateFrom(t), nullptr);
    EXPECT_EQ(TextOf(dialog_), "Odd");
    EXPECT_STRCASEEQ(ClassOf(Item(1004)).c_str(), "Button");
    EXPECT_EQ(TextOf(Item(1004)), "Tick");
    EXPECT_STRCASEEQ(ClassOf(Item(1023)).c_str(), "Static");
    EXPECT_STRCASEEQ(ClassOf(Item(1001)).c_str(), "ListBox");
    EXPECT_EQ(SendMessageA(Item(1001), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("works")), 0);
}

TEST_F(TemplateFormsTest, UnknownControlClassFailsTheWholeDialog) {
    RawTemplate t;
    t.Word(1);
    t.Word(0xFFFF);
    t.Dword(0);
    t.Dword(0);
    t.Dword(WS_POPUP | WS_CAPTION);
    t.Word(1);
    t.Word(0);
    t.Word(0);
    t.Word(100);
    t.Word(50);
    t.Word(0);
    t.Word(0);
    t.String("Bad Class");
    t.Align();
    t.Dword(0);
    t.Dword(0);
    t.Dword(WS_CHILD | WS_VISIBLE);
    t.Word(5);
    t.Word(5);
    t.Word(60);
    t.Word(10);
    t.Dword(1);
    t.String("NoSuchClassKorvane");
    t.String("x");
    t.Word(0);
    EXPECT_EQ(CreateFrom(t), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Bad Class"), nullptr) << "nothing is left behind";
}

}  // namespace
}  // namespace wintest
