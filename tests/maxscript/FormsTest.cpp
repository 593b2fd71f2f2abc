// Language forms beyond the basics: case, struct, closures, string streams, hierarchy paths.
#include "ScriptFixture.h"

#include "maxsdk.h"

namespace {

struct FormCase {
    const char* text;
    const char* shown;  // what the listener shows for the text's value, or the error
};

std::ostream& operator<<(std::ostream& os, const FormCase& c) { return os << c.text; }

class Forms : public ScriptFixture, public ::testing::WithParamInterface<FormCase> {};

// A value is shown as the listener shows it; an error ("-- ...") as the run reports it.
TEST_P(Forms, ValueOrError) {
    const std::string expected = GetParam().shown;
    if (expected.rfind("--", 0) == 0) {
        std::string shown = Run(GetParam().text, false);
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        EXPECT_EQ(shown, expected);
    } else {
        EXPECT_EQ(Eval(std::string("(") + GetParam().text + "\n)"), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Case, Forms,
    ::testing::Values(
        FormCase{"x = 3; case x of (1: \"one\"; 3: \"three\"; default: \"many\")", "\"three\""},
        FormCase{"case 7 of (1: \"one\"; default: \"many\")", "\"many\""},
        // default may stand first; it is taken only when no label matched
        FormCase{"case 1 of (default: \"d\"; 1: \"one\")", "\"one\""}, FormCase{"case 7 of (1: \"one\")", "undefined"},
        FormCase{"x = 3; case of ((x > 5): \"big\"; (x > 2): \"mid\"; default: \"small\")", "\"mid\""},
        // labels are evaluated in order and only until one matches
        FormCase{"n = 0; case 2 of ((n += 1; 1): 0; (n += 1; 2): 0; (n += 1; 3): 0); n", "2"},
        FormCase{"y = 3; case 3 of (y: \"y\"; default: \"d\")", "\"y\""}, FormCase{"case #b of (#a: 1; #B: 2)", "2"},
        FormCase{"case \"s\" of (\"S\": 1; \"s\": 2)", "2"}, FormCase{"case 2 of (1.0: #one; 2.0: #two)", "#two"},
        FormCase{"case 1 of\n(\n1:\n  (10 + 1)\n2: 0\n)", "11"}, FormCase{"case of (#x: 1; true: 2)", "2"},
        FormCase{"case 1 of (1: 2; default: 3; default: 4)",
                 "-- Syntax error: case has more than one default\n--  In line: 1"},
        FormCase{"case 1 of (1 2)", "-- Syntax error: at 2, expected :\n--  In line: 1"},
        FormCase{"case 1 of 1: 2", "-- Syntax error: at 1, expected (\n--  In line: 1"},
        FormCase{"case 1 (1: 2)", "-- Syntax error: at (, expected of\n--  In line: 1"},
        FormCase{"case 1 of (1: 2", "-- Syntax error: at <end of script>, expected )\n--  In line: 1"},
        FormCase{"case (undefined.x) of (1: 2)", "-- Unknown property: \"x\" in undefined"}));

INSTANTIATE_TEST_SUITE_P(
    StringStreams, Forms,
    ::testing::Values(
        FormCase{"ss = stringStream \"\"; format \"%-%\\n\" 1 #a to:ss; print \"q\" to:ss; ss as string",
                 "\"1-a\n\"q\"\n\""},
        FormCase{"ss = \"start \" as stringStream; format \"more\" to:ss; ss", "StringStream:\"start more\""},
        FormCase{"ss = stringStream \"\"; format \"%\" (stringStream \"inner\") to:ss; ss as string", "\"inner\""},
        FormCase{"classOf (stringStream \"\") == StringStream", "true"},
        // what goes to a stream does not reach the listener: the text's value is all that shows
        FormCase{"format \"x\" to:(stringStream \"\")", "OK"},
        FormCase{"format \"x\" to:5", "-- Unable to convert: 5 to type: StringStream"},
        FormCase{"print 1 to:\"s\"", "-- Unable to convert: \"s\" to type: StringStream"},
        FormCase{"stringStream 5", "-- Unable to convert: 5 to type: String"},
        FormCase{"stringStream()", "-- Argument count error: StringStream wanted 1, got 0"},
        FormCase{"#(1) as stringStream", "-- Unable to convert: #(1) to type: stringstream"}));

TEST_F(ScriptFixture, StringStreamIsBoundLikeAString) {
    maxscript::SetMaxStringBytes(1000);
    std::string shown = Run("ss = stringStream \"\"\nfor i = 1 to 200 do format \"12345678\" to:ss", false);
    maxscript::SetMaxStringBytes(std::size_t(64) << 20);
    EXPECT_EQ(shown, "-- Runtime error: String too long (1008 bytes)\n");
    EXPECT_EQ(Eval("(ss as string).count"), "1000") << "what was written before the bound stays";
}

INSTANTIATE_TEST_SUITE_P(
    Structs, Forms,
    ::testing::Values(
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); person \"Bill\" 72",
            "(person name:\"Bill\" height:72 age:0)"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); person name:\"Jo\" age:4",
            "(person name:\"Jo\" height:undefined age:4)"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); b = person \"Bill\" 72; b.grow(); b.grow amount:3",
            "76"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); b = person \"Bill\" 72; b.older(); b",
            "(person name:\"Bill\" height:73 age:1)"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); b = person \"Bill\" 72; g = b.grow; g(); b.height",
            "73"},
        FormCase{"n = 0; struct counted (id = (n += 1)); a = counted(); b = counted(); #(a.id, b.id)", "#(1, 2)"},
        FormCase{"struct s (a = 1, b = a + 1); s()", "(s a:1 b:2)"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); classOf (person()) == person",
            "true"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); person",
            "#Struct:person(name:<data>, height:<data>, age:<data>, grow:<fn>, older:<fn>)"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); b = person(); b.age = 5; b.age",
            "5"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); person 1 2 3 4",
            "-- Argument count error: person wanted 3, got 4"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); person size:1",
            "-- Unknown property: \"size\" in #Struct:person(name:<data>, height:<data>, age:<data>, grow:<fn>, older:<fn>)"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); (person()).size",
            "-- Unknown property: \"size\" in (person name:undefined height:undefined age:0)"},
        FormCase{
            "struct person (name, height, age = 0, fn grow amount:1 = (height += amount; height), fn older = (grow(); age += 1)); (person()).size = 1",
            "-- Unknown property: \"size\" in (person name:undefined height:undefined age:0)"},
        FormCase{"struct s (a, a)", "-- Syntax error: duplicate struct member: a\n--  In line: 1"},
        FormCase{"struct s (a b)", "-- Syntax error: at b, expected , or )\n--  In line: 1"},
        FormCase{"struct s (a,)", "-- Syntax error: at ), expected <member name>\n--  In line: 1"},
        FormCase{"struct (a)", "-- Syntax error: at (, expected <struct name>\n--  In line: 1"},
        FormCase{"struct s a", "-- Syntax error: at a, expected (\n--  In line: 1"},
        FormCase{"struct s (a = undefined.x); s()", "-- Unknown property: \"x\" in undefined"},
        FormCase{"struct s (next); a = s(); a.next = a; (a as string).count < 2000", "true"}));

INSTANTIATE_TEST_SUITE_P(
    Closures, Forms,
    ::testing::Values(
        FormCase{"fn makeCounter = (local n = 0; fn inc = (n += 1; n); inc); c = makeCounter(); c(); c(); c()", "3"},
        FormCase{
            "fn makeCounter = (local n = 0; fn inc = (n += 1; n); inc); c1 = makeCounter(); c1(); c2 = makeCounter(); #(c1(), c2())",
            "#(2, 1)"},
        FormCase{
            "fn pair = (local v = 1; #((fn get = v), (fn set x = v = x))); p = pair(); setter = p[2]; setter 7; (p[1])()",
            "7"},
        FormCase{"fs = for i = 1 to 3 collect (fn f = i * 10); #((fs[1])(), (fs[3])())", "#(10, 30)"},
        FormCase{"fn outer a = (fn middle b = (fn inner = a + b); middle); m = outer 1; i = m 2; i()", "3"},
        FormCase{"adder = (local k = 5; fn add x = x + k); adder 1", "6"},
        FormCase{"g = 1; fn readG = g; g = 2; readG()", "2"}));

// The bounds hold for the new forms: a default that makes its own struct recurses into the call
// depth bound, instances count against script memory, a closure loop against the step budget.
TEST_F(ScriptFixture, NewFormsKeepTheBounds) {
    EXPECT_EQ(Run("struct s (a = s()); s()", false), "-- Runtime error: stack overflow\n");
    maxscript::SetMaxScriptMemory(std::size_t(1) << 20);
    std::string shown = Run("struct p (x); all = for i = 1 to 1000000 collect (p i)", false);
    maxscript::SetMaxScriptMemory(std::size_t(512) << 20);
    EXPECT_EQ(shown, "-- Runtime error: Out of script memory (strings and arrays are bounded)\n");
    maxscript::SetStepBudget(100000);
    shown = Run("fn mk = (local n = 0; fn f = (n += 1)); while true do (g = mk(); g())", false);
    maxscript::SetStepBudget(0);
    EXPECT_EQ(shown, "-- Runtime error: script step limit exceeded\n");
}

// Hierarchy paths over Tree (Branch (Leaf), Bough), a top-level Branch and a deeper Tree.
class HierarchyPath : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        Run("t = Dummy name:\"Tree\"; b = Dummy name:\"Branch\"; b.parent = t; l = Dummy name:\"Leaf\"; l.parent = b\n"
            "b2 = Dummy name:\"Bough\"; b2.parent = t; Dummy name:\"Branch\"\n"
            "deep = Dummy name:\"Tree\"; deep.parent = l\n"
            "fn id n = n.name + \"<\" + (if n.parent == undefined then \"\" else n.parent.name)\n"
            "fn names s = (if s == undefined then undefined else if isValidNode s then id s else for n in s collect id n)");
    }
};

TEST_F(HierarchyPath, LevelsWildcardsAndAnyDepth) {
    struct Case {
        const char* path;
        const char* handles;  // what names() gives: "name<parent" of one node, an array, or undefined
    };
    for (const Case& c :
         {Case{"$Tree/Branch", "\"Branch<Tree\""},                // the child, not the top-level Branch
          Case{"$tree/branch/LEAF", "\"Leaf<Branch\""},           // levels match case-insensitively
          Case{"$Tree/*", "#(\"Branch<Tree\", \"Bough<Tree\")"},  // the direct children, in order
          Case{"$Tree/B*", "#(\"Branch<Tree\", \"Bough<Tree\")"},
          // everything below, depth first
          Case{"$Tree/...", "#(\"Branch<Tree\", \"Leaf<Branch\", \"Tree<Leaf\", \"Bough<Tree\")"},
          Case{"$Tree/.../Leaf", "#(\"Leaf<Branch\")"},
          Case{"$Tree/.../Tree", "#(\"Tree<Leaf\")"},  // not the top-level Tree itself
          Case{"$.../Tree", "#(\"Tree<\", \"Tree<Leaf\")"},
          Case{"$Branch/Leaf", "undefined"},  // the first level is the top level
          Case{"$Tree/Nope", "undefined"}, Case{"$Nope/*", "#()"}, Case{"$'Tree'/'B?anch'", "#(\"Branch<Tree\")"},
          Case{"$Tree/Branch/Leaf/Tree", "\"Tree<Leaf\""}})
        EXPECT_EQ(Eval(std::string("names ") + c.path), c.handles) << c.path;
}

TEST_F(HierarchyPath, SetsPrintAsWrittenCountAndServeDeleteAndSelect) {
    EXPECT_EQ(Eval("$Tree/B*"), "$Tree/B*");
    EXPECT_EQ(Eval("($Tree/...).count"), "4");
    Run("select $Tree/*");
    EXPECT_EQ(Eval("selection.count"), "2");
    // A set keeps the nodes it found; one deleted since reads as deleted and is skipped.
    Run("s = $Tree/*\ndelete $Tree/Bough");
    EXPECT_EQ(Eval("s[2]"), "<Deleted scene node>");
    EXPECT_EQ(Eval("delete s"), "1");
    // Branch's child went to the top level, as a deleted node's children do.
    EXPECT_EQ(Eval("for n in objects collect n.name"), "#(\"Tree\", \"Branch\", \"Leaf\", \"Tree\")");
}

// Each "..." level walks every node below once, however deep the hierarchy and however many
// such levels the path has: on a chain of 3,000 nodes the work stays linear.
TEST_F(ScriptFixture, AnyDepthLevelsStayLinearOnADeepChain) {
    INode* last = maxsdk::actions::CreateNode(new DummyObject);
    last->SetName("Top");
    for (int i = 0; i < 3000; ++i) {
        INode* n = maxsdk::actions::CreateNode(new DummyObject);
        n->SetName("Link");
        last->AttachChild(n);
        last = n;
    }
    maxscript::SetStepBudget(200000);
    EXPECT_EQ(Eval("($Top/.../.../...).count"), "3000");
    EXPECT_EQ(Eval("($.../.../Link).count"), "3000");
    maxscript::SetStepBudget(0);
}

// A slash that no level follows is a division; a level that is no name is a syntax error.
TEST_F(HierarchyPath, DivisionAndBadPaths) {
    EXPECT_EQ(Eval("x = 8; x/2"), "4");
    EXPECT_EQ(Run("$Tree/ 2", false), "-- No \"\"/\"\" function for $Dummy:Tree @ [0.000000,0.000000,0.000000]\n");
    EXPECT_EQ(Run("$Tree/..", false), "-- Syntax error: at ., expected <end of line> or ;\n--  In line: 1\n");
    EXPECT_EQ(Run("$Tree/'Bra", false), "-- Syntax error: unterminated path name\n--  In line: 1\n");
}

// A function kept in a variable it captured, or an instance holding itself, is a cycle; Reset
// breaks it, so what it held no longer counts against script memory.
TEST_F(ScriptFixture, ResetFreesCyclesThroughCapturesAndMembers) {
    maxscript::SetMaxScriptMemory(std::size_t(12) << 20);
    const char* make = "big = \"\"; for i = 1 to 20 do big += \"0123456789\"; for i = 1 to 15 do big += big\n";
    for (const char* cycle : {"fn keep = (local s = big; local f; f = fn g = (s; f); f); k = keep()",
                              "struct box (v, self); b = box big; b.self = b"}) {
        for (int round = 0; round < 3; ++round) {
            Run(std::string(make) + cycle + "\nbig = undefined; k = undefined; b = undefined");
            maxscript::Reset();
        }
    }
    maxscript::SetMaxScriptMemory(std::size_t(512) << 20);
}

}  // namespace
