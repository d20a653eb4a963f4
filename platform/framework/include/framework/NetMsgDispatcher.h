#pragma once
// The host's network message dispatcher switch. The hall switches it off while a game loads
// and the game session switches it on again when a load cannot start.
namespace framework {

class NetMsgDispatcher {
  public:
    static inline bool Active = true;

    static void Reset() { Active = true; }
};

}  // namespace framework
