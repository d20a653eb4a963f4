#pragma once
// The process-wide owner of the client's one packet assembler, fed by the receive thread.
#include <cstdint>
#include <mutex>
#include <span>

#include "analytics/MsgPacket.h"

namespace Ostrel {

class MsgPktManager {
  public:
    static MsgPktManager& Singleton();

    MsgPktManager(const MsgPktManager&) = delete;
    MsgPktManager& operator=(const MsgPktManager&) = delete;

    // The assembler itself, for inspection; its owner's operations below take the lock.
    MsgPacket& msgPkt() { return m_msgPkt; }

    void Append(std::span<const uint8_t> data, int32_t len);
    // Takes every complete packet with logging; errors are logged, never thrown.
    void Unpack();
    bool IsEmpty();
    // Both ring indices to 0; tests use it to start afresh.
    void ClearAll();

  private:
    MsgPktManager() = default;

    // Append and Unpack may run on different threads, so every operation on the ring holds it.
    std::mutex mutex_;
    MsgPacket m_msgPkt;
};

}  // namespace Ostrel
