// Dialog template reader. Fields are little-endian and WORD-aligned; every item starts on a
// DWORD boundary measured from the start of the template.
#include "DialogTemplate.h"

namespace standin {
namespace {

// Turns the raw bytes of a dialog template into a DialogTemplate, reading strictly front to back.
// ParseDialogTemplate takes the header, the optional font block and then the items through one
// Reader, whose position and first error are shared by every step. A read returns false once the
// bytes run out, and callers chain reads with && so that parsing stops at the first failure.
// Fields must be read in their stored order, since only the position says which one comes next.
class Reader {
public:
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    bool word(WORD& v) {
        // pos_ never exceeds size_, so this subtraction cannot wrap.
        if (size_ - pos_ < 2) return fail("ends inside a 16-bit field");
        v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool dword(DWORD& v) {
        WORD lo = 0, hi = 0;
        if (!word(lo) || !word(hi)) return false;
        v = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
        return true;
    }
    bool shortValue(short& v) {
        WORD w = 0;
        if (!word(w)) return false;
        // Coordinates are signed: 0xFFF6 comes out as -10.
        v = static_cast<short>(w);
        return true;
    }
    bool byte(BYTE& v) {
        if (size_ - pos_ < 1) return fail("ends inside an 8-bit field");
        v = data_[pos_++];
        return true;
    }
    bool string(std::string& out) {
        out.clear();
        for (;;) {
            WORD c = 0;
            if (!word(c)) return fail("ends inside a string");
            if (c == 0) return true;
            out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
        }
    }
    bool szOrOrdinal(SzOrOrdinal& out) {
        out = SzOrOrdinal{};
        WORD first = 0;
        if (!word(first)) return false;
        if (first == 0x0000) return true;
        if (first == 0xFFFF) {
            out.isOrdinal = true;
            return word(out.ordinal);
        }
        // The word just read is the string's first character, so step back and let string() read
        // it again.
        pos_ -= 2;
        return string(out.text);
    }
    bool bytes(size_t n, std::vector<BYTE>& out) {
        if (size_ - pos_ < n) return fail("ends inside an item's creation data");
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }
    bool alignDword() {
        // Rounds up to a multiple of four: 45 becomes 48, and 48 stays 48.
        size_t aligned = (pos_ + 3) & ~static_cast<size_t>(3);
        if (aligned > size_) return fail("ends before an item");
        pos_ = aligned;
        return true;
    }
    bool fail(const char* why) {
        // Keeps the first reason, so the inner read that failed is reported and not its caller's
        // broader message.
        if (error_.empty()) error_ = std::string("dialog template ") + why + " at byte " + std::to_string(pos_);
        return false;
    }
    const std::string& error() const { return error_; }

private:
    const BYTE* data_;
    size_t size_;
    size_t pos_ = 0;
    std::string error_;
};

bool readItem(Reader& r, bool extended, DialogItemTemplate& item) {
    if (!r.alignDword()) return false;
    if (extended) {
        // The extended form stores exStyle before style; the classic form has them the other way
        // round.
        if (!r.dword(item.helpId) || !r.dword(item.exStyle) || !r.dword(item.style)) return false;
    } else {
        if (!r.dword(item.style) || !r.dword(item.exStyle)) return false;
    }
    if (!r.shortValue(item.x) || !r.shortValue(item.y) || !r.shortValue(item.cx) || !r.shortValue(item.cy))
        return false;
    if (extended) {
        if (!r.dword(item.id)) return false;
    } else {
        WORD id = 0;
        if (!r.word(id)) return false;
        // Widened without a sign, so 0xFFFF becomes 0x0000FFFF.
        item.id = id;
    }
    if (!r.szOrOrdinal(item.windowClass) || !r.szOrOrdinal(item.title)) return false;
    WORD extraCount = 0;
    if (!r.word(extraCount)) return false;
    return r.bytes(extraCount, item.extra);
}

}  // namespace

bool ParseDialogTemplate(const void* bytes, size_t size, DialogTemplate& out, std::string* error) {
    out = DialogTemplate{};
    if (!bytes) {
        if (error) *error = "dialog template is null";
        return false;
    }
    Reader r(static_cast<const BYTE*>(bytes), size);
    WORD version = 0, signature = 0;
    bool ok = r.word(version) && r.word(signature);
    if (ok) {
        // Both words must match; otherwise they are the halves of a classic style, as 0x0040 and
        // 0x90C8 give 0x90C80040.
        out.extended = version == 1 && signature == 0xFFFF;
        if (out.extended) {
            ok = r.dword(out.helpId) && r.dword(out.exStyle) && r.dword(out.style);
        } else {
            // Classic template: the first DWORD was the style.
            out.style = static_cast<DWORD>(version) | (static_cast<DWORD>(signature) << 16);
            ok = r.dword(out.exStyle);
        }
    }
    WORD count = 0;
    ok = ok && r.word(count) && r.shortValue(out.x) && r.shortValue(out.y) && r.shortValue(out.cx) &&
         r.shortValue(out.cy);
    ok = ok && r.szOrOrdinal(out.menu) && r.szOrOrdinal(out.windowClass) && r.string(out.title);
    if (ok && (out.style & DS_SETFONT)) {
        out.hasFont = true;
        ok = r.word(out.pointSize);
        // The two bytes together fill one WORD, which keeps the typeface WORD-aligned.
        if (ok && out.extended) ok = r.word(out.weight) && r.byte(out.italic) && r.byte(out.charset);
        ok = ok && r.string(out.typeface);
    }
    for (WORD i = 0; ok && i < count; ++i) {
        DialogItemTemplate item;
        ok = readItem(r, out.extended, item);
        // After a failure out still holds the header and the items read so far, so callers must
        // check the result.
        if (ok) out.items.push_back(std::move(item));
    }
    if (!ok && error) *error = r.error();
    return ok;
}

}  // namespace standin
