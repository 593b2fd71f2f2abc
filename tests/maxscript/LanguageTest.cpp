// The language: values, precedence, calls, blocks, control flow and functions.
#include "ScriptFixture.h"

namespace {

struct Case {
    const char* text;
    const char* value;  // as the listener prints it
};

class Language : public ScriptFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(Language, Evaluates) { EXPECT_EQ(Eval(GetParam().text), GetParam().value) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Expressions, Language,
    ::testing::Values(
        Case{"1 + 2 * 3", "7"}, Case{"(1 + 2) * 3", "9"}, Case{"2 ^ 3 ^ 2", "512"}, Case{"7 / 2", "3"},
        Case{"7.0 / 2", "3.5"}, Case{"10 - 2 - 3", "5"}, Case{"-2 * 3", "-6"}, Case{"0x6ad57c5c", "1792375900"},
        Case{"0X1f + 1", "32"}, Case{"1.5e2", "150.0"}, Case{".5", "0.5"}, Case{"\"ab\" + \"cd\"", "\"abcd\""},
        Case{"1 == 1.0", "true"}, Case{"\"a\" != \"A\"", "true"}, Case{"#Foo == #fOO", "true"},
        Case{"3 < 4 and 4 <= 4", "true"}, Case{"not (1 > 2) or false", "true"}, Case{"true and false or true", "true"},
        Case{"#(1, \"x\", #y, #(2))", "#(1, \"x\", #y, #(2))"}, Case{"#()", "#()"}, Case{"#(10, 20, 30)[2]", "20"},
        Case{"#(10)[5]", "undefined"}, Case{"(a = #(1,2); a[4] = 9; a)", "#(1, 2, undefined, 9)"},
        Case{"\"hello\".count", "5"}, Case{"\"hello\"[2]", "\"e\""},
        Case{"if 1 > 0 then \"yes\" else \"no\"", "\"yes\""}, Case{"if 1 < 0 then \"yes\"", "undefined"},
        Case{"(x = 0; for i = 1 to 10 do x += i; x)", "55"}, Case{"for i = 1 to 10 by 3 collect i", "#(1, 4, 7, 10)"},
        Case{"for i = 3 to 1 by -1 collect i * 2", "#(6, 4, 2)"},
        Case{"for x in #(1,2,3,4) where x != 2 collect x", "#(1, 3, 4)"},
        Case{"(s = 0; for x in #(1,2,3) do (if x == 3 do exit; s += x); s)", "3"},
        Case{"(i = 0; while i < 5 do i += 1; i)", "5"}, Case{"(i = 0; do i += 2 while i < 7; i)", "8"},
        Case{"(fn twice x = x * 2; twice 21)", "42"}, Case{"(function add a b = a + b; add 1 2)", "3"},
        Case{"(fn k a scale:10 = a * scale; k 2 + k 1 scale:3)", "23"},
        Case{"(fn u a flag: = flag; u 1)", "unsupplied"}, Case{"(fn early = (return 5; 6); early())", "5"},
        Case{"(fn fact n = if n <= 1 then 1 else n * fact (n - 1); fact 10)", "3628800"}, Case{"TRUE", "true"},
        Case{"Undefined", "undefined"}, Case{"ok", "OK"}, Case{"(ABC = 3; abc)", "3"}, Case{"5 as string", "\"5\""},
        Case{"\"12\" as integer", "12"}, Case{"#abc as string", "\"abc\""}, Case{"classOf 1", "Integer"},
        Case{"classOf \"x\"", "String"}, Case{"classOf #(1)", "Array"}, Case{"classOf undefined", "UndefinedClass"},
        Case{"try (undefined.foo) catch (\"caught\")", "\"caught\""},
        Case{"try (throwError()) catch (getCurrentException())",
             "\"-- Type error: Call needs function or class, got: undefined\""},
        Case{"(a = 1 -- comment\n a + 1)", "2"}, Case{"(a = 1 /* note */ + 1; a)", "2"}, Case{"(a = 1\n a)", "1"},
        Case{"(x = 1 + \\\n 2; x)", "3"}, Case{"(x = #(1,\n 2,\n 3); x.count)", "3"},
        Case{"(a = #(1, 2); b = copy a; append b 3; #(a.count, b.count))", "#(2, 3)"},
        Case{"(s = \"ab\"; t = copy s; t + s)", "\"abab\""}, Case{"(mapped function m x = x; m 4)", "4"}));

// Each binary operator against its neighbours in the precedence order (or, and, not,
// comparisons, + -, * /, ^, as, unary minus) and its associativity.
INSTANTIATE_TEST_SUITE_P(
    Precedence, Language,
    ::testing::Values(Case{"true or true and false", "true"}, Case{"false and false or true", "true"},
                      Case{"not false and false", "false"}, Case{"not 1 == 2", "true"}, Case{"not not true", "true"},
                      Case{"1 + 2 == 3", "true"}, Case{"1 < 2 == true", "true"}, Case{"3 > 2 and 2 > 1", "true"},
                      Case{"10 - 2 * 3 - 1", "3"}, Case{"2 * 3 ^ 2", "18"}, Case{"100 / 10 / 5", "2"},
                      Case{"2 ^ 2 ^ 3", "256"}, Case{"-2 ^ 2", "4"}, Case{"2 * -3", "-6"},
                      Case{"\"1\" + 2 as string", "\"12\""}, Case{"(1 + 2) as string", "\"3\""},
                      Case{"(a = 1 + 2 * 3; a)", "7"}, Case{"(a = 2; a += 3 * 2; a)", "8"}));

// MAXScript's rule: a call takes the operands that follow it on the same line, and a minus with
// a blank before and none after starts a negative argument.
TEST_F(ScriptFixture, CallArgumentsAreTheOperandsOnTheLine) {
    Run("fn two a b = a * 10 + b\nfn one a = a\n");
    EXPECT_EQ(Eval("two 3 -1"), "29");
    EXPECT_EQ(Eval("(v = 5; v - 1)"), "4");
    EXPECT_EQ(Eval("(v = 5; v-1)"), "4");
    EXPECT_EQ(Eval("two (one 4) 2"), "42");
    EXPECT_EQ(Eval("one (two 1 2) + 1"), "13");
    EXPECT_EQ(Eval("one -3"), "-3");
    // "v -1" is a call of v, which is no function: the error MAXScript gives
    out.clear();
    EXPECT_FALSE(maxscript::RunString("v = 5\nv -1"));
    EXPECT_EQ(out, "-- Type error: Call needs function or class, got: 5\n");
}

TEST_F(ScriptFixture, NewVariablesAreLocalToTheirBlockAndGlobalAtTopLevel) {
    Run("g = 1\n(g = 2; l = 3)\n");
    EXPECT_EQ(Eval("g"), "2");
    EXPECT_EQ(Eval("l"), "undefined");
    Run("fn f = (inner = 7; inner)\nf()\n");
    EXPECT_EQ(Eval("inner"), "undefined");
    Run("(global shared = 4)\n");
    EXPECT_EQ(Eval("shared"), "4");
    Run("(local a = 1; (a = 2); print a)");
    EXPECT_EQ(out, "2\n");
}

// Scoping is lexical: a function sees the variables of the place it was made in and the globals,
// never its caller's locals. Each case runs its definitions at top level, then evaluates.
struct ScopeCase {
    const char* definitions;
    const char* expr;
    const char* value;
};

std::ostream& operator<<(std::ostream& os, const ScopeCase& c) { return os << c.definitions << " => " << c.expr; }

class Scope : public ScriptFixture, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(Scope, Evaluates) {
    Run(GetParam().definitions);
    EXPECT_EQ(Eval(GetParam().expr), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, Scope,
    ::testing::Values(
        // the caller's local is out of sight: bump changes the global
        ScopeCase{"count = 0\nfn bump = (count += 1)\nfn run = (local count = 100; bump(); count)", "#(run(), count)",
                  "#(100, 1)"},
        ScopeCase{"fn show = who\nfn call who = show()", "call 5", "undefined"},
        ScopeCase{"fn peek = secret", "(local secret = 1; peek())", "undefined"},
        // a function made inside another calls itself by its name
        ScopeCase{"fn mk = (local calls = 0; fn r n = (calls += 1; if n <= 0 then calls else r (n - 1)))\nf = mk()",
                  "#(f 10, f 0)", "#(11, 12)"},
        // local functions call each other once the later one is declared
        ScopeCase{"fn parity n = (local isOdd; fn isEven k = if k == 0 then true else isOdd (k - 1)\n"
                  "fn isOdd k = if k == 0 then false else isEven (k - 1)\n isEven n)",
                  "#(parity 10, parity 7)", "#(true, false)"},
        // a closure outlives its function and keeps its variable
        ScopeCase{"fn mk = (local n = 0; fn inc = (n += 1))\nc = mk()\nc()", "#(c(), (mk())())", "#(2, 1)"},
        // globals assigned inside a function: declared there, or already global
        ScopeCase{"total = 1\nfn grow = (global made = 3; total += made)\ngrow()", "#(made, total)", "#(3, 4)"},
        ScopeCase{"fn f = (fresh = 2; fresh)\nf()", "#(f(), fresh)", "#(2, undefined)"},
        // a local shadows the global of its name, which stays as it was
        ScopeCase{"x = 1\nfn f = (local x = 2; x += 1; x)", "#(f(), x)", "#(3, 1)"},
        ScopeCase{"x = 1\nfn f x = (x = x * 10; x)", "#(f 4, x)", "#(40, 1)"},
        // nested functions two deep see every enclosing function's locals, not their callers'
        ScopeCase{"fn outer a = (fn middle b = (fn inner c = a + b + c; inner 3); middle 2)", "outer 1", "6"},
        ScopeCase{"fn outer a = (local m = 10; fn middle = (fn inner = (m += a; m); inner); middle())\n"
                  "fn caller = (local m = 1000; local i = outer 5; #(i(), i(), m))",
                  "caller()", "#(15, 20, 1000)"}));

// A keyword default may call functions and open blocks (frames and scopes come and go meanwhile).
TEST_F(ScriptFixture, KeywordDefaultsMayRunCode) {
    Run("fn deep n = if n == 0 then (local a = 1; (local b = 2; a + b)) else deep (n - 1)\n"
        "fn f x key:(deep 50) other:((for i = 1 to 3 collect i).count) = #(x, key, other)");
    EXPECT_EQ(Eval("f 0"), "#(0, 3, 3)");
    EXPECT_EQ(Eval("f 1 key:9"), "#(1, 9, 3)");
}

TEST_F(ScriptFixture, PrintQuotesStringsAndFormatDoesNot) {
    EXPECT_EQ(Run("print \"a\\\"b\"\nprint #nm\nprint 2.5\nprint #(\"s\", #n)"), "\"a\"b\"\n#nm\n2.5\n#(\"s\", #n)\n");
    EXPECT_EQ(Run("format \"% and % of %\\n\" \"text\" #nm 3"), "text and nm of 3\n");
    EXPECT_EQ(Run("format \"left % over\\n\" 1 2"), "left 1 over\n");
    EXPECT_EQ(Run("format \"% %\\n\" #(\"q\") undefined"), "#(\"q\") undefined\n");
}

}  // namespace
