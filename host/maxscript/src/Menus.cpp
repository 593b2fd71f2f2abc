// Menus: menuMan, its quad menus and items, and the settings file that keeps them.
//
// The file holds one record per line, fields separated by '|', each field percent-encoded:
//   context|<id>                              a registered menu context
//   item|<quad>|<menu>|sep                    a separator in menu <menu> of quad <quad>
//   item|<quad>|<menu>|action|<macro>|<category>
// Items are listed in menu order.
#include "Menus.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "interface.h"
#include "Macros.h"
#include "MaxScriptHost.h"
#include "maxtypes.h"
#include "Values.h"

namespace maxscript {

namespace {

struct Item {
    bool separator = false;
    std::string macro, category;
};

struct Menus {
    bool loaded = false;
    bool explicitFile = false;
    std::string file;
    std::set<long long> contexts;
    std::map<std::pair<std::string, int>, std::vector<Item>> menus;  // (quad lower-case, index)
};

Menus& state() {
    static auto* m = new Menus;
    return *m;
}

std::string encode(const std::string& s) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if (c == '%' || c == '|' || c < 0x20 || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string decode(const std::string& s) {
    std::string out;
    auto hexv = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexv(s[i + 1]) >= 0 && hexv(s[i + 2]) >= 0) {
            out += static_cast<char>(hexv(s[i + 1]) * 16 + hexv(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == '|') {
            f.push_back(decode(cur));
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    f.push_back(decode(cur));
    return f;
}

std::string defaultFile() {
    Interface* ip = GetCOREInterface();
    const char* dir = ip ? ip->GetDir(APP_STARTUPSCRIPTS_DIR) : "";
    std::string d = dir ? dir : "";
    if (d.empty()) return "";
    while (!d.empty() && (d.back() == '/' || d.back() == '\\')) d.pop_back();
    std::size_t cut = d.find_last_of("/\\");
    std::string parent = cut == std::string::npos ? "." : d.substr(0, cut);
    if (parent.empty()) parent = "/";
#ifdef _WIN32
    const char sep = '\\';
#else
    const char sep = '/';
#endif
    return parent + sep + "maxhost-menus.ini";
}

Menus& loaded() {
    Menus& m = state();
    if (m.loaded) return m;
    m.loaded = true;
    if (!m.explicitFile) m.file = defaultFile();
    if (m.file.empty()) return m;
    std::ifstream in(m.file, std::ios::binary);
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line) && ++lines < 100000) {
        auto f = split(line);
        if (f.size() == 2 && f[0] == "context") {
            m.contexts.insert(std::strtoll(f[1].c_str(), nullptr, 10));
        } else if (f.size() >= 4 && f[0] == "item") {
            Item it;
            it.separator = f[3] == "sep";
            if (!it.separator) {
                if (f.size() != 6 || f[3] != "action") continue;
                it.macro = f[4];
                it.category = f[5];
            }
            m.menus[{lower(f[1]), std::atoi(f[2].c_str())}].push_back(it);
        }
    }
    return m;
}

void save() {
    Menus& m = state();
    if (m.file.empty()) return;
    std::ostringstream out;
    for (long long c : m.contexts) out << "context|" << c << "\n";
    for (auto& [key, items] : m.menus)
        for (auto& it : items) {
            out << "item|" << encode(key.first) << "|" << key.second << "|";
            if (it.separator) out << "sep\n";
            else out << "action|" << encode(it.macro) << "|" << encode(it.category) << "\n";
        }
    std::ofstream f(m.file, std::ios::binary | std::ios::trunc);
    f << out.str();
}

std::string titleOf(const Item& it) {
    if (it.separator) return "-";
    const std::string* text = macroButtonText(it.category, it.macro);
    return text && !text->empty() ? *text : it.macro;
}

class MenuItemValue final : public ScriptValue {
public:
    explicit MenuItemValue(Item it) : item_(std::move(it)) {}
    const char* class_name() const override { return "MixinInterface"; }
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override { out += "<MixinInterface:menuItem>"; }
    const Item& menuItem() const { return item_; }

private:
    Item item_;
};

ValueRef method(const std::string& name, NativeFunction fn) {
    return ValueRef(new NativeFunctionValue(name, std::move(fn)));
}

void noArgs(const char* fn, const CallArgs& a) {
    if (!a.positional.empty()) throw ArgCountError(fn, 0, static_cast<int>(a.positional.size()));
}

ValueRef MenuItemValue::getProperty(const std::string& name) {
    Item it = item_;
    if (name == "gettitle")
        return method("getTitle", [it](const CallArgs& a) -> Value* {
            noArgs("getTitle", a);
            return makeString(titleOf(it)).detach();
        });
    if (name == "getisseparator")
        return method("getIsSeparator", [it](const CallArgs& a) -> Value* {
            noArgs("getIsSeparator", a);
            return boolValue(it.separator).detach();
        });
    return nullptr;
}

class MenuValue final : public ScriptValue {
public:
    MenuValue(std::string quad, int index) : quad_(std::move(quad)), index_(index) {}
    const char* class_name() const override { return "MixinInterface"; }
    void printTo(std::string& out, bool, int) const override { out += "<MixinInterface:menu>"; }
    ValueRef getProperty(const std::string& name) override {
        auto key = std::make_pair(quad_, index_);
        if (name == "additem")
            return method("addItem", [key](const CallArgs& a) -> Value* {
                if (a.positional.size() != 2) throw ArgCountError("addItem", 2, static_cast<int>(a.positional.size()));
                auto* item = dynamic_cast<MenuItemValue*>(a.positional[0]);
                if (!item) throw ConversionError(a.positional[0], "MenuItem");
                int pos = a.positional[1]->to_int();
                auto& items = loaded().menus[key];
                if (items.size() >= 10000) throw RuntimeError("addItem: menu is full");
                if (pos < 0 || static_cast<std::size_t>(pos) > items.size() || pos == 0)
                    items.push_back(item->menuItem());
                else items.insert(items.begin() + (pos - 1), item->menuItem());
                save();
                return &true_value;
            });
        if (name == "numitems")
            return method("numItems", [key](const CallArgs& a) -> Value* {
                noArgs("numItems", a);
                return makeInt(static_cast<long long>(loaded().menus[key].size())).detach();
            });
        if (name == "getitem")
            return method("getItem", [key](const CallArgs& a) -> Value* {
                if (a.positional.size() != 1) throw ArgCountError("getItem", 1, static_cast<int>(a.positional.size()));
                int i = a.positional[0]->to_int();
                auto& items = loaded().menus[key];
                if (i < 1 || static_cast<std::size_t>(i) > items.size()) return &undefined;
                return new MenuItemValue(items[static_cast<std::size_t>(i - 1)]);
            });
        if (name == "removeitembyposition")
            return method("removeItemByPosition", [key](const CallArgs& a) -> Value* {
                if (a.positional.size() != 1)
                    throw ArgCountError("removeItemByPosition", 1, static_cast<int>(a.positional.size()));
                int i = a.positional[0]->to_int();
                auto& items = loaded().menus[key];
                if (i < 1 || static_cast<std::size_t>(i) > items.size()) return &false_value;
                items.erase(items.begin() + (i - 1));
                save();
                return &true_value;
            });
        return nullptr;
    }

private:
    std::string quad_;
    int index_;
};

class QuadMenuValue final : public ScriptValue {
public:
    explicit QuadMenuValue(std::string name) : name_(std::move(name)) {}
    const char* class_name() const override { return "MixinInterface"; }
    void printTo(std::string& out, bool, int) const override { out += "<MixinInterface:quadMenu>"; }
    ValueRef getProperty(const std::string& name) override {
        std::string quad = name_;
        if (name == "getmenu")
            return method("getMenu", [quad](const CallArgs& a) -> Value* {
                if (a.positional.size() != 1) throw ArgCountError("getMenu", 1, static_cast<int>(a.positional.size()));
                int i = a.positional[0]->to_int();
                if (i < 1 || i > 4) return &undefined;  // a quad menu has four menus
                return new MenuValue(quad, i);
            });
        return nullptr;
    }

private:
    std::string name_;
};

const char* const kQuadContexts[] = {
    "nonepressed",        "shiftpressed",           "altpressed",           "controlpressed",
    "shiftandaltpressed", "shiftandcontrolpressed", "controlandaltpressed", "shiftandaltandcontrolpressed"};

void defineMenus() {
    DefineStructFunction("menuMan", "getViewportRightClickMenu", [](const CallArgs& a) -> Value* {
        if (a.positional.size() != 1)
            throw ArgCountError("getViewportRightClickMenu", 1, static_cast<int>(a.positional.size()));
        auto* n = dynamic_cast<NameValue*>(a.positional[0]);
        if (!n) throw ConversionError(a.positional[0], "Name");
        for (const char* q : kQuadContexts)
            if (lower(n->str()) == q) return new QuadMenuValue(q);
        throw RuntimeError("getViewportRightClickMenu: unknown context #" + n->str());
    });
    DefineStructFunction("menuMan", "registerMenuContext", [](const CallArgs& a) -> Value* {
        if (a.positional.size() != 1)
            throw ArgCountError("registerMenuContext", 1, static_cast<int>(a.positional.size()));
        auto* i = dynamic_cast<IntegerValue*>(a.positional[0]);
        if (!i) throw ConversionError(a.positional[0], "Integer");
        Menus& m = loaded();
        bool fresh = m.contexts.insert(i->value()).second;
        if (fresh) save();
        return boolValue(fresh).detach();
    });
    DefineStructFunction("menuMan", "createActionItem", [](const CallArgs& a) -> Value* {
        if (a.positional.size() != 2) throw ArgCountError("createActionItem", 2, static_cast<int>(a.positional.size()));
        Item it;
        it.macro = printed(a.positional[0], false);
        it.category = printed(a.positional[1], false);
        return new MenuItemValue(it);
    });
    DefineStructFunction("menuMan", "createSeparatorItem", [](const CallArgs& a) -> Value* {
        noArgs("createSeparatorItem", a);
        Item it;
        it.separator = true;
        return new MenuItemValue(it);
    });
    DefineStructFunction("menuMan", "updateMenuBar", [](const CallArgs&) -> Value* { return &ok; });
    OnReset([] {
        Menus& m = state();
        m.loaded = false;
        m.contexts.clear();
        m.menus.clear();
    });
}

FunctionLibrary library(defineMenus);

}  // namespace

void setMenuFile(const std::string& path) {
    Menus& m = state();
    m.explicitFile = true;
    m.file = path;
    m.loaded = false;
    m.contexts.clear();
    m.menus.clear();
}

void useDefaultMenuFile() {
    setMenuFile("");
    state().explicitFile = false;
}

std::string menuFile() { return loaded().file; }

std::vector<std::string> quadMenuTitles(const std::string& quad, int menuIndex) {
    std::vector<std::string> out;
    auto& menus = loaded().menus;
    auto it = menus.find({lower(quad), menuIndex});
    if (it == menus.end()) return out;
    for (auto& item : it->second) out.push_back(titleOf(item));
    return out;
}

}  // namespace maxscript
