// Evaluator: walks the syntax tree; one static function per kind of node.
#include <cmath>
#include <limits>

#include "Interp.h"
#include "maxexception.h"

namespace maxscript {

namespace {

// Evaluates the tree by recursion: Eval::eval switches on the node's kind and computes the result
// in place or passes the node to a helper, which calls eval again for the children. Every eval
// call passes a depth guard and a step count first. Locals live in the scopes of the newest frame,
// which blocks and for loops open and close through ScopeGuard. Exit, continue and return travel
// as C++ exceptions; the loops catch the first two, and those guards keep the scopes balanced
// while they unwind.
constexpr int kMaxEvalDepth = 1500;

struct DepthGuard {
    DepthGuard(int& d, int limit) : d_(d) {
        // A constructor that throws gets no destructor call, so the increment is undone by hand.
        // With a limit of 1500, the 1501st nested level is refused and the counter goes back to
        // 1500.
        if (++d_ > limit) {
            --d_;
            throw RuntimeError("stack overflow");
        }
    }
    ~DepthGuard() { --d_; }
    int& d_;
};

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic and wraps: the
// largest long long plus 1 gives the smallest.
long long wrapAdd(long long a, long long b) {
    return static_cast<long long>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}
long long wrapSub(long long a, long long b) {
    return static_cast<long long>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}
long long wrapMul(long long a, long long b) {
    return static_cast<long long>(static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b));
}

const char* opText(Tok op) {
    switch (op) {
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::Caret: return "^";
    case Tok::Less: return "<";
    case Tok::LessEqual: return "<=";
    case Tok::Greater: return ">";
    case Tok::GreaterEqual: return ">=";
    default: return "?";
    }
}

[[noreturn]] void noFunction(Tok op, Value* v) {
    throw MAXScriptException(std::string("-- No \"\"") + opText(op) + "\"\" function for " + describe(v));
}

// The left operand picks the rules. A string allows only plus and needs a string on the right; a
// number needs a number. Two integers stay integer, and any float makes the whole operation
// floating: 7 / 2 gives 3, 7 / 2.0 gives 3.5.
ValueRef arithmetic(Tok op, Value* a, Value* b) {
    if (auto* sa = dynamic_cast<StringValue*>(a)) {
        if (op != Tok::Plus) noFunction(op, a);
        auto* sb = dynamic_cast<StringValue*>(b);
        if (!sb) throw ConversionError(b, "String");
        // Tested before joining, so a result over the limit is never allocated.
        if (sa->str().size() + sb->str().size() > maxStringBytes())
            throw RuntimeError("String too long (" + std::to_string(sa->str().size() + sb->str().size()) + " bytes)");
        return makeString(sa->str() + sb->str());
    }
    if (!isNumber(a)) noFunction(op, a);
    if (!isNumber(b)) throw ConversionError(b, "Float");
    auto* ia = dynamic_cast<IntegerValue*>(a);
    auto* ib = dynamic_cast<IntegerValue*>(b);
    if (ia && ib) {
        long long x = ia->value(), y = ib->value();
        switch (op) {
        case Tok::Plus: return makeInt(wrapAdd(x, y));
        case Tok::Minus: return makeInt(wrapSub(x, y));
        case Tok::Star: return makeInt(wrapMul(x, y));
        case Tok::Slash:
            if (y == 0) throw RuntimeError("Integer divide by zero");
            // Dividing the smallest long long by -1 overflows and traps on common processors.
            // Subtracting from zero gives the same answer for other values and wraps for that one.
            if (y == -1) return makeInt(wrapSub(0, x));
            return makeInt(x / y);
        case Tok::Caret: {
            double r = std::pow(static_cast<double>(x), static_cast<double>(y));
            // Below 9.0e15 a double holds every whole number exactly, so the cast loses nothing. 2
            // ^ 10 gives the integer 1024, while 2 ^ 60 and 2 ^ -1 stay floats.
            if (y >= 0 && std::fabs(r) < 9.0e15) return makeInt(static_cast<long long>(r));
            return makeFloat(r);
        }
        default: break;
        }
    }
    double x = numberOf(a), y = numberOf(b);
    switch (op) {
    case Tok::Plus: return makeFloat(x + y);
    case Tok::Minus: return makeFloat(x - y);
    case Tok::Star: return makeFloat(x * y);
    case Tok::Slash:
        if (y == 0) throw RuntimeError("Divide by zero");
        return makeFloat(x / y);
    case Tok::Caret: return makeFloat(std::pow(x, y));
    default: break;
    }
    noFunction(op, a);
}

ValueRef compare(Tok op, Value* a, Value* b) {
    // Equality raises no conversion error here for operands of different types: the same object is
    // equal at once, and otherwise the left object's equals() decides. A left value with no object
    // form equals only itself.
    if (op == Tok::Equal || op == Tok::NotEqual) {
        bool eq = a == b;
        if (!eq) {
            if (auto* o = asObject(a)) eq = o->equals(b);
        }
        return boolValue(op == Tok::Equal ? eq : !eq);
    }
    int c;
    if (isNumber(a)) {
        if (!isNumber(b)) throw ConversionError(b, "Float");
        double x = numberOf(a), y = numberOf(b);
        c = x < y ? -1 : (x > y ? 1 : 0);
    } else if (auto* sa = dynamic_cast<StringValue*>(a)) {
        auto* sb = dynamic_cast<StringValue*>(b);
        if (!sb) throw ConversionError(b, "String");
        // Strings are ordered byte by byte, so case matters: "Z" comes before "a".
        c = sa->str().compare(sb->str());
    } else {
        noFunction(op, a);
    }
    switch (op) {
    case Tok::Less: return boolValue(c < 0);
    case Tok::LessEqual: return boolValue(c <= 0);
    case Tok::Greater: return boolValue(c > 0);
    default: return boolValue(c >= 0);
    }
}

// Only a real boolean is accepted; numbers, strings and undefined throw. The what text names the
// construct in the message.
bool truth(Value* v, const char* what) {
    if (auto* b = dynamic_cast<BoolValue*>(v)) return b->value();
    throw TypeError(std::string(what) + " does not evaluate to true or false, got: " + describe(v));
}

// Turns a script index, which starts at 1, into an offset that starts at 0. Floats are cut toward
// zero first, so 2.9 becomes 2 and then offset 1, while 0.5 becomes 0 and is refused.
std::size_t indexOf(Value* idx) {
    long long i;
    if (auto* iv = dynamic_cast<IntegerValue*>(idx)) i = iv->value();
    else if (auto* fv = dynamic_cast<FloatValue*>(idx)) {
        // Phrased as a negated range test so that NaN, which fails both comparisons, is refused
        // too. The bounds also keep the cast below within long long.
        if (!(fv->value() >= -1e15 && fv->value() <= 1e15))
            throw RuntimeError("Array index out of bounds: " + describe(idx));
        i = static_cast<long long>(fv->value());
    } else throw ConversionError(idx, "Integer");
    if (i < 1) throw RuntimeError("Array index must be a positive number, got: " + std::to_string(i));
    return static_cast<std::size_t>(i - 1);
}

}  // namespace

struct Eval {
    static ValueRef eval(Interp& in, const Node& n) {
        DepthGuard depth(in.evalDepth_, kMaxEvalDepth);
        in.step();
        switch (n.kind) {
        case NodeKind::Literal: return n.literal;
        case NodeKind::Var: return in.lookup(n.name);
        case NodeKind::Path: return in.resolvePath ? in.resolvePath(in, n.name) : ValueRef(&undefined);
        case NodeKind::ArrayLit: return arrayLit(in, n);
        case NodeKind::Block: return block(in, n);
        case NodeKind::Call: return call(in, n);
        case NodeKind::Prop: return prop(in, n);
        case NodeKind::Index: return index(in, n);
        case NodeKind::Neg: return neg(in, n);
        case NodeKind::Binary: {
            // Both operands are evaluated, left before right, before either type is checked, so
            // side effects on the right happen even if the operator then fails.
            ValueRef a = eval(in, *n.kids[0]);
            ValueRef b = eval(in, *n.kids[1]);
            if (n.op == Tok::Equal || n.op == Tok::NotEqual || n.op == Tok::Less || n.op == Tok::LessEqual ||
                n.op == Tok::Greater || n.op == Tok::GreaterEqual)
                return compare(n.op, a.get(), b.get());
            return arithmetic(n.op, a.get(), b.get());
        }
        case NodeKind::And: {
            // The right side is evaluated only if the left is true. Thus "false and 5" gives
            // false, but "true and 5" throws because 5 is not a boolean.
            if (!truth(eval(in, *n.kids[0]).get(), "and")) return boolValue(false);
            return boolValue(truth(eval(in, *n.kids[1]).get(), "and"));
        }
        case NodeKind::Or: {
            if (truth(eval(in, *n.kids[0]).get(), "or")) return boolValue(true);
            return boolValue(truth(eval(in, *n.kids[1]).get(), "or"));
        }
        case NodeKind::Not: return boolValue(!truth(eval(in, *n.kids[0]).get(), "not"));
        case NodeKind::Assign: return assign(in, n);
        // A false test without an else branch gives undefined.
        case NodeKind::If: {
            if (truth(eval(in, *n.kids[0]).get(), "if test")) return eval(in, *n.kids[1]);
            if (n.kids.size() > 2) return eval(in, *n.kids[2]);
            return ValueRef(&undefined);
        }
        case NodeKind::For: return forLoop(in, n);
        case NodeKind::While: return whileLoop(in, n);
        case NodeKind::DoWhile: return doLoop(in, n);
        case NodeKind::Try: return tryCatch(in, n);
        case NodeKind::FnDef: {
            // A function made in a block or function keeps the locals it sees there, its own
            // name among them.
            std::string name = lower(n.name);
            // Has to come before captureHere(), so that the captured scopes already contain the
            // name and the body can call itself.
            in.declareForDefinition(name);
            // The pointer aliases owner_, so a function value keeps the whole parsed text alive,
            // not just its own node.
            ValueRef fn(new FunctionValue(std::shared_ptr<const Node>(in.owner_, &n), in.owner_, in.captureHere(),
                                          in.currentSelf()));
            in.assignVar(name, fn);
            return fn;
        }
        case NodeKind::StructDef: {
            ValueRef def(new StructDefValue(std::shared_ptr<const Node>(in.owner_, &n), in.owner_, in.captureHere()));
            in.assignVar(lower(n.name), def);
            return def;
        }
        case NodeKind::Decl: return decl(in, n);
        case NodeKind::Return: {
            // A bare return carries ok, not undefined.
            ValueRef v = n.kids.empty() ? ValueRef(&ok) : eval(in, *n.kids[0]);
            throw ReturnSignal{v};
        }
        case NodeKind::Exit: throw ExitSignal{};
        case NodeKind::Continue: throw ContinueSignal{};
        case NodeKind::Macro:
            if (!in.defineMacro) throw RuntimeError("macroscript definitions are not available");
            // The owner goes along so that the handler can keep the body alive after this text has
            // finished running.
            return in.defineMacro(in, n, in.owner_);
        case NodeKind::MaxCommand:
            if (!in.maxCommand) throw RuntimeError("max commands are not available");
            return in.maxCommand(in, n.params);
        case NodeKind::As: return convert(in, eval(in, *n.kids[0]), n.name);
        case NodeKind::Case: return caseExpr(in, n);
        }
        return ValueRef(&undefined);
    }

    // Pops in the destructor, so the scope also closes when an exception passes through. Both ends
    // use the newest frame, so a frame pushed in between must be gone again by then.
    struct ScopeGuard {
        explicit ScopeGuard(Interp& in) : in_(in) { in_.frames_.back().scopes.emplace_back(); }
        ~ScopeGuard() { in_.frames_.back().scopes.pop_back(); }
        Interp& in_;
    };

    static ValueRef arrayLit(Interp& in, const Node& n) {
        Ref<ArrayValue> a(new ArrayValue);
        for (auto& k : n.kids) a->append(eval(in, *k));
        return a;
    }

    static ValueRef block(Interp& in, const Node& n) {
        ScopeGuard scope(in);
        // An empty block evaluates to this undefined.
        ValueRef last(&undefined);
        for (auto& k : n.kids) last = eval(in, *k);
        return last;
    }

    // The function expression is evaluated first, then positional arguments, then keyword ones,
    // each group in source order. CallArgs carries raw pointers only, so hold must live until
    // callValue returns.
    static ValueRef call(Interp& in, const Node& n) {
        ValueRef fn = eval(in, *n.kids[0]);
        CallArgs args;
        std::vector<ValueRef> hold;  // keeps the argument values alive for the call
        hold.reserve(n.kids.size() + n.keys.size());
        for (std::size_t i = 1; i < n.kids.size(); ++i) {
            hold.push_back(eval(in, *n.kids[i]));
            args.positional.push_back(hold.back().get());
        }
        for (auto& k : n.keys) {
            hold.push_back(eval(in, *k.second));
            args.keywords.emplace_back(k.first, hold.back().get());
        }
        // A static string gives both arms of the conditional a lasting object, so shown binds to
        // it without a copy. Only calls through a variable or property have a name to show.
        static const std::string kNoName;
        const std::string& shown =
            n.kids[0]->kind == NodeKind::Var || n.kids[0]->kind == NodeKind::Prop ? n.kids[0]->name : kNoName;
        return in.callValue(fn.get(), args, shown);
    }

    static ValueRef prop(Interp& in, const Node& n) {
        ValueRef obj = eval(in, *n.kids[0]);
        ValueRef v;
        // A null result means that the property does not exist; one that exists but has no value
        // has to return the undefined object.
        if (auto* o = asObject(obj.get())) v = o->getProperty(n.name);
        if (!v) throw MAXScriptException("-- Unknown property: \"" + n.name + "\" in " + describe(obj.get()));
        return v;
    }

    // Where item() has nothing to return, an array reads as undefined while other collections
    // throw. The message adds 1 back to show the index as the script wrote it.
    static ValueRef index(Interp& in, const Node& n) {
        ValueRef obj = eval(in, *n.kids[0]);
        ValueRef idx = eval(in, *n.kids[1]);
        auto* o = asObject(obj.get());
        if (!o || !o->isCollection()) throw MAXScriptException("-- No \"\"get\"\" function for " + describe(obj.get()));
        std::size_t i = indexOf(idx.get());
        ValueRef v = o->item(i);
        if (!v) {
            if (dynamic_cast<ArrayValue*>(o)) return ValueRef(&undefined);
            throw RuntimeError("Index out of range: " + std::to_string(i + 1) + " in " + describe(obj.get()));
        }
        return v;
    }

    static ValueRef neg(Interp& in, const Node& n) {
        ValueRef v = eval(in, *n.kids[0]);
        // Negating the smallest long long wraps back to itself.
        if (auto* i = dynamic_cast<IntegerValue*>(v.get())) return makeInt(wrapSub(0, i->value()));
        if (auto* f = dynamic_cast<FloatValue*>(v.get())) return makeFloat(-f->value());
        throw MAXScriptException("-- No \"\"-\"\" function for " + describe(v.get()));
    }

    // The right side is evaluated before the old value is read. In "x += f()", if f sets x to 10
    // and returns 1, the result is 11 whatever x was before. The assigned value is also the value
    // of the expression.
    static ValueRef assign(Interp& in, const Node& n) {
        const Node& target = *n.kids[0];
        auto combine = [&](ValueRef old, ValueRef rhs) -> ValueRef {
            switch (n.op) {
            case Tok::PlusAssign: return arithmetic(Tok::Plus, old.get(), rhs.get());
            case Tok::MinusAssign: return arithmetic(Tok::Minus, old.get(), rhs.get());
            case Tok::StarAssign: return arithmetic(Tok::Star, old.get(), rhs.get());
            case Tok::SlashAssign: return arithmetic(Tok::Slash, old.get(), rhs.get());
            default: return rhs;
            }
        };
        if (target.kind == NodeKind::Var) {
            ValueRef rhs = eval(in, *n.kids[1]);
            ValueRef v = n.op == Tok::Assign ? rhs : combine(in.lookup(target.name), rhs);
            in.assignVar(target.name, v);
            return v;
        }
        ValueRef obj = eval(in, *target.kids[0]);
        // May be null for a value without an object form. The checks come later, after the right
        // side has been evaluated, so its side effects happen even when the assignment then fails.
        auto* o = asObject(obj.get());
        if (target.kind == NodeKind::Prop) {
            ValueRef rhs = eval(in, *n.kids[1]);
            ValueRef v = rhs;
            if (n.op != Tok::Assign) {
                ValueRef old = o ? o->getProperty(target.name) : ValueRef();
                // A compound assignment cannot create a property: with no old value to combine, it
                // throws before setProperty is reached.
                if (!old)
                    throw MAXScriptException("-- Unknown property: \"" + target.name + "\" in " + describe(obj.get()));
                v = combine(old, rhs);
            }
            if (!o || !o->setProperty(target.name, v))
                throw MAXScriptException("-- Unknown property: \"" + target.name + "\" in " + describe(obj.get()));
            return v;
        }
        // The order is collection, index, right side, and only then the check that the target is a
        // collection.
        ValueRef idx = eval(in, *target.kids[1]);
        ValueRef rhs = eval(in, *n.kids[1]);
        if (!o || !o->isCollection()) throw MAXScriptException("-- No \"\"put\"\" function for " + describe(obj.get()));
        std::size_t i = indexOf(idx.get());
        ValueRef v = rhs;
        if (n.op != Tok::Assign) {
            ValueRef old = o->item(i);
            // A missing item counts as undefined, for which arithmetic has no function. Adding to
            // an empty slot therefore throws instead of starting from zero.
            v = combine(old ? old : ValueRef(&undefined), rhs);
        }
        if (!o->setItem(i, v)) throw MAXScriptException("-- No \"\"put\"\" function for " + describe(obj.get()));
        return v;
    }

    // Runs the body once for the loop variable's value; false when `exit` ended the loop.
    static bool iteration(Interp& in, const Node& n, const ValueRef& x, ArrayValue* collected) {
        // A fresh variable each time round, so that a function made in the body keeps its own.
        in.frames_.back().scopes.back().vars.front().second = std::make_shared<VarCell>(VarCell{x});
        // A false condition skips the body but returns true, so the loop goes on to the next
        // value. The test is outside the try block, so only signals from the body are caught here.
        for (auto& k : n.keys)
            if (k.first == "where" && !truth(eval(in, *k.second).get(), "where")) return true;
        try {
            // The append comes after the body has finished, so a pass ended by exit or continue
            // adds nothing to the collected array.
            ValueRef v = eval(in, *n.kids[0]);
            if (collected) collected->append(v);
        } catch (ExitSignal&) {
            return false;
        } catch (ContinueSignal&) {
        }
        return true;
    }

    // The loop variable must be the first entry of the new scope, because iteration() replaces
    // vars.front(). Bounds and step are evaluated once and the counter is kept outside the
    // script's variable, so assigning to that variable in the body does not change the number of
    // passes.
    static ValueRef forLoop(Interp& in, const Node& n) {
        Ref<ArrayValue> collected(n.flag ? new ArrayValue : nullptr);
        ScopeGuard scope(in);
        in.frames_.back().scopes.back().vars.emplace_back(lower(n.name),
                                                          std::make_shared<VarCell>(VarCell{ValueRef(&undefined)}));
        if (n.range) {
            ValueRef from = eval(in, *n.kids[1]);
            ValueRef to = eval(in, *n.kids[2]);
            ValueRef by = n.hasBy ? eval(in, *n.kids[3]) : makeInt(1);
            // One float among the three moves the whole loop to doubles, so "1 to 2 by 0.5" yields
            // 1.0, 1.5 and 2.0.
            bool ints = dynamic_cast<IntegerValue*>(from.get()) && dynamic_cast<IntegerValue*>(to.get()) &&
                        dynamic_cast<IntegerValue*>(by.get());
            if (ints) {
                long long a = static_cast<IntegerValue*>(from.get())->value();
                long long b = static_cast<IntegerValue*>(to.get())->value();
                long long s = static_cast<IntegerValue*>(by.get())->value();
                if (s == 0) throw RuntimeError("for loop step is zero");
                // The step's sign picks the end test. 1 to 3 by 1 visits 1, 2, 3; 3 to 1 by -1
                // visits 3, 2, 1; and 3 to 1 by 1 visits nothing.
                for (long long i = a; s > 0 ? i <= b : i >= b;) {
                    if (!iteration(in, n, makeInt(i), collected.get())) break;
                    // Checks the room left before adding, since the addition itself could
                    // overflow. With i one below the maximum and a step of 2, the limit is the
                    // maximum minus 2, so the loop ends.
                    if ((s > 0 && i > std::numeric_limits<long long>::max() - s) ||
                        (s < 0 && i < std::numeric_limits<long long>::min() - s))
                        break;
                    i += s;
                }
            } else {
                double a = numberOf(from.get()), b = numberOf(to.get()), s = numberOf(by.get());
                // NaN is not equal to zero, so it needs its own test; it would also fail s > 0 and
                // be treated as a downward step.
                if (s == 0 || std::isnan(s)) throw RuntimeError("for loop step is zero");
                for (double i = a; s > 0 ? i <= b : i >= b; i += s) {
                    if (!iteration(in, n, makeFloat(i), collected.get())) break;
                    if (i + s == i) break;  // a step too small to advance
                }
            }
        } else {
            ValueRef coll = eval(in, *n.kids[1]);
            auto* o = asObject(coll.get());
            if (!o || !o->isCollection())
                throw MAXScriptException("-- No \"\"map\"\" function for " + describe(coll.get()));
            // The loop sees the collection as it was when the loop started.
            std::vector<ValueRef> items;
            std::size_t count = o->count();
            // Charged before the copy starts, so that a large collection costs steps in proportion
            // to its size even if the body exits at once.
            chargeSteps(count);
            for (std::size_t i = 0; i < count; ++i) {
                ValueRef v = o->item(i);
                // Positions for which item() gives null are left out, so the body may run fewer
                // than count times.
                if (v) items.push_back(v);
            }
            for (auto& v : items)
                if (!iteration(in, n, v, collected.get())) break;
        }
        // A collecting loop returns what it has gathered so far, even after exit; a plain loop
        // gives ok.
        if (collected) return collected;
        return ValueRef(&ok);
    }

    // Only the body is inside the try block. After continue, control drops out of the handler and
    // the test runs again.
    static ValueRef whileLoop(Interp& in, const Node& n) {
        while (truth(eval(in, *n.kids[0]).get(), "while test")) {
            try {
                eval(in, *n.kids[1]);
            } catch (ExitSignal&) {
                break;
            } catch (ContinueSignal&) {
            }
        }
        return ValueRef(&undefined);
    }

    // The body runs at least once, and continue goes on to the test. The value is that of the last
    // pass that completed, or undefined if none did.
    static ValueRef doLoop(Interp& in, const Node& n) {
        ValueRef last(&undefined);
        do {
            try {
                last = eval(in, *n.kids[0]);
            } catch (ExitSignal&) {
                break;
            } catch (ContinueSignal&) {
            }
        } while (truth(eval(in, *n.kids[1]).get(), "while test"));
        return last;
    }

    // The test once, then each label in order until one equals it (without a test: until one is
    // true); default only when none matched; undefined when nothing did.
    static ValueRef caseExpr(Interp& in, const Node& n) {
        // Without a test, labels are compared with true, so both forms share the loop below.
        ValueRef test = n.flag ? eval(in, *n.kids[0]) : ValueRef(&true_value);
        const Node* fallback = nullptr;
        // Slot 0 belongs to the test, so pairs start at 1: with five kids, the labels are at 1 and
        // 3 and their expressions at 2 and 4.
        for (std::size_t i = 1; i + 1 < n.kids.size(); i += 2) {
            if (!n.kids[i]) {
                // Only remembered here, so a default may stand before other labels without hiding
                // them. If there are several, the last one counts.
                fallback = n.kids[i + 1].get();
                continue;
            }
            ValueRef label = eval(in, *n.kids[i]);
            if (truth(compare(Tok::Equal, test.get(), label.get()).get(), "case")) return eval(in, *n.kids[i + 1]);
        }
        return fallback ? eval(in, *fallback) : ValueRef(&undefined);
    }

    static ValueRef tryCatch(Interp& in, const Node& n) {
        // Scopes opened inside the body are closed by their guards while unwinding.
        std::string caught;
        try {
            return eval(in, *n.kids[0]);
        } catch (ScriptAbort&) {
            // Passed on so that a script's own try cannot swallow an abort. Handlers are tried in
            // order, so this one has to stay ahead of the broader ones.
            throw;
        } catch (MAXScriptException& e) {
            caught = e.what();
        } catch (MAXException& e) {
            caught = "-- Runtime error: " + std::string(e.message.data());
        } catch (std::exception& e) {
            caught = "-- Runtime error: " + std::string(e.what());
        }
        // Stored before the handler runs, so that the handler can read the message. The handler is
        // evaluated outside the C++ try, so an error raised in it goes to the next enclosing try.
        in.lastCaught = caught;
        return eval(in, *n.kids[1]);
    }

    // Names are handled from left to right, so a later initial value can use an earlier name. The
    // result is the last initial value given, or undefined if there was none.
    static ValueRef decl(Interp& in, const Node& n) {
        ValueRef last(&undefined);
        for (std::size_t i = 0; i < n.params.size(); ++i) {
            std::string name = lower(n.params[i]);
            // Evaluated before the name is declared. An empty ValueRef records that no value was
            // given, which is different from an explicit undefined.
            ValueRef v = n.kids[i] ? eval(in, *n.kids[i]) : ValueRef();
            // With one frame and no open scope there is nothing for a local to live in, so the
            // declaration makes a global whatever its flag says.
            bool topLevel = in.frames_.size() == 1 && in.frames_.back().scopes.empty();
            if (n.flag || topLevel) {
                if (v) in.setGlobal(name, v);
                else if (!in.globals_.count(name)) in.setGlobal(name, ValueRef(&undefined));
            } else {
                in.declareLocal(name, v ? v : ValueRef(&undefined));
            }
            if (v) last = v;
        }
        return last;
    }

    // The class name is matched in lower case. A branch that cannot convert the value falls
    // through to the ConversionError at the end.
    static ValueRef convert(Interp& in, const ValueRef& v, const std::string& cls) {
        Value* x = v.get();
        if (cls == "string") return makeString(printed(x, false));
        if (cls == "stringstream") {
            if (auto* s = dynamic_cast<StringValue*>(x)) return ValueRef(new StringStreamValue(s->str()));
            if (dynamic_cast<StringStreamValue*>(x)) return v;
        }
        if (cls == "name") {
            if (auto* s = dynamic_cast<StringValue*>(x)) return makeName(s->str());
            if (dynamic_cast<NameValue*>(x)) return v;
        }
        if (cls == "integer") {
            if (auto* s = dynamic_cast<StringValue*>(x)) {
                char* end = nullptr;
                long long r = std::strtoll(s->str().c_str(), &end, 10);
                // The whole text must be used up: "12" gives 12, while "12abc" and an empty string
                // give undefined instead of an error.
                if (end && *end == '\0' && !s->str().empty()) return makeInt(r);
                return ValueRef(&undefined);
            }
            // The fraction is cut off, so 3.7 gives 3. NaN and values beyond 9e18 either way
            // become 0, because casting a double outside the range of long long is undefined.
            if (isNumber(x))
                return makeInt(static_cast<long long>(numberOf(x) >= -9e18 && numberOf(x) <= 9e18 ? numberOf(x) : 0));
        }
        if (cls == "float") {
            if (auto* s = dynamic_cast<StringValue*>(x)) {
                char* end = nullptr;
                double r = std::strtod(s->str().c_str(), &end);
                if (end && *end == '\0' && !s->str().empty()) return makeFloat(r);
                return ValueRef(&undefined);
            }
            if (isNumber(x)) return makeFloat(numberOf(x));
        }
        if (cls == "array") {
            // An array is returned as the same object, so changes through the result show in the
            // original. Other collections are copied into a new array, without their null items.
            if (dynamic_cast<ArrayValue*>(x)) return v;
            auto* o = asObject(x);
            if (o && o->isCollection()) {
                Ref<ArrayValue> a(new ArrayValue);
                std::size_t c = o->count();
                chargeSteps(c);
                for (std::size_t i = 0; i < c; ++i)
                    if (ValueRef e = o->item(i)) a->append(e);
                return a;
            }
        }
        throw ConversionError(x, cls.c_str());
    }
};

// The way in for code outside this evaluator, such as the macro handler's keyword lookup.
ValueRef evalNode(Interp& in, const Node& n) { return Eval::eval(in, n); }

}  // namespace maxscript
