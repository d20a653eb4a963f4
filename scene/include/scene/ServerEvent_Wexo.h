#pragma once
// Entry points that the game scripts call when the hall reports one of its events. The compiled
// side has nothing to do for any of them: each returns at once.
#include "engine/Behaviour.h"

namespace scene {

class ServerEvent_Wexo : public engine::Behaviour {
  public:
    static constexpr const char* kScriptName = "ServerEvent_Wexo";

    static void Recharge();
    static void Ticket();
    static void TelephoneChargeRanking();
    // Takes the script's number as it is: nothing is done with it, so every number is accepted (an
    // integer parameter would make the binding refuse those outside its range).
    static void RoomType(double Type);
    static void LeftRoom();
    static void MatchInfo();
    static void RoomInfo();
    static void FrameVersion();

    template <class D>
    static void Describe(D& d) {
        d.template base<engine::Behaviour>();
        d.template staticMethod<&ServerEvent_Wexo::Recharge>("Recharge");
        d.template staticMethod<&ServerEvent_Wexo::Ticket>("Ticket");
        d.template staticMethod<&ServerEvent_Wexo::TelephoneChargeRanking>("TelephoneChargeRanking");
        d.template staticMethod<&ServerEvent_Wexo::RoomType>("RoomType");
        d.template staticMethod<&ServerEvent_Wexo::LeftRoom>("LeftRoom");
        d.template staticMethod<&ServerEvent_Wexo::MatchInfo>("MatchInfo");
        d.template staticMethod<&ServerEvent_Wexo::RoomInfo>("RoomInfo");
        d.template staticMethod<&ServerEvent_Wexo::FrameVersion>("FrameVersion");
    }
};

}  // namespace scene
