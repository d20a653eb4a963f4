#pragma once
// Stands in for the hall's hot-update layer: installs the hall facade's callbacks (volumes from
// the settings store, the scene loader, the call by type and method name) and reports the game
// scene's load and unload to the game session.
#include <memory>
#include <string>

#include "common/Value.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "host/HallLogicApi.h"

namespace app {

inline constexpr const char* kMusicVolumeKey = "AudioManager.BgMusic";
inline constexpr const char* kEffectVolumeKey = "AudioManager.Effect";

class HotUpdateLayer {
  public:
    // Scene descriptions come from the loaded game bundle first, then from `dataFolder`.
    static void Install(const std::string& dataFolder);
    static void Uninstall();

    // Calls the registered class member `typeFullName.method` through the script state; with an
    // instance, the instance goes first, as a method call from a script passes it. Throws
    // common::ArgumentException when there is no such member.
    static common::Value InvokeByName(const std::string& typeFullName, const std::string& method,
                                      const common::Value* ins, const Kaltrin::HallLogicApi::Objects& args);

    // Whether `scene` is the game scene that the session loads.
    static bool IsGameScene(const engine::Scene& scene);
};

}  // namespace app
