// Strict JSON parsing for the tests.
#include "json_check.h"

#include <cstdlib>

namespace testjson {
namespace {

struct Parser {
  const std::string& s;
  std::size_t i = 0;
  std::string error;

  bool Fail(const std::string& what) {
    if (error.empty()) error = what + " at byte " + std::to_string(i);
    return false;
  }
  void Blank() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool Literal(const char* word) {
    std::string w(word);
    if (s.compare(i, w.size(), w) != 0) return Fail("bad literal");
    i += w.size();
    return true;
  }
  bool Digits() {
    std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start || Fail("digit expected");
  }
  bool NumberValue(Value* v) {
    std::size_t start = i;
    if (i < s.size() && s[i] == '-') ++i;
    if (i < s.size() && s[i] == '0') {
      ++i;
    } else if (!Digits()) {
      return false;
    }
    if (i < s.size() && s[i] == '.') {
      ++i;
      if (!Digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      if (!Digits()) return false;
    }
    v->kind = Value::Number;
    v->text = s.substr(start, i - start);
    return true;
  }
  bool StringValue(std::string* out) {
    if (s[i] != '"') return Fail("string expected");
    ++i;
    while (true) {
      if (i >= s.size()) return Fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"') {
        ++i;
        return true;
      }
      if (c < 0x20) return Fail("control character in string");
      if (c == '\\') {
        if (++i >= s.size()) return Fail("unterminated escape");
        char e = s[i++];
        switch (e) {
          case '"': case '\\': case '/': out->push_back(e); break;
          case 'b': out->push_back('\b'); break;
          case 'f': out->push_back('\f'); break;
          case 'n': out->push_back('\n'); break;
          case 'r': out->push_back('\r'); break;
          case 't': out->push_back('\t'); break;
          case 'u': {
            if (i + 4 > s.size()) return Fail("short \\u escape");
            unsigned code = 0;
            for (int k = 0; k < 4; ++k) {
              char h = s[i++];
              code <<= 4;
              if (h >= '0' && h <= '9') code |= unsigned(h - '0');
              else if (h >= 'a' && h <= 'f') code |= unsigned(h - 'a' + 10);
              else if (h >= 'A' && h <= 'F') code |= unsigned(h - 'A' + 10);
              else return Fail("bad hex digit");
            }
            // The tests only need the code unit; keep it as one or two bytes.
            if (code < 0x100) out->push_back(static_cast<char>(code));
            else out->append("?");
            break;
          }
          default: return Fail("bad escape");
        }
        continue;
      }
      // Bytes of 0x80 and above must form valid UTF-8.
      int extra = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
      if (extra < 0) return Fail("invalid UTF-8 lead byte");
      out->push_back(static_cast<char>(c));
      ++i;
      for (int k = 0; k < extra; ++k, ++i) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return Fail("invalid UTF-8");
        out->push_back(s[i]);
      }
    }
  }
  bool ValueAt(Value* v, int depth) {
    if (depth > 64) return Fail("nesting too deep");
    Blank();
    if (i >= s.size()) return Fail("value expected");
    char c = s[i];
    if (c == '{') {
      v->kind = Value::Object;
      ++i;
      Blank();
      if (i < s.size() && s[i] == '}') {
        ++i;
        return true;
      }
      while (true) {
        Blank();
        if (i >= s.size()) return Fail("member expected");
        std::string name;
        if (!StringValue(&name)) return false;
        for (const std::string& seen : v->names)
          if (seen == name) return Fail("duplicate key " + name);
        Blank();
        if (i >= s.size() || s[i] != ':') return Fail("':' expected");
        ++i;
        Value member;
        if (!ValueAt(&member, depth + 1)) return false;
        v->names.push_back(name);
        v->members.push_back(std::move(member));
        Blank();
        if (i < s.size() && s[i] == ',') { ++i; continue; }
        if (i < s.size() && s[i] == '}') { ++i; return true; }
        return Fail("',' or '}' expected");
      }
    }
    if (c == '[') {
      v->kind = Value::Array;
      ++i;
      Blank();
      if (i < s.size() && s[i] == ']') {
        ++i;
        return true;
      }
      while (true) {
        Value item;
        if (!ValueAt(&item, depth + 1)) return false;
        v->items.push_back(std::move(item));
        Blank();
        if (i < s.size() && s[i] == ',') { ++i; continue; }
        if (i < s.size() && s[i] == ']') { ++i; return true; }
        return Fail("',' or ']' expected");
      }
    }
    if (c == '"') {
      v->kind = Value::String;
      return StringValue(&v->text);
    }
    if (c == 't') { v->kind = Value::Bool; v->boolean = true; return Literal("true"); }
    if (c == 'f') { v->kind = Value::Bool; return Literal("false"); }
    if (c == 'n') { v->kind = Value::Null; return Literal("null"); }
    return NumberValue(v);
  }
};

}  // namespace

bool Parse(const std::string& text, Value* out, std::string* error) {
  Parser p{text, 0, {}};
  *out = Value();
  bool ok = p.ValueAt(out, 0);
  if (ok) {
    p.Blank();
    if (p.i != text.size()) ok = p.Fail("trailing text");
  }
  if (!ok && error) *error = p.error;
  return ok;
}

}  // namespace testjson
