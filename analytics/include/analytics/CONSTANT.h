/*
 * Gathers limits and message ids as static constants, read without an object; Framing.h takes its
 * packet and header sizes from here.
 */
#pragma once
// The tracking client's compile-time constants.
#include <cstdint>

namespace Ostrel::JsonMsg {

struct CONSTANT {
    CONSTANT() = delete;

    // Counts the whole packet, header included: Framing.h subtracts MSG_HEAD_SIZE, so 1024 - 4
    // leaves 1020 body bytes. It also sizes the send buffer there.
    static constexpr int32_t MAX_MSG_LEN = 1024;
    static constexpr int32_t CONST_BUFF_LEN32 = 32;
    static constexpr int32_t CONST_BUFF_LEN64 = 64;
    static constexpr int32_t CONST_BUFF_LEN128 = 128;
    static constexpr int32_t CONST_BUFF_LEN256 = 256;
    static constexpr int32_t CONST_BUFF_LEN512 = 512;
    static constexpr int32_t CONST_BUFF_LEN896 = 896;
    static constexpr int32_t CONST_BUFF_LEN999 = 999;
    static constexpr int32_t CONST_LISTBUF_LEN = 1024;
    static constexpr uint8_t MSG_HEAD_SIZE = 4;
    static constexpr uint8_t LUAMSG_HEAD_SIZE = 5;
    static constexpr int32_t THREAD_SLEEP_TIME = 50;
    static constexpr int32_t MAX_REPEAT_TIMES = 1200;
    static constexpr int32_t ACK_CNT_MAX = 4;
    static constexpr int32_t MAX_BUF_LEN = 10240;
    static constexpr int32_t MAX_USER_CNT_OF_ROOM = 400;
    // The packet header carries the main id shifted left by two, so 6 travels as 24.
    static constexpr uint8_t ID_MAIN_SEND = 6;
    static constexpr uint8_t ID_MAIN_RECV = 167;
    static constexpr uint8_t ID_SUB_LAUNCH = 17;
    static constexpr uint8_t ID_SUB_BR = 18;
    static constexpr uint8_t ID_SUB_HEART_BEAT = 19;
};

}  // namespace Ostrel::JsonMsg
