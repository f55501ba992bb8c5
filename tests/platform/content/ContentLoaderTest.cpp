/*
 * Loads small JSON scenes and templates through the real loader into a real engine, then checks
 * either the objects that came out or the text of the error. Widget supplies the fields,
 * references and bindings that the JSON fills, and its methods leave traces that show what a
 * binding called. The fixture gives each test a scratch folder, and a scene has to be written
 * there before the loader reads it. Error tests are tables of a scene and a fragment of the
 * expected message, run through loadError, which uses a fresh engine for each scene.
 */
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>

#include "platform/content/ContentLoader.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/MethodBinding.h"

namespace nb {
namespace {

// Used as a list element in Widget, so a JSON object inside an array is read through a field table
// of its own.
struct Style {
    NB_STRUCT(Style)
    std::string text;
    float size = 1;
};
void Style::reflect(TypeBuilder<Style>& t) { t.field("text", &Style::text).field("size", &Style::size); }

// The numbers run from 0 without gaps, so a number in content is valid only as 0 or 1; the refusal
// tests try 7 and -1.
enum class Mode { Off, On };
}  // namespace
// The unnamed namespace is closed around this, because a template cannot be specialised from
// inside a namespace nested in its own. Names stand in enumerator order: index 0 is Off, index 1
// is On.
template <>
struct EnumNames<Mode> {
    static constexpr std::array<std::string_view, 2> names{"Off", "On"};
};
namespace {

// Carries the field kinds the loader has to fill: numbers, an enumeration, text, a vector, a
// colour, lists, handles to objects, transforms and components, and method bindings.
class Widget : public Behaviour {
    NB_COMPONENT(Widget)
public:
    int count = 0;
    Mode mode = Mode::Off;
    // Registered with a range of 0 to 100, so a value that fits an int can still be refused.
    int pool = 0;
    std::string type;  // a field that shares its name with the key that names the class
    float speed = 0;
    std::string label;
    Vec3 offset{0.f};
    Color tint;
    std::vector<Style> styles;
    Handle<GameObject> target;
    Handle<Transform> anchor;
    Handle<GameObject> prefab;
    std::vector<Handle<Widget>> peers;
    MethodBinding onTap;
    std::vector<MethodBinding> onPick;
    // Written by pick and not registered as a field, so only a binding call can change it, never
    // the scene text.
    Handle<GameObject> picked;
    // Starts at -1, unlike count's 0, so an awake that never ran can be told from one that ran
    // before the fields were filled.
    int awakeSawCount = -1;
    bool awakeSawTarget = false;
    // Takes a snapshot of what was already set at this moment; reading the fields after the load
    // could not show the order.
    void awake() override {
        awakeSawCount = count;
        awakeSawTarget = bool(target);
    }
    // These four methods differ in what they take: nothing, an object, a number and text. Bindings
    // are checked against that parameter kind.
    void tap() { ++count; }
    void pick(GameObject* o) { picked = o; }
    void addSpeed(float v) { speed += v; }
    // Copies the characters into the string field, so the label does not depend on the caller's
    // text staying alive.
    void setLabel(std::string_view s) { label = s; }
};
NB_DEFINE_COMPONENT(Widget)
void Widget::reflect(TypeBuilder<Widget>& t) {
    // The strings are the keys content uses, and a key absent from this list is reported as an
    // unknown field. The range call applies to the field registered just before it, so it has to
    // stay directly after pool. Methods are listed because bindings find them by name.
    t.field("count", &Widget::count)
        .field("mode", &Widget::mode)
        .field("pool", &Widget::pool)
        .range(0, 100)
        .field("type", &Widget::type)
        .field("speed", &Widget::speed)
        .field("label", &Widget::label)
        .field("offset", &Widget::offset)
        .field("tint", &Widget::tint)
        .field("styles", &Widget::styles)
        .field("target", &Widget::target)
        .field("anchor", &Widget::anchor)
        .field("prefab", &Widget::prefab)
        .field("peers", &Widget::peers)
        .field("onTap", &Widget::onTap)
        .field("onPick", &Widget::onPick)
        .method("tap", &Widget::tap)
        .method("pick", &Widget::pick)
        .method("addSpeed", &Widget::addSpeed)
        .method("setLabel", &Widget::setLabel);
}

// Gives each test its own folder with a templates subfolder, and helpers to fill it and to collect
// load errors.
class ContentLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is one instance for the whole process, so this call is repeated for each
        // test and has to accept a type that is already there.
        ComponentRegistry::instance().add<Widget>();
        // The test's name is part of the path, which keeps the folders of different tests apart.
        root = std::filesystem::temp_directory_path() /
               ("nb_content_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left, since stale templates could
        // change a result. Creating the templates folder creates root on the way.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // loader can read it straight after. The parent folder must exist already.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    // Returns the loader's message, or an empty string when the scene loads, which then fails the
    // caller's search for a fragment. Other exception types are not caught here, so they fail the
    // test by themselves. Each call overwrites scene.json but leaves the templates alone.
    std::string loadError(const std::string& scene) {
        write("scene.json", scene);
        Engine engine;
        ContentLoader loader(engine, root);
        try {
            loader.loadScene("scene.json");
        } catch (const ContentLoadError& e) {
            EXPECT_EQ(engine.rootObjects().size(), 0u) << "a failed load leaves nothing behind";
            return e.what();
        }
        return "";
    }
    std::filesystem::path root;
};

// One scene covers the successful path: plain fields, references inside and across objects, an
// instance with overrides, a template reference and a binding.
TEST_F(ContentLoaderTest, LoadsObjectsFieldsReferencesInstancesAndOverrides) {
    // The id "label" belongs to the template's own child, so the target must resolve separately
    // within each instance.
    write("templates/ball.json", R"({"name": "NumberBall_Clone", "tag": "2",
        "components": [{"type": "Widget", "label": "ball", "target": "label"}],
        "children": [{"id": "label", "name": "Label", "position": [0, 1, 0]}]})");
    // Object a names "b" and "ball1" before either appears, so references can be resolved only
    // after the objects exist. "ball1/Label" goes from an instance's id to a child by name. Object
    // b names its class with "class", which frees "type" to fill the field of that name. In
    // overrides, the empty key addresses the instance's root and "Label" its child.
    write("scene.json", R"({"objects": [
        {"id": "a", "name": "A", "tag": "Player", "layer": 3, "position": [1, 2, 3],
         "components": [{"type": "Widget", "id": "wa", "count": 7, "speed": 2.5, "label": "hi",
                         "offset": [0, 1, 0], "tint": "#ff0000", "styles": [{"text": "CLEAR!", "size": 2}],
                         "target": "b", "anchor": "ball1/Label", "prefab": {"template": "templates/ball.json"},
                         "peers": ["b", "ball1"], "onTap": {"target": "b", "method": "tap"}}]},
        {"id": "b", "name": "B", "components": [{"class": "Widget", "type": "Filled"}]},
        {"instance": "templates/ball.json", "id": "ball1", "position": [0, 0, 5],
         "overrides": {"": {"tag": "4"}, "Label": {"name": "Label", "position": [0, 2, 0]}}}
    ]})");
    Engine engine;
    ContentLoader loader(engine, root);
    auto roots = loader.loadScene("scene.json");
    ASSERT_EQ(roots.size(), 3u);
    auto* w = roots[0]->getComponent<Widget>();
    EXPECT_EQ(roots[0]->layer, 3);
    EXPECT_EQ(w->count, 7);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    // Six hex digits give no alpha, which then becomes 1.
    EXPECT_EQ(w->tint, (Color{1, 0, 0, 1}));
    ASSERT_EQ(w->styles.size(), 1u);
    EXPECT_EQ(w->styles[0].text, "CLEAR!");
    EXPECT_EQ(w->target.get(), roots[1]);
    // The handle is for a Transform although the text names an object, so the loader picks the
    // part that the handle's type asks for.
    EXPECT_EQ(w->anchor.get(), &roots[2]->transform().child(0));
    // The template says y = 1 and the override says 2, so 2 shows that the override was applied
    // last.
    EXPECT_FLOAT_EQ(w->anchor->localPosition().y, 2.f);
    ASSERT_TRUE(w->prefab);
    EXPECT_TRUE(w->prefab->isTemplate());
    // The list holds object ids but the handles are for Widget, so each entry resolves to the
    // component on the named object.
    EXPECT_EQ(w->peers[1].get(), roots[2]->getComponent<Widget>());
    // Awake ran after every reference was set.
    EXPECT_EQ(w->awakeSawCount, 7);
    EXPECT_TRUE(w->awakeSawTarget);
    // The instance took its template's components, its own override and its inner reference.
    EXPECT_EQ(roots[2]->tag, "4");
    auto* bw = roots[2]->getComponent<Widget>();
    // The target is this instance's own child, not the child held by the template.
    EXPECT_EQ(bw->target.get(), &roots[2]->transform().child(0).gameObject());
    // The binding calls by name.
    EXPECT_TRUE(w->onTap.call());
    // Object b's count starts at 0 and one tap makes it 1, which proves the call reached b and not
    // the widget that holds the binding.
    EXPECT_EQ(roots[1]->getComponent<Widget>()->count, 1);
    EXPECT_EQ(roots[1]->getComponent<Widget>()->type, "Filled");
    // A template is loaded once.
    EXPECT_EQ(loader.loadTemplate("templates/ball.json"), w->prefab.get());
}

// Each message is expected to give the file and then the path of keys and indexes to the bad
// value, such as /objects/0/components/0/count for the first component of the first object. A
// template that cannot be read is named in place of the scene.
TEST_F(ContentLoaderTest, EachKindOfErrorNamesTheFileAndThePlace) {
    struct Case {
        const char* scene;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         R"(scene.json: /objects/0/components/0/type: unknown component type "Nope")"},
        {R"({"objects": [{"components": [{"type": "Widget", "cuont": 1}]}]})",
         R"(scene.json: /objects/0/components/0/cuont: unknown field "cuont" of Widget)"},
        {R"({"objects": [{"components": [{"type": "Widget", "count": "seven"}]}]})",
         "scene.json: /objects/0/components/0/count: expected an integer, found a string"},
        // A colour is two hex digits per channel: a lone digit, a sign or a space is a typo, not a colour.
        {R"({"objects": [{"components": [{"type": "Widget", "tint": "#12345g"}]}]})",
         R"(scene.json: /objects/0/components/0/tint: expected a colour "#RRGGBB" or "#RRGGBBAA", found "#12345g")"},
        {R"({"objects": [{"components": [{"type": "Widget", "tint": "#-1-1-1"}]}]})", R"(found "#-1-1-1")"},
        {R"({"objects": [{"components": [{"type": "Widget", "tint": "#ff 0 00"}]}]})", R"(found "#ff 0 00")"},
        {R"({"objects": [{"components": [{"type": "Widget", "target": "ghost"}]}]})",
         R"(scene.json: /objects/0/components/0/target: reference "ghost" names nothing in this file)"},
        {R"({"objects": [{"instance": "templates/missing.json"}]})", "templates/missing.json: cannot read the file"},
        {R"({"objects": [{"instance": "../outside.json"}]})", R"(path "../outside.json" leaves the content folder)"},
        {R"({"objects": [{"components": [{"type": "Widget", "onTap": {"target": "x", "method": "nothing"}}]}, {"id": "x"}]})",
         R"(no component of "x" has a callable method "nothing")"},
        {"{\"objects\": [\n  {\"name\": \"a\",}\n]}", "scene.json: invalid JSON at line 2"},
    };
    for (const Case& c : cases) {
        std::string err = loadError(c.scene);
        // Searches for a fragment instead of comparing the whole, so a row can leave out the parts
        // of a message it is not about.
        EXPECT_NE(err.find(c.expected), std::string::npos) << "got: " << err << "\nwanted: " << c.expected;
    }
}

// Covers the argument a binding carries: that it arrives, that it follows a copy, and that a
// mismatch is refused at load time.
TEST_F(ContentLoaderTest, BindingsPassTheirOneArgumentAndSayWhenItDoesNotFit) {
    // A bare string argument means an object reference, so literal text is wrapped as {"text":
    // ...} to tell the two apart.
    write("scene.json", R"({"objects": [
        {"id": "a", "components": [{"type": "Widget", "onPick": [
            {"target": "b", "method": "pick", "argument": "part"},
            {"target": "b", "method": "addSpeed", "argument": 1.5},
            {"target": "b", "method": "setLabel", "argument": {"text": "Jacket "}},
            {"target": "b", "method": "tap"}]}]},
        {"id": "b", "components": [{"type": "Widget"}]},
        {"id": "part", "name": "Part"}
    ]})");
    Engine engine;
    ContentLoader loader(engine, root);
    auto roots = loader.loadScene("scene.json");
    auto* a = roots[0]->getComponent<Widget>();
    auto* b = roots[1]->getComponent<Widget>();
    // Runs the four bindings in turn; each leaves its mark on a different field of b, which the
    // checks below read.
    for (const MethodBinding& m : a->onPick) EXPECT_TRUE(m.call()) << m.methodName;
    EXPECT_EQ(b->picked.get(), roots[2]);
    EXPECT_FLOAT_EQ(b->speed, 1.5f);
    EXPECT_EQ(b->label, "Jacket ");
    EXPECT_EQ(b->count, 1);
    // A copy passes the copy's own object when the argument lies inside what was copied.
    GameObject* holder = engine.createObject("Holder");
    // All three objects go under one holder so that caller, receiver and argument are copied
    // together. The order of these calls fixes the child indexes used below: a is 0, b is 1, part
    // is 2.
    roots[0]->transform().setParent(&holder->transform());
    roots[1]->transform().setParent(&holder->transform());
    roots[2]->transform().setParent(&holder->transform());
    GameObject* copy = engine.instantiate(*holder);
    auto* ca = copy->transform().child(0).gameObject().getComponent<Widget>();
    EXPECT_TRUE(ca->onPick[0].call());
    // Both ends have moved to the copy: the copied b was called, and it received the copied part.
    EXPECT_EQ(copy->transform().child(1).gameObject().getComponent<Widget>()->picked.get(),
              &copy->transform().child(2).gameObject());
    // An object argument that is gone makes the call report failure rather than pass nothing.
    engine.destroyImmediate(roots[2]);
    EXPECT_FALSE(a->onPick[0].call());

    // Each row is a binding and a fragment of the error it must cause. The argument "x" counts as
    // an object because x is an id in the scene.
    const char* wrong[][2] = {
        {R"({"target": "x", "method": "pick"})", R"("pick" of "x" takes an argument, and the binding gives none)"},
        {R"({"target": "x", "method": "tap", "argument": 2})",
         R"("tap" of "x" takes no argument, and the binding gives one)"},
        {R"({"target": "x", "method": "pick", "argument": 2})",
         R"("pick" of "x" takes an object, the binding gives a number)"},
        {R"({"target": "x", "method": "addSpeed", "argument": "x"})", "takes a number, the binding gives an object"},
        {R"({"target": "x", "method": "pick", "argument": "ghost"})",
         R"(/onTap/argument: reference "ghost" names nothing)"},
        {R"({"target": "x", "method": "pick", "argument": [1]})",
         "/onTap/argument: expected an object reference, a number"},
    };
    for (auto& w : wrong) {
        // The binding is spliced in as the value of onTap; the tail closes the component, its
        // list, the object, the object list and the scene.
        std::string err = loadError(
            std::string(R"({"objects": [{"id": "x", "components": [{"type": "Widget", "onTap": )") + w[0] + "}]}]}");
        EXPECT_NE(err.find(w[1]), std::string::npos) << "got: " << err << "\nwanted: " << w[1];
    }
}

// Hostile content: each gets one error naming the file and the place, never a crash, a hang or a
// silently wrong value.
TEST_F(ContentLoaderTest, HostileContentIsRefusedWithItsPlace) {
    // Wraps field text into a scene with one Widget, so the bad value's path always starts with
    // /objects/0/components/0.
    auto widget = [](const std::string& fields) {
        return R"({"objects": [{"components": [{"type": "Widget", )" + fields + "}]}]}";
    };
    // Opens depth objects, each inside the previous one's children, then closes them all. The text
    // is built by loops, so even a depth of 30000 costs this helper no recursion.
    auto nested = [](int depth) {
        std::string s = R"({"objects": [)";
        for (int i = 0; i < depth; ++i) s += R"({"children": [)";
        for (int i = 0; i < depth; ++i) s += "]}";
        return s + "]}";
    };
    // Nine small files, each instancing the next ten times: a billion objects if expanded.
    for (int i = 1; i <= 9; ++i) {
        std::string children;
        // Writes ten instances of the next file, with a comma before each but the first. bomb9
        // refers to bomb10, the plain leaf written after the loop.
        for (int k = 0; k < 10; ++k)
            children +=
                std::string(k ? ", " : "") + R"({"instance": "templates/bomb)" + std::to_string(i + 1) + R"(.json"})";
        write("templates/bomb" + std::to_string(i) + ".json", R"({"children": [)" + children + "]}");
    }
    write("templates/bomb10.json", R"({"name": "leaf"})");
    // Opening a FIFO for reading normally blocks until a writer appears, so the loader has to look
    // at the kind of file before opening it.
    ASSERT_EQ(::mkfifo((root / "templates/fifo.json").c_str(), 0644), 0);
    // Reached only through a prefab field, so the error must name this template and also the place
    // in the scene that uses it.
    write("templates/bad.json", R"({"components": [{"type": "Widget", "cuont": 1}]})");

    // The numbers sit just past a limit: 2147483648 is one more than a 32-bit int holds,
    // 18446744073709551615 is the largest unsigned 64-bit value, 1e39 fits a double but not a
    // float, and 4e999 does not even fit a double, so parsing itself fails.
    const struct {
        std::string scene;
        const char* expected;
    } cases[] = {
        {widget(R"("count": 4e999)"), "scene.json: invalid JSON: number overflow"},
        {widget(R"("count": 18446744073709551615)"),
         "scene.json: /objects/0/components/0/count: 18446744073709551615 is out of range"},
        {widget(R"("count": 2147483648)"), "scene.json: /objects/0/components/0/count: 2147483648 is out of range"},
        {widget(R"("speed": 1e39)"), "scene.json: /objects/0/components/0/speed: 1e+39 is not a finite number"},
        {widget(R"("offset": [0, 1e39, 0])"), "scene.json: /objects/0/components/0/offset/1: 1e+39 is not a finite"},
        {widget(R"("tint": [-1e39, 0, 0])"), "scene.json: /objects/0/components/0/tint/0: -1e+39 is not a finite"},
        {widget(R"("mode": 7)"), "scene.json: /objects/0/components/0/mode: 7 is not a value of this enumeration"},
        {widget(R"("mode": -1)"), "scene.json: /objects/0/components/0/mode: -1 is not a value of this enumeration"},
        {widget(R"("pool": 1000000)"), "scene.json: /objects/0/components/0/pool: 1000000 is out of range (0 to 100)"},
        {nested(100), "scene.json: /objects/0/children/0/children/0/"},
        {nested(30000), "objects are nested more than 64 deep"},
        {R"({"objects": [{"instance": "templates/bomb1.json"}]})", "objects (templates instancing templates multiply)"},
        {R"({"objects": [{"instance": "templates/fifo.json"}]})",
         "templates/fifo.json: cannot read the file: it is a FIFO, not a file"},
        {widget(R"("prefab": {"template": "templates/bad.json"})"),
         R"(unknown field "cuont" of Widget (used by scene.json: /objects/0/components/0/prefab/template))"},
    };
    for (const auto& c : cases) {
        std::string err = loadError(c.scene);
        EXPECT_NE(err.find(c.expected), std::string::npos)
            << "got: " << err.substr(0, 400) << "\nwanted: " << c.expected;
    }
    // The table already checked the path for this scene; this checks that the same message also
    // gives the reason.
    EXPECT_NE(loadError(nested(100)).find("nested more than 64"), std::string::npos);
    EXPECT_NE(loadError(R"({"objects": [{"instance": "templates/bomb1.json"}]})").find("templates/bomb"),
              std::string::npos)
        << "the budget error names a file";
}

// The template instances itself, so the cycle has to be noticed while its own load is still under
// way; waiting for the finished template would never end.
TEST_F(ContentLoaderTest, ATemplateThatContainsItselfIsRefused) {
    write("templates/loop.json", R"({"children": [{"instance": "templates/loop.json"}]})");
    std::string err = loadError(R"({"objects": [{"instance": "templates/loop.json"}]})");
    EXPECT_NE(err.find("contains itself"), std::string::npos) << err;
}

}  // namespace
}  // namespace nb
