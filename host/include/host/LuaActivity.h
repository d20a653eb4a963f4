#pragma once
// The script activity: the script behaviour on the scene object "Kaltrin.LuaActivity" of the game
// scene. When it starts it sets the script search paths and runs the game's entry script, whose
// returned table becomes its behaviour.
#include <optional>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "framework/GameController.h"
#include "host/LuaBehaviour.h"

namespace Kaltrin {

class LuaActivity : public LuaBehaviour {
  public:
    static constexpr const char* kScriptName = "Kaltrin.LuaActivity";
    static constexpr const char* activityObjectName = "Kaltrin.LuaActivity";

    // The activity object's components; the object is found by name or created (with a
    // LuaActivity, then a GameController) when there is none. Each is null when the object lacks it.
    static engine::Handle<LuaActivity> GetActivity();
    static engine::Handle<GameController> GetGameController();
    static engine::Handle<engine::SceneObject> activityObject();

    std::vector<std::string> luaScriptSearchPaths;

    template <class D>
    static void Describe(D& d) {
        d.template base<LuaBehaviour>();
    }

  protected:
    void Start() override;
    EntryEnd TakeEntryEnd() override;

  private:
    static engine::Handle<engine::SceneObject> ActivityObject();
    void InitLuaScriptSearchPath();
    void RunLuaMain();

    // The game's entry script while the entry runner is about to run it: that run's end is the
    // game load's.
    std::optional<std::string> reportedEntry_;
};

}  // namespace Kaltrin
