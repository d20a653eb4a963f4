#include "scene/ServerEvent_Wexo.h"

namespace scene {

void ServerEvent_Wexo::Recharge() {}
void ServerEvent_Wexo::Ticket() {}
void ServerEvent_Wexo::TelephoneChargeRanking() {}
void ServerEvent_Wexo::RoomType(double) {}
void ServerEvent_Wexo::LeftRoom() {}
void ServerEvent_Wexo::MatchInfo() {}
void ServerEvent_Wexo::RoomInfo() {}
void ServerEvent_Wexo::FrameVersion() {}

}  // namespace scene
