// Scene and template descriptions, resources and Instantiate.
#include <sys/stat.h>

#include "engine/Engine.h"
#include "engine/testing/EngineFixture.h"
#include "engine/testing/TestFiles.h"

using namespace engine;
using engine::testing::EngineTest;
using engine::testing::Recorder;

namespace {

// Component classes list their fields in Describe, and the fixture registers those classes and
// writes JSON files into a temporary folder. Tests then run the path Resources::Load by name,
// Object::Instantiate, and a check of the built objects or of the error text. State shared between
// the steps is the resource folder, the root count of the active scene and the Recorder journal.
// The two last show whether a failed load or copy left objects behind or ran hooks. Registration
// has to come before a load, because a template names its components by their registered script
// name.
struct Fields : Behaviour {
    static constexpr const char* kScriptName = "Test.Fields";
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vector3 offset;
    Color tint;
    Color32 tint32;
    std::vector<std::string> phrases;
    std::vector<Handle<Sprite>> sprites;
    // A JSON {"ref": id} names an object, and the handle's type decides what is stored. With id
    // "label", target receives that object's Transform and peer receives its Fields component,
    // while root takes the object itself.
    Handle<SceneObject> root;
    Handle<Transform> target;
    Handle<Fields> peer;

    // The string given with each member is the key looked up in a template's "fields" block, so
    // renaming one here breaks the templates below. A key not listed here is an error, as the
    // 'sped' case shows.
    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Fields::count>("count");
        d.template field<&Fields::speed>("speed");
        d.template field<&Fields::flag>("flag");
        d.template field<&Fields::label>("label");
        d.template field<&Fields::offset>("offset");
        d.template field<&Fields::tint>("tint");
        d.template field<&Fields::tint32>("tint32");
        d.template field<&Fields::phrases>("phrases");
        d.template field<&Fields::sprites>("sprites");
        d.template field<&Fields::root>("root");
        d.template field<&Fields::target>("target");
        d.template field<&Fields::peer>("peer");
        d.template method<&Fields::Ignored>(
            "Ignored");  // verbs other than field are not the loader's business
    }
    void Ignored() {}
};

// The outer component refers to "label", which is declared further down under children, so
// references can only be settled once the child exists. The child is inactive and its component
// disabled, both different from a plain new object, so a loader that dropped either flag would be
// noticed.
const char* kCell = R"({
  "name": "Cell", "id": "cell",
  "transform": {"position": [1, 2, 3], "euler": [0, 0, 90], "scale": [2, 2, 2]},
  "components": [
    {"type": "Test.Fields", "fields": {
      "count": 3, "speed": 8.5, "flag": true, "label": "hello",
      "offset": {"x": 1, "y": 0, "z": -1}, "tint": [1, 0.5, 0, 1], "tint32": [255, 128, 0, 255],
      "phrases": ["a", "b"], "sprites": [{"asset": "num_3"}, {"asset": "num_5"}],
      "root": {"ref": "cell"}, "target": {"ref": "label"}, "peer": {"ref": "label"}}}
  ],
  "children": [
    {"name": "Label", "id": "label", "active": false,
     "components": [{"type": "Test.Fields", "enabled": false, "fields": {"label": "inner"}}]}
  ]
})";

class Descriptions : public EngineTest {
  protected:
    // The base SetUp goes first so the engine state is ready. Recorder's journal is reached
    // through a static call and would carry entries from an earlier test, hence the clear.
    void SetUp() override {
        EngineTest::SetUp();
        ComponentRegistry::Register<Fields>();
        ComponentRegistry::Register<Recorder>();
        Recorder::Journal().clear();
        files.Write("num_3.sprite.json", R"({"width": 32, "height": 30, "texture": "dice"})");
        // No texture is given here, so that an absent key can be told apart from the "dice" of
        // num_3.
        files.Write("num_5.sprite.json", R"({"width": 32, "height": 31})");
        files.Write("ChatPanel/ChatPanel_Phrase.template.json", kCell);
        Resources::SetFolder(files.str());
    }
    // A new fixture object is made for each test, so each test starts with its own folder.
    engine::testing::TempFolder files;
};

TEST_F(Descriptions, TemplateInstancesCarryEveryFieldKind) {
    auto tpl = Resources::Load<Template>("ChatPanel/ChatPanel_Phrase");
    ASSERT_TRUE(tpl);
    EXPECT_EQ(Resources::Load("ChatPanel/ChatPanel_Phrase"), Handle<Object>(tpl));  // cached
    auto go = Object::Instantiate(tpl);
    auto f = go->GetComponent<Fields>();
    ASSERT_TRUE(f);
    EXPECT_EQ(go->GetName(), "Cell");
    EXPECT_EQ(f->count, 3);
    EXPECT_FLOAT_EQ(f->speed, 8.5f);
    EXPECT_TRUE(f->flag);
    EXPECT_EQ(f->label, "hello");
    EXPECT_EQ(f->offset, Vector3(1, 0, -1));
    EXPECT_EQ(f->tint, Color(1, 0.5f, 0, 1));
    EXPECT_EQ(f->tint32, Color32(255, 128, 0, 255));
    EXPECT_EQ(f->phrases, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(f->sprites.size(), 2u);
    // The sprite file holds no name; it comes from the asset name used in the reference.
    EXPECT_EQ(f->sprites[0]->GetName(), "num_3");
    EXPECT_EQ(f->sprites[0]->width(), 32);
    EXPECT_EQ(f->sprites[0]->texture(), std::optional<std::string>("dice"));
    EXPECT_EQ(f->sprites[1]->texture(), std::nullopt);
    // The reference must lead to this instance and not to the template it was made from.
    EXPECT_EQ(f->root, go);
    EXPECT_EQ(go->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 90, 1e-3);
    EXPECT_EQ(go->transform()->localScale(), Vector3(2, 2, 2));

    auto label = go->transform()->Find("Label");
    ASSERT_TRUE(label);
    EXPECT_EQ(f->target, label);
    EXPECT_EQ(f->peer, label->GetComponent<Fields>());
    EXPECT_FALSE(label->sceneObject()->activeSelf());
    EXPECT_FALSE(f->peer->enabled());
    EXPECT_EQ(f->peer->label, "inner");
}

TEST_F(Descriptions, InstancesAreDeepCopies) {
    auto tpl = Resources::Load("ChatPanel/ChatPanel_Phrase");
    auto a = Object::Instantiate(tpl);
    auto b = Object::Instantiate(tpl);
    EXPECT_FALSE(a == b);
    auto fb = b->GetComponent<Fields>();
    EXPECT_EQ(fb->root, b);
    EXPECT_EQ(fb->target, b->transform()->Find("Label"));
    // The vector has to be b's own: a still holds the two phrases from the file after b grows to
    // three.
    fb->phrases.push_back("only b");
    EXPECT_EQ(a->GetComponent<Fields>()->phrases.size(), 2u);

    // A copy of a live object points into the copy, and keeps references that leave the tree.
    auto outside = SceneObject::Create("outside");
    // The file says 3, so finding 42 in the copy proves that it was taken from the live object and
    // not from the template.
    a->GetComponent<Fields>()->count = 42;
    a->GetComponent<Fields>()->peer->root = outside;
    auto parent = SceneObject::Create("parent");
    auto c = Object::Instantiate(a, parent->transform());
    auto fc = c->GetComponent<Fields>();
    EXPECT_EQ(c->transform()->parent(), parent->transform());
    EXPECT_EQ(fc->count, 42);
    EXPECT_EQ(fc->root, c);
    EXPECT_EQ(fc->target, c->transform()->Find("Label"));
    EXPECT_EQ(fc->peer, c->transform()->Find("Label")->GetComponent<Fields>());
    EXPECT_EQ(fc->peer->root, outside);
    EXPECT_FALSE(fc->peer->enabled());
    EXPECT_EQ(fc->sprites[0], a->GetComponent<Fields>()->sprites[0]);  // assets are shared, not copied
}

// A class statement that gives its member pointers as template arguments.
struct Dice : Behaviour {
    static constexpr const char* kScriptName = "Test.Dice";
    int faces = 6;
    Handle<SceneObject> cup;
    // Describe takes the address of this static, so it needs the definition that follows the
    // class.
    static int rolls;
    int Roll() { return faces; }
    int Roll(int times) { return faces * times; }
    int GetFaces() const { return faces; }
    void SetFaces(int value) { faces = value; }
    static Handle<Dice> Any() { return {}; }
    template <class D>
    static void Describe(D& d) {
        d.template base<Behaviour>();
        d.template field<&Dice::faces>("faces");
        d.template field<&Dice::cup>("cup");
        // Roll is overloaded, so a bare &Dice::Roll would be ambiguous as a template argument;
        // each cast picks one signature.
        d.template method<static_cast<int (Dice::*)()>(&Dice::Roll),
                          static_cast<int (Dice::*)(int)>(&Dice::Roll)>("Roll");
        d.template staticMethod<&Dice::Any>("Any");
        d.template staticField<&Dice::rolls>("rolls");
        d.template property<&Dice::GetFaces, &Dice::SetFaces>("Faces");
        d.template staticProperty<&Dice::Any>("First");
    }
};
int Dice::rolls = 0;

// The first object comes from the file and the second from copying the first, so the loop covers
// both ways of setting a field. The value 20 differs from the default 6, and cup must point to its
// own object in each case.
TEST_F(Descriptions, FieldsGivenAsTemplateArgumentsAreSetAndCopied) {
    ComponentRegistry::Register<Dice>();
    files.Write("Cup.template.json", R"({"name": "Cup", "id": "cup",
        "components": [{"type": "Test.Dice", "fields": {"faces": 20, "cup": {"ref": "cup"}}}]})");
    auto first = Object::Instantiate(Resources::Load("Cup"));
    auto second = Object::Instantiate(first);
    for (const auto& go : {first, second}) {
        auto dice = go->GetComponent<Dice>();
        ASSERT_TRUE(dice);
        EXPECT_EQ(dice->faces, 20);
        EXPECT_EQ(dice->cup, go);
    }
}

// The journal entries carry the tag, so "fromfile:Awake" can only appear if the field was set
// before Awake ran.
TEST_F(Descriptions, InstantiatedComponentsWakeAfterTheirFieldsAreSet) {
    files.Write("R.template.json", R"({"name": "R", "components": [{"type": "Test.Recorder",
        "fields": {"tag": "fromfile"}}]})");
    Object::Instantiate(Resources::Load("R"));
    EXPECT_EQ(Recorder::Journal(), (std::vector<std::string>{"fromfile:Awake", "fromfile:OnEnable"}));
}

// The class that cannot be copied sits on the child, so the failure concerns an object below the
// root of the copy. Original and Parent are the two scene roots, as Child was moved under
// Original. A leftover would show as a third root or as a child of Parent.
TEST_F(Descriptions, CopyingAnUnregisteredComponentLeavesNoPartialCopy) {
    struct Unlisted : Behaviour {};
    auto original = SceneObject::Create("Original");
    auto child = SceneObject::Create("Child");
    child->transform()->SetParent(original->transform());
    child->AddComponent<Unlisted>();
    auto parent = SceneObject::Create("Parent");
    // Both destinations are tried, the scene itself and a parent. The cast gives the list a single
    // element type; a bare nullptr beside a Transform* would not deduce.
    for (Transform* under : {static_cast<Transform*>(nullptr), parent->transform().Get()}) {
        EXPECT_THROW(Object::Instantiate(original, Handle<Transform>(under)),
                     common::InvalidOperationException);
        EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);
        EXPECT_EQ(parent->transform()->childCount(), 0);
    }
}

TEST_F(Descriptions, MissingOrUnsafePathsLoadNothing) {
    // This file really is written, so the empty result for "../outside" below comes from the path
    // and not from a lack of the file.
    files.Write("../outside.template.json", R"({"name": "x"})");
    EXPECT_FALSE(Resources::Load("nothing/here"));
    EXPECT_FALSE(Resources::Load("../outside"));
    EXPECT_FALSE(Resources::Load("/etc/passwd"));
    // Only regular files are read: these neither block nor fill the memory.
    std::filesystem::create_directories(files.str() + "/folder.template.json");
    std::filesystem::create_symlink("/dev/zero", files.str() + "/zero.txt");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The assert
    // keeps the case from passing merely because the FIFO was not created.
    ASSERT_EQ(mkfifo((files.str() + "/fifo.sprite.json").c_str(), 0600), 0);
    LogCapture log;
    for (const char* name : {"folder", "zero", "fifo"}) {
        EXPECT_FALSE(Resources::Load(name)) << name;
        // The dot after the name ties the match to the file name, such as "fifo." in
        // fifo.sprite.json, so the log must say which file was refused.
        EXPECT_TRUE(log.Contains(LogType::Error, std::string(name) + ".")) << name;
    }
    // A failed load gives an empty handle, and instantiating that throws instead of returning
    // another empty handle.
    EXPECT_THROW(Object::Instantiate(Resources::Load("nothing/here")), common::ArgumentException);
}

struct BadCase {
    // Used as the file name and as the test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* what;
    const char* text;
    const char* expected;  // part of the error text
};

// WithParamInterface adds GetParam without bringing in a second test base class beside the
// fixture's own.
class BadTemplates : public Descriptions, public ::testing::WithParamInterface<BadCase> {};

// Load and Instantiate share one try block, so an error may surface in either step. An exception
// of another type escapes and fails the test.
TEST_P(BadTemplates, NameTheFileAndWhatIsWrongAndLeaveNothing) {
    const BadCase& c = GetParam();
    std::string file = files.Write(std::string("bad/") + c.what + ".template.json", c.text);
    int before = SceneManager::GetActiveScene().rootCount();
    try {
        auto tpl = Resources::Load(std::string("bad/") + c.what);
        Object::Instantiate(tpl);
        FAIL() << "no error for " << c.what;
    } catch (const common::FormatException& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find(file), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
    }
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), before);
    EXPECT_TRUE(Recorder::Journal().empty());
}

// Each case has one mistake. In "range", 5000000000 is above 2147483647, the largest 32-bit int,
// and in "badasset" the message must also give the index of the bad list element.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplates,
    ::testing::Values(
        BadCase{"syntax", R"({"name": "x",)", "invalid JSON"},
        BadCase{"noname", R"({"active": true})", "missing text 'name'"},
        BadCase{"unknownclass", R"({"name": "x", "components": [{"type": "No.Such"}]})",
                "unknown component class 'No.Such'"},
        BadCase{"badtype",
                R"({"name": "x", "components": [{"type": "Test.Fields", "fields": {"count": "three"}}]})",
                "field 'count': expected an integer"},
        BadCase{"range",
                R"({"name": "x", "components": [{"type": "Test.Fields", "fields": {"count": 5000000000}}]})",
                "out of range"},
        BadCase{"unknownfield",
                R"({"name": "x", "components": [{"type": "Test.Fields", "fields": {"sped": 1}}]})",
                "unknown field 'sped'"},
        BadCase{
            "badref",
            R"({"name": "x", "components": [{"type": "Test.Fields", "fields": {"root": {"ref": "nope"}}}]})",
            "no object with id 'nope'"},
        BadCase{
            "badasset",
            R"({"name": "x", "components": [{"type": "Test.Fields", "fields": {"sprites": [{"asset": "nope"}]}}]})",
            "sprites': [0]: no asset named 'nope'"},
        BadCase{"dupid", R"({"name": "x", "id": "a", "children": [{"name": "y", "id": "a"}]})",
                "already used"},
        BadCase{"vector", R"({"name": "x", "transform": {"position": [1, 2]}})", "expected 3 numbers"},
        // A failure late in the tree removes what was built before it, hooks never run.
        BadCase{"late", R"({"name": "x", "components": [{"type": "Test.Recorder"}],
                 "children": [{"name": "y", "components": [{"type": "Test.Fields", "fields": {"flag": 1}}]}]})",
                "field 'flag': expected a bool"}),
    [](const auto& info) { return std::string(info.param.what); });

// A chain of `levels` objects, each the only child of the one before.
std::string ObjectChain(int levels) {
    std::string text;
    // Opens levels - 1 parents and then adds the leaf: for 3 levels that is two parents and one
    // leaf. A value of 1 or less gives just the leaf.
    for (int i = 1; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 1; i < levels; ++i) text += "]}";
    return text;
}

std::string Repeat(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// Two limits are at work, one on objects within objects and one on raw JSON nesting. Brackets
// inside a text must count towards neither: the last case repeats them with escaped quotes, which
// keep the string open, and has to load.
TEST_F(Descriptions, NestingStopsAtTheLimitsWithAClearErrorAndLeavesNothing) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;  // part of the error text; nullptr when the template loads
    };
    // Each parent costs two JSON levels, its object and its children array. 101 objects therefore
    // nest 100 * 2 + 1 = 201 deep, below 256, and meet the object limit; 50,000 objects pass 256
    // first and get the other message.
    const Case cases[] = {
        {"objects_100_deep", ObjectChain(100), nullptr},
        {"objects_101_deep", ObjectChain(101), "objects nested deeper than 100 levels"},
        {"objects_50000_deep", ObjectChain(50'000), "nested deeper than 256 levels"},
        {"field_arrays_1000000_deep",
         R"({"name": "x", "components": [{"type": "Test.Fields", "fields": {"phrases": )" +
             Repeat("[", 1'000'000) + Repeat("]", 1'000'000) + "}}]}",
         "nested deeper than 256 levels"},
        {"unclosed_objects", Repeat(R"({"a": )", 1'000'000), "nested deeper than 256 levels"},
        {"brackets_in_texts", R"({"name": ")" + Repeat("[{\\\"", 100'000) + R"("})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Write(std::string("deep/") + c.what + ".template.json", c.text);
        try {
            auto copy = Object::Instantiate(Resources::Load(std::string("deep/") + c.what));
            EXPECT_EQ(c.expected, nullptr);
            // Each round expects an empty scene, so a copy that loaded has to go before the count.
            Object::DestroyImmediate(copy);
        } catch (const common::FormatException& e) {
            ASSERT_NE(c.expected, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    }
}

TEST_F(Descriptions, InstantiateRefusesTreesDeeperThanTheLimitAndCopiesNothing) {
    // Every new object starts as a scene root and is then hung under the previous one, so a
    // finished chain adds one root. It is built in a loop, so its depth costs no call stack here.
    auto chain = [](int levels) {
        auto root = SceneObject::Create("root");
        Transform* last = root->transform().Get();
        for (int i = 1; i < levels; ++i) {
            auto next = SceneObject::Create("n");
            next->transform()->SetParent(Handle<Transform>(last), false);
            last = next->transform().Get();
        }
        return root;
    };
    auto fits = chain(100);
    auto copy = Object::Instantiate(fits);
    // The two roots are the chain and its copy. Further down the pair is fits and deep, and after
    // deep is destroyed only fits remains.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);
    Object::DestroyImmediate(copy);

    auto deep = chain(20'000);
    try {
        Object::Instantiate(deep);
        FAIL() << "a 20000-deep tree was copied";
    } catch (const common::InvalidOperationException& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than 100 levels"), std::string::npos) << e.what();
    }
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 2);
    // The deep tree itself still works as a whole: found, deactivated and destroyed.
    deep->SetActive(false);
    deep->SetActive(true);
    // The chain's objects are named "root" and "n", so no match exists in all its 20,000 levels.
    EXPECT_TRUE(SceneObject::Find("leaf") == Handle<SceneObject>());
    // The count includes the root's own Transform: 1 + 19,999.
    EXPECT_TRUE(deep->GetComponentsInChildren<Transform>().size() == 20'000u);
    Object::DestroyImmediate(deep);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
}

}  // namespace

TEST_F(Descriptions, ComponentsAreFoundByTheNameTheirClassIsRegisteredUnder) {
    struct Unlisted : Behaviour {};
    auto go = Object::Instantiate(Resources::Load("ChatPanel/ChatPanel_Phrase"));
    go->AddComponent<Unlisted>();
    EXPECT_EQ(go->GetComponentByName("Test.Fields"), Handle<Component>(go->GetComponent<Fields>()));
    // Test.Recorder is registered but not on this object, test.fields differs only in case, and
    // Engine.Behaviour stands for the base class. None may match, nor may the unregistered
    // component just added.
    for (const char* name : {"Test.Recorder", "test.fields", "Engine.Behaviour", ""})
        EXPECT_FALSE(go->GetComponentByName(name)) << name;
    Object::DestroyImmediate(go->GetComponent<Fields>());
    // The Label child still has a Fields component, so this also shows that the lookup covers the
    // object's own components and not its children's.
    EXPECT_FALSE(go->GetComponentByName("Test.Fields"));
}
