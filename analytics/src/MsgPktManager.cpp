/*
 * Guards one process-wide MsgPacket with a mutex: received bytes go in through Append, and Unpack
 * then decodes the whole packets, leaving a partial one for the next Append.
 */
#include "analytics/MsgPktManager.h"

#include <string>

#include "analytics/CommonLogging.h"

namespace Ostrel {

MsgPktManager& MsgPktManager::Singleton() {
    static MsgPktManager instance;
    return instance;
}

void MsgPktManager::Append(std::span<const uint8_t> data, int32_t len) {
    std::lock_guard lock(mutex_);
    m_msgPkt.Append(data, len);
}

void MsgPktManager::Unpack() {
    std::lock_guard lock(mutex_);
    if (m_msgPkt.realLen() == 0) {
        Common::Log->Info("队列为空");
        return;
    }
    try {
        m_msgPkt.Unpack();
    } catch (const common::Exception& e) {
        // A decoding error ends here as a log line, so the caller goes on as after a normal
        // Unpack.
        Common::Log->Error(std::string("调用异常：") + e.KindName() + ": " + e.what());
    } catch (const std::exception& e) {
        Common::Log->Error(std::string("调用异常：") + e.what());
    }
}

bool MsgPktManager::IsEmpty() {
    std::lock_guard lock(mutex_);
    return m_msgPkt.realLen() == 0;
}

void MsgPktManager::ClearAll() {
    std::lock_guard lock(mutex_);
    m_msgPkt.ClearBuf();
}

}  // namespace Ostrel
