// The utility dialog's template (102) and the hand cursor (106) as compiled into a module: read
// back through FindResourceA / LoadResource / LockResource and checked field by field, and used
// the way the plug-in uses them (CreateDialogParamA, LoadCursorA). Both from this program, which
// carries the resources as every program linking the plug-in's code does, and from Korvane.gup.
#include <gtest/gtest.h>

#include <windows.h>

#include "UiAutomation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

// ---- Reading the raw bytes ----

struct Bytes {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

// Returns a view into the module's own memory: nothing is copied or freed, and it is valid while
// the module stays loaded. A resource that is not found gives null data and size 0, which callers
// test before they read.
Bytes ResourceBytes(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    return Bytes{static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module, found)};
}

// Little-endian fields read in order; a read past the end fails the test and reads zero.
class Reader {
public:
    explicit Reader(Bytes b) : b_(b) {}
    WORD Word() {
        // Both tests are needed because the subtraction is unsigned. AlignDword can move pos_ past
        // the end: with size 10 and pos_ 12 the difference wraps to a huge number, and the second
        // test catches it.
        if (b_.size - pos_ < 2 || pos_ > b_.size) return Overrun(2);
        WORD v = static_cast<WORD>(b_.data[pos_] | (b_.data[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    DWORD Dword() {
        // The low word is read in a statement of its own, which fixes the order of the two reads;
        // within one expression the compiler could choose it.
        DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    BYTE Byte() {
        if (pos_ >= b_.size) return static_cast<BYTE>(Overrun(1));
        return b_.data[pos_++];
    }
    short Short() { return static_cast<short>(Word()); }
    // A UTF-16 string of this template (all of ours are ASCII).
    std::string String() {
        std::string s;
        // An overrun yields zero, so a string without a terminator ends at the end of the
        // resource. A character outside ASCII becomes '?', which none of the expected texts
        // contains.
        for (WORD c = Word(); c != 0 && !overrun_; c = Word()) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return s;
    }
    // Name or ordinal: "" for 0x0000, "#n" for 0xFFFF + n, else the string.
    std::string SzOrOrdinal() {
        WORD first = Word();
        if (first == 0) return "";
        if (first == 0xFFFF) return "#" + std::to_string(Word());
        // The word just read was the first character, so it is given back and read again by
        // String.
        pos_ -= 2;
        return String();
    }
    // Rounds up to a multiple of four, counted from the start of the resource: 94 becomes 96, and
    // 96 stays.
    void AlignDword() { pos_ = (pos_ + 3) & ~static_cast<size_t>(3); }
    size_t Position() const { return pos_; }
    bool Overran() const { return overrun_; }

private:
    // The failure is not fatal, so the test goes on. Moving to the end makes later reads fail as
    // well instead of picking up misplaced fields, and the flag lets loops stop.
    WORD Overrun(size_t n) {
        ADD_FAILURE() << "resource ends inside a field of " << n << " bytes at byte " << pos_ << " of " << b_.size;
        overrun_ = true;
        pos_ = b_.size;
        return 0;
    }
    Bytes b_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

// ---- What the template must hold ----

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The style constants are compared for equality with the template's, so an extra bit fails just as
// a lost one does.
constexpr DWORD kList =
    kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT;
constexpr DWORD kPush = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr DWORD kCreditText = kChild | WS_GROUP | SS_LEFT;
// The atoms Windows predefines for its Button, Static and ListBox classes. An extended template
// may store one in place of the class name.
constexpr WORD kButton = 0x0080, kStatic = 0x0082, kListBox = 0x0083;

// One expected control. Position and size are in dialog units, as in the template, not in pixels.
// An id of -1 marks a control that is not addressed by id.
struct Item {
    int id;
    WORD atom;
    const char* text;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
};

// The order is part of the check: row i is compared with the template's control i and with child
// window i of the finished dialog. A control added to the resource needs its row at the same
// place.
const Item kItems[] = {
    {1001, kListBox, "", 22, 28, 190, 40, kList, 0},
    {-1, kButton, "VRMesh As Max Mesh", 14, 16, 209, 96, kGroupBox, 0},
    {1002, kButton, "Remove", 115, 89, 44, 11, kPush, 0},
    {1003, kButton, "Add", 115, 74, 44, 11, kPush, 0},
    {1004, kButton, "Generate  Materials", 22, 75, 75, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {-1, kButton, "VRMesh as Proxy Object", 14, 123, 209, 107, kGroupBox, 0},
    {1005, kListBox, "", 25, 136, 190, 40, kList, 0},
    {1006, kButton, "Remove", 161, 201, 50, 14, kPush, 0},
    {1007, kButton, "Add", 161, 182, 50, 14, kPush, 0},
    {1010, kButton, "Display Mode", 27, 179, 93, 40, kGroupBox, 0},
    {1008, kButton, "Box", 33, 189, 28, 10, kRadio, 0},
    {1009, kButton, "Preview", 33, 205, 41, 10, kRadio, 0},
    {1, kButton, "Close", 94, 298, 50, 14, kPush, 0},
    {1012, kButton, "Credits", 14, 241, 209, 42, kGroupBox, 0},
    {1019, kButton, "Merge", 168, 74, 44, 11, kPush, 0},
    {1020, kButton, "Save", 168, 89, 44, 11, kPush, 0},
    {1023, kStatic, "", 65, 252, 108, 10, kCreditText, WS_EX_TRANSPARENT},
    {1024, kStatic, "", 65, 268, 108, 10, kCreditText, WS_EX_TRANSPARENT},
};

// DS_SETFONT is the bit that makes the template carry font fields, which the test reads after the
// title. WS_VISIBLE is absent, so the dialog is created hidden.
constexpr DWORD kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;

// ---- The modules that carry the resources ----

struct Module {
    // Selects the module: "Korvane.gup" means the loaded plug-in, another name the running
    // program.
    const char* name;
};

// Without KORVANE_PLUGIN_DIR the plug-in is looked for in the current directory. A failed load
// returns null, which SetUp reports.
HMODULE LoadPlugin() {
    const char* dir = std::getenv("KORVANE_PLUGIN_DIR");
    const std::string path = (std::filesystem::path(dir ? dir : ".") / "Korvane.gup").string();
#ifdef _WIN32
    return LoadLibraryA(path.c_str());
#else
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test. RTLD_LOCAL
    // keeps the plug-in's symbols from serving libraries loaded later.
    return static_cast<HMODULE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
#endif
}

// Loaded once and kept: the module registers script functions with the host as it loads.
HMODULE Plugin() {
    // A null result is kept too, so a failed load is not tried again.
    static HMODULE plugin = LoadPlugin();
    return plugin;
}

class ModuleResourcesTest : public ::testing::TestWithParam<Module> {
protected:
    // The fatal check stops the test body from running. With a null handle FindResourceA would
    // search the program, and the plug-in's tests could pass without the plug-in.
    void SetUp() override {
        if (std::string(GetParam().name) == "Korvane.gup") {
            ASSERT_NE(Plugin(), nullptr) << "Korvane.gup does not load";
        }
    }
    HMODULE Handle() const {
        return std::string(GetParam().name) == "Korvane.gup" ? Plugin() : GetModuleHandleA(nullptr);
    }
};

// Reads the template from its first byte to its last. Each read moves the position, so the order
// of the checks is the layout of the format, and a field left out would shift all that follow.
TEST_P(ModuleResourcesTest, DialogTemplateHoldsEveryFieldOfTheTable) {
    Bytes b = ResourceBytes(Handle(), MAKEINTRESOURCEA(102), RT_DIALOG);
    ASSERT_NE(b.data, nullptr) << "no RT_DIALOG 102, error " << GetLastError();
    Reader r(b);
    EXPECT_EQ(r.Word(), 1) << "dlgVer";
    // A plain template has its style in these first bytes; version 1 followed by 0xFFFF tells the
    // extended layout apart.
    EXPECT_EQ(r.Word(), 0xFFFF) << "signature of an extended template";
    EXPECT_EQ(r.Dword(), 0u) << "help id";
    EXPECT_EQ(r.Dword(), 0u) << "extended style";
    EXPECT_EQ(r.Dword(), kDialogStyle) << std::hex << "style";
    const WORD count = r.Word();
    EXPECT_EQ(count, std::size(kItems));
    // The dialog's x, y, width and height in dialog units.
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 238);
    EXPECT_EQ(r.Short(), 319);
    EXPECT_EQ(r.SzOrOrdinal(), "") << "menu";
    EXPECT_EQ(r.SzOrOrdinal(), "") << "window class";
    EXPECT_EQ(r.String(), "Korvane Utility");
    EXPECT_EQ(r.Word(), 8) << "point size";
    EXPECT_EQ(r.Word(), 400) << "weight";
    EXPECT_EQ(r.Byte(), 0) << "italic";
    EXPECT_EQ(r.Byte(), 1) << "character set";
    EXPECT_EQ(r.String(), "MS Shell Dlg");
    // Bounded by the template's count and by the table, so a wrong count is reported above without
    // reading past kItems.
    for (WORD i = 0; i < count && i < std::size(kItems) && !r.Overran(); ++i) {
        const Item& want = kItems[i];
        SCOPED_TRACE("control " + std::to_string(i + 1) + " (id " + std::to_string(want.id) + ")");
        // Controls start on a four-byte boundary, but the strings before them can end between two.
        // With the expected texts the header ends at byte 94 and the first control starts at 96.
        r.AlignDword();
        EXPECT_EQ(r.Dword(), 0u) << "help id";
        EXPECT_EQ(r.Dword(), want.exStyle) << "extended style";
        EXPECT_EQ(r.Dword(), want.style) << std::hex << "style";
        EXPECT_EQ(r.Short(), want.x);
        EXPECT_EQ(r.Short(), want.y);
        EXPECT_EQ(r.Short(), want.cx);
        EXPECT_EQ(r.Short(), want.cy);
        // The id is 32 bits wide here, so -1 is stored as 0xFFFFFFFF.
        EXPECT_EQ(r.Dword(), static_cast<DWORD>(want.id));
        EXPECT_EQ(r.SzOrOrdinal(), "#" + std::to_string(want.atom)) << "class as its atom";
        EXPECT_EQ(r.SzOrOrdinal(), want.text);
        EXPECT_EQ(r.Word(), 0) << "creation data";
    }
    EXPECT_LE(r.Position(), b.size);
    // Up to three bytes of padding may remain after the last control.
    EXPECT_GE(r.Position() + 3, b.size) << "nothing follows the last control";
}

TEST_P(ModuleResourcesTest, DialogIsMadeFromTheModulesTemplate) {
    struct Init {
        static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
            if (msg == WM_INITDIALOG) param() = lParam;
            return msg == WM_INITDIALOG;
        }
        // A local class cannot have a static data member, so the value lives in a static inside a
        // function.
        static LPARAM& param() {
            static LPARAM p = 0;
            return p;
        }
    };
    // The static outlives a test. Without the reset the second module's run could pass on the
    // value left by the first.
    Init::param() = 0;
    HWND dlg = CreateDialogParamA(Handle(), MAKEINTRESOURCEA(102), nullptr, Init::Proc, 0x5EED);
    ASSERT_NE(dlg, nullptr) << "error " << GetLastError();
    EXPECT_EQ(Init::param(), 0x5EED) << "the creation parameter reaches WM_INITDIALOG";
    char caption[64] = {};
    GetWindowTextA(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "Korvane Utility");

    // Windows' metrics of 8-point "MS Shell Dlg": a dialog unit box of 4 x 8 is 6 x 13 pixels.
    RECT unit{0, 0, 4, 8};
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height, so this box gives the base units themselves.
    ASSERT_TRUE(MapDialogRect(dlg, &unit));
    EXPECT_EQ(unit.right, 6);
    EXPECT_EQ(unit.bottom, 13);
    RECT client{}, size{0, 0, 238, 319};
    GetClientRect(dlg, &client);
    // 238 units across become 238 * 6 / 4 = 357 pixels. The client area is compared, as the
    // template's size leaves out caption and frame.
    MapDialogRect(dlg, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    std::vector<HWND> children;
    // Walks the siblings from the first child; the dialog manager creates them in template order,
    // which makes the index usable for kItems.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    ASSERT_EQ(children.size(), std::size(kItems));
    for (size_t i = 0; i < children.size(); ++i) {
        const Item& want = kItems[i];
        SCOPED_TRACE("control " + std::to_string(i + 1) + " (id " + std::to_string(want.id) + ")");
        HWND c = children[i];
        // Compared as 16 bits, so that -1 matches whether it comes back as 0xFFFF or as a full -1.
        EXPECT_EQ(static_cast<WORD>(GetDlgCtrlID(c)), static_cast<WORD>(want.id));
        char cls[32] = {}, text[64] = {};
        GetClassNameA(c, cls, sizeof cls);
        GetWindowTextA(c, text, sizeof text);
        const char* wantClass = want.atom == kListBox ? "ListBox" : want.atom == kStatic ? "Static" : "Button";
        EXPECT_STRCASEEQ(cls, wantClass);
        EXPECT_STREQ(text, want.text);
        // Position and size are each converted to pixels, as the dialog manager places controls.
        RECT wantRect{want.x, want.y, want.cx, want.cy};
        // The right and bottom members carry width and height here, not edges. For Close, x 94
        // becomes 141 and width 50 becomes 75.
        MapDialogRect(dlg, &wantRect);
        RECT got{};
        GetWindowRect(c, &got);
        POINT topLeft{got.left, got.top};
        ScreenToClient(dlg, &topLeft);
        EXPECT_EQ(topLeft.x, wantRect.left);
        EXPECT_EQ(topLeft.y, wantRect.top);
        EXPECT_EQ(got.right - got.left, wantRect.right);
        EXPECT_EQ(got.bottom - got.top, wantRect.bottom);
    }
    // The mask leaves the button type alone; the style also has the child and tab-stop bits.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, 1), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON)
        << "Close is no default button";
    // MissingResourcesAreRefusedWithTheirReason expects no window with this caption, so none may
    // be left open.
    DestroyWindow(dlg);
}

TEST_P(ModuleResourcesTest, HandCursorLoadsWithItsHotSpotAtTheFingertip) {
    HCURSOR hand = LoadCursorA(Handle(), MAKEINTRESOURCEA(106));
    ASSERT_NE(hand, nullptr) << "error " << GetLastError();
    // Starts from values the checks below reject, so outputs that were not filled in cannot pass.
    POINT hot{-1, -1};
    SIZE size{};
    ASSERT_TRUE(uiauto::CursorInfo(hand, &hot, &size));
    EXPECT_EQ(hot.x, 4);
    EXPECT_EQ(hot.y, 0);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 32);
    EXPECT_EQ(LoadCursorA(Handle(), MAKEINTRESOURCEA(106)), hand) << "a resource cursor is shared";
}

// One image of the cursor group, as the resource holds it: hot spot, BITMAPINFOHEADER, colour
// table, XOR image, AND mask (rows bottom up, padded to 32 bits).
struct CursorImage {
    WORD hotX = 0, hotY = 0;
    int32_t width = 0, height = 0;
    WORD planes = 0, bits = 0;
    // Both pointers lead into the resource's memory and are not owned.
    const BYTE* pixels = nullptr;
    const BYTE* mask = nullptr;
    // A set mask bit means the screen shows through. The row length is fixed at 4 bytes, which
    // suits a width of 32. For (4, 0) of a 32-row image it reads row 31 of the stored data, byte
    // 0, bit 3.
    bool Transparent(int x, int y) const {
        const BYTE* row = mask + (height - 1 - y) * 4;
        return (row[x / 8] >> (7 - x % 8)) & 1;
    }
    // The XOR image's value at (x, y), top row 0: a palette index, or the colour with alpha.
    uint32_t Pixel(int x, int y) const {
        // Bytes in a row, rounded up to whole 32-bit units: 32 pixels take 32 bytes at 8 bits, 96
        // at 24 and 128 at 32.
        const int stride = (width * bits + 31) / 32 * 4;
        const BYTE* p = pixels + (height - 1 - y) * stride + x * bits / 8;
        if (bits == 8) return p[0];
        // The bytes are stored blue, green, red, so the value reads as 0xRRGGBB, with alpha above
        // it at 32 bits.
        uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        return bits == 32 ? v | (static_cast<uint32_t>(p[3]) << 24) : v;
    }
};

// Follows the group's directory to its images, first checking the layout of each and then, in a
// second pass, comparing their pixels.
TEST_P(ModuleResourcesTest, CursorGroupHoldsThreeDepthsEachWithARealMask) {
    Bytes group = ResourceBytes(Handle(), MAKEINTRESOURCEA(106), RT_GROUP_CURSOR);
    ASSERT_NE(group.data, nullptr) << "no RT_GROUP_CURSOR 106, error " << GetLastError();
    Reader dir(group);
    EXPECT_EQ(dir.Word(), 0);
    EXPECT_EQ(dir.Word(), 2) << "a cursor group";
    const WORD count = dir.Word();
    ASSERT_EQ(count, 3);
    std::vector<CursorImage> images;
    std::multiset<WORD> depths;
    for (WORD i = 0; i < count; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        EXPECT_EQ(dir.Word(), 32) << "width";
        EXPECT_EQ(dir.Word(), 64) << "height, image and mask";
        dir.Word();  // planes and bit count as the resource compiler writes them
        dir.Word();
        const DWORD bytes = dir.Dword();
        const WORD id = dir.Word();
        // The directory holds just the id of an image; its bits are a separate resource of type
        // RT_CURSOR.
        Bytes raw = ResourceBytes(Handle(), MAKEINTRESOURCEA(id), RT_CURSOR);
        ASSERT_NE(raw.data, nullptr) << "no RT_CURSOR " << id;
        EXPECT_EQ(raw.size, bytes) << "the group gives the image's size";
        Reader r(raw);
        CursorImage image;
        image.hotX = r.Word();
        image.hotY = r.Word();
        ASSERT_EQ(r.Dword(), 40u) << "BITMAPINFOHEADER";
        image.width = static_cast<int32_t>(r.Dword());
        // The stored height counts the image and the mask together, so 64 means 32 rows.
        image.height = static_cast<int32_t>(r.Dword()) / 2;
        image.planes = r.Word();
        image.bits = r.Word();
        EXPECT_EQ(r.Dword(), 0u) << "uncompressed";
        r.Dword();  // image size
        r.Dword();
        r.Dword();
        const DWORD colorsUsed = r.Dword();
        r.Dword();
        EXPECT_EQ(image.hotX, 4);
        EXPECT_EQ(image.hotY, 0);
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        EXPECT_EQ(image.planes, 1);
        // Zero colours used means the full palette, 256 entries at 8 bits. Above 8 bits no table
        // is expected.
        const size_t colours = image.bits <= 8 ? (colorsUsed ? colorsUsed : 1u << image.bits) : 0;
        const size_t stride = (32 * image.bits + 31) / 32 * 4;
        // Fatal, because the pointers below and the pixel loops rely on this size. With 256
        // colours it is 4 + 40 + 1024 + 1024 + 128 = 2220 bytes; at 24 bits 3244, at 32 bits 4268.
        ASSERT_EQ(raw.size, 4 + 40 + colours * 4 + stride * 32 + 4 * 32) << "image and mask fill the resource";
        image.pixels = raw.data + 4 + 40 + colours * 4;
        image.mask = image.pixels + stride * 32;
        // A multiset leaves the order of the images open but still notices a depth that occurs
        // twice.
        depths.insert(image.bits);
        images.push_back(image);
    }
    EXPECT_EQ(depths, (std::multiset<WORD>{8, 24, 32})) << "one of 256 colours, two true-colour";

    for (const CursorImage& image : images) {
        SCOPED_TRACE(std::to_string(image.bits) + " bits");
        int transparent = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool clear = image.Transparent(x, y);
                transparent += clear;
                EXPECT_EQ(clear, images[0].Transparent(x, y))
                    << "every depth has the same outline, at " << x << "," << y;
                if (clear) {
                    // The mask keeps the screen's pixel and the image is then XORed onto it, so a
                    // value other than zero would tint or invert the background.
                    EXPECT_EQ(image.Pixel(x, y), 0u) << "the screen shows through unchanged at " << x << "," << y;
                } else if (image.bits == 32) {
                    EXPECT_EQ(image.Pixel(x, y) >> 24, 0xFFu) << "opaque where the mask is, at " << x << "," << y;
                }
            }
        }
        // Between 256 and 768 of the 1024 pixels may be clear.
        EXPECT_GT(transparent, 32 * 32 / 4) << "a hand, not a square";
        EXPECT_LT(transparent, 32 * 32 * 3 / 4);
        EXPECT_FALSE(image.Transparent(4, 0)) << "the hot spot is on the fingertip";
        EXPECT_TRUE(image.Transparent(0, 0));
        EXPECT_TRUE(image.Transparent(31, 0));
    }
}

TEST_P(ModuleResourcesTest, MissingResourcesAreRefusedWithTheirReason) {
    // Cleared first, so that an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(FindResourceA(Handle(), MAKEINTRESOURCEA(999), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(0);
    // The id exists but the type does not, which has its own error code, unlike the missing name
    // above.
    EXPECT_EQ(FindResourceA(Handle(), MAKEINTRESOURCEA(102), RT_GROUP_ICON), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_NE(FindResourceA(Handle(), "#102", RT_DIALOG), nullptr) << "\"#102\" names ordinal 102";
    // The null procedure does not matter: without a template no window is made to call it.
    EXPECT_EQ(CreateDialogParamA(Handle(), MAKEINTRESOURCEA(999), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(uiauto::FindTopLevelWindow("Korvane Utility"), nullptr);
    EXPECT_EQ(LoadCursorA(Handle(), MAKEINTRESOURCEA(102)), nullptr) << "a dialog is no cursor";
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleResourcesTest, ::testing::Values(Module{"program"}, Module{"Korvane.gup"}),
                         [](const ::testing::TestParamInfo<Module>& info) {
                             // Test names may hold letters, digits and underscores, so the dot of
                             // "Korvane.gup" cannot be used.
                             return std::string(info.param.name) == "program" ? std::string("Program")
                                                                              : std::string("KorvaneGup");
                         });

// A null module means the system's cursors to LoadCursorA, the program to FindResourceA.
TEST(NullModuleTest, MeansTheProgramForResourcesButTheSystemForCursors) {
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(102), RT_DIALOG), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(106)), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace
