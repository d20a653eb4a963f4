#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostClasses.h"
#include "common/Errors.h"
#include "engine/Engine.h"
#include "host/ImageTitle.h"
#include "host/Lua.h"
#include "script/Error.h"

namespace Kaltrin {
namespace {

using engine::Handle;
using engine::Sprite;

class ImageTitleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetForTests();
        title = engine::SceneObject::Create("MJ_Other_Img")->AddComponent<ImageTitle>();
    }
    void TearDown() override {
        // The script state goes first, because its globals can still hold the title and sprites
        // that the engine reset clears away.
        Lua::DestoryInstance();
        engine::ResetForTests();
    }
    static Handle<Sprite> MakeSprite(const std::string& name) { return Sprite::Create(name, 64, 64); }

    Handle<ImageTitle> title;
};

TEST_F(ImageTitleTest, NamesFindTheLastLiveSpriteOfThatNameExactly) {
    std::vector<Handle<Sprite>> faces;
    for (int i = 1; i <= 6; ++i) faces.push_back(MakeSprite("num_" + std::to_string(i)));
    const Handle<Sprite> firstTwin = MakeSprite("twin");
    const Handle<Sprite> lastTwin = MakeSprite("twin");
    const Handle<Sprite> gone = MakeSprite("num_2");  // would replace num_2, but is destroyed
    title->Images = faces;
    title->Images.insert(title->Images.end(), {firstTwin, Handle<Sprite>(), lastTwin, gone});
    // Must happen before the first Get, which builds the map. The destroyed sprite is then
    // skipped, and "num_2" still leads to faces[1] although the dead entry comes later in the
    // list.
    engine::Object::DestroyImmediate(gone);

    struct Case {
        const char* name;
        Handle<Sprite> expected;
    };
    for (const Case& c :
         {Case{"num_1", faces[0]}, Case{"num_2", faces[1]}, Case{"num_6", faces[5]}, Case{"twin", lastTwin},
          Case{"num_0", {}}, Case{"num_7", {}}, Case{"Num_1", {}}, Case{"num_1 ", {}}, Case{"", {}}}) {
        EXPECT_EQ(title->Get(std::string(c.name)), c.expected) << c.name;
    }
    // Six faces plus one entry for the two twins; the null handle and the destroyed sprite add
    // nothing.
    EXPECT_EQ(title->Map().size(), 7u);
}

TEST_F(ImageTitleTest, TheMapIsBuiltAtFirstUseAndKeptUntilSetMap) {
    const Handle<Sprite> one = MakeSprite("num_1");
    title->Images = {one};
    EXPECT_EQ(title->Get(std::string("num_1")), one);

    const Handle<Sprite> replacement = MakeSprite("num_1");
    title->Images = {replacement, MakeSprite("num_2")};
    // Both answers come from the map built by the first Get: the old sprite is still found, and
    // "num_2" is missing although Images already holds it.
    EXPECT_EQ(title->Get(std::string("num_1")), one);
    EXPECT_FALSE(title->Get(std::string("num_2")));
    title->SetMap();
    EXPECT_EQ(title->Get(std::string("num_1")), replacement);
    EXPECT_TRUE(title->Get(std::string("num_2")));

    // A first read of Map builds it as a first Get does; an empty list gives an empty map.
    const Handle<ImageTitle> fresh = engine::SceneObject::Create("other")->AddComponent<ImageTitle>();
    EXPECT_TRUE(fresh->Map().empty());
    // Too late to matter: reading Map above counted as the build, and an empty map is not built
    // again just because it is empty.
    fresh->Images = {one};
    EXPECT_FALSE(fresh->Get(std::string("num_1")));
}

TEST_F(ImageTitleTest, AnAbsentNameIsAnArgumentError) {
    title->Images = {MakeSprite("num_1")};
    // Differs from an unknown name, which gives an empty handle without an error.
    EXPECT_THROW(title->Get(std::nullopt), common::ArgumentException);
}

TEST_F(ImageTitleTest, ScriptsUseTheLookupUnderItsScriptName) {
    testing::AddHostClasses();
    const Handle<Sprite> three = MakeSprite("num_3");
    title->Images = {three};
    script::State& lua = Lua::Inst()->state();
    lua.SetItem("title", title);
    EXPECT_EQ(lua.DoString("return title:Get('num_3')").As<Handle<Sprite>>(), three);
    EXPECT_TRUE(lua.DoString("return title:Get('num_4') == nil").As<bool>());
    EXPECT_EQ(lua.DoString("return title.Map.num_3").As<Handle<Sprite>>(), three);
    // A script that changes the list refreshes the map itself.
    lua.SetItem("five", MakeSprite("num_5"));
    // The earlier lookups have already built the map, so `before` is nil even though the extended
    // list has been assigned; only SetMap brings in "num_5".
    lua.DoString(R"(
        local list = title.Images
        list[#list + 1] = five
        title.Images = list
        before = title:Get('num_5')
        title:SetMap()
        after = title:Get('num_5'))");
    EXPECT_TRUE(lua.DoString("return before == nil and after == five and #title.Images == 2").As<bool>());
    // Caught by hand rather than with EXPECT_THROW, because the text matters: the native argument
    // error must reach the script side with its message intact.
    try {
        lua.DoString("return title:Get(nil)");
        FAIL() << "no error";
    } catch (const script::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("Value cannot be null"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(lua.DoString("return HallCore.ImageTitle ~= nil").As<bool>());
}

}  // namespace
}  // namespace Kaltrin
