// CStr: the host's 8-bit string. TSTR is the same type (the host is built without Unicode).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CStr {
public:
    CStr() = default;
    CStr(const char* s) : s_(s ? s : "") {}
    CStr(std::string s) : s_(std::move(s)) {}
    CStr(std::string_view s) : s_(s) {}

    const char* data() const { return s_.c_str(); }
    operator const char*() const { return s_.c_str(); }
    int Length() const { return static_cast<int>(s_.size()); }
    int length() const { return Length(); }
    bool isNull() const { return s_.empty(); }
    void Resize(int n) { s_.resize(n < 0 ? 0 : static_cast<std::size_t>(n), ' '); }

    CStr& operator=(const char* s) {
        s_ = s ? s : "";
        return *this;
    }
    CStr& operator+=(const CStr& o) {
        s_ += o.s_;
        return *this;
    }
    CStr& operator+=(const char* s) {
        if (s) s_ += s;
        return *this;
    }
    CStr operator+(const CStr& o) const { return CStr(s_ + o.s_); }
    bool operator==(const CStr& o) const { return s_ == o.s_; }
    bool operator!=(const CStr& o) const { return s_ != o.s_; }
    bool operator==(const char* o) const { return s_ == (o ? o : ""); }
    bool operator<(const CStr& o) const { return s_ < o.s_; }
    char& operator[](int i) { return s_[static_cast<std::size_t>(i)]; }
    char operator[](int i) const { return s_[static_cast<std::size_t>(i)]; }

    void Assign(std::string_view s) { s_.assign(s.data(), s.size()); }  // ours: keeps the storage
    const std::string& str() const { return s_; }                       // ours: the text as std::string
    std::string& Text() { return s_; }                                  // ours: the text to change in place

private:
    std::string s_;
};

typedef CStr TSTR;
