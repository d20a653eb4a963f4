/*
 * Starts one fixed game through GameSession, without a progress handler.
 */
#include "host/GameStart.h"

#include "host/GameSession.h"

namespace Kaltrin {

void GameStart::Boot() {
    GameSession::Instance()->LoadGame(kGameName, kLuaMain, kSceneName, nullptr);
}

}  // namespace Kaltrin
