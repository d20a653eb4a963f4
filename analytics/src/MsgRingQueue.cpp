/*
 * Holds bytes in a fixed-size ring described by a start index, an end index and a count of used
 * bytes. Enqueue copies in at the end index; Dequeue and DropAny move the start index on. The
 * count is kept beside the indexes because start equals end both when the ring is empty and when
 * it is full, so whatever moves an index must adjust the count too.
 */
#include "analytics/MsgRingQueue.h"

#include <algorithm>
#include <cstring>

#include "common/Errors.h"
#include "common/Format.h"

namespace Ostrel {

MsgRingQueue::MsgRingQueue(int32_t capacity) : m_capacity(capacity) {
    if (capacity <= 0) throw common::ArgumentOutOfRangeException("capacity must be positive.");
    m_buf.assign(static_cast<size_t>(capacity), 0);
}

size_t MsgRingQueue::storageIndex(int32_t index) const {
    if (index < 0) throw common::IndexOutOfRangeException();
    return static_cast<size_t>(index % m_capacity);
}

int32_t MsgRingQueue::moved(int32_t index, int32_t offsize) const {
    // The remainder lies between -(capacity-1) and capacity-1, so adding one capacity keeps the
    // sum from going negative; 64 bits keep it from overflowing. Capacity 10, index 2, offsize -5:
    // (10 - 5 + 2) % 10 = 7.
    return static_cast<int32_t>((int64_t{m_capacity} + offsize % m_capacity + index) % m_capacity);
}

void MsgRingQueue::Enqueue(std::span<const uint8_t> data, int32_t size) {
    if (data.empty()) return;
    if (size < 0) size = static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX));
    if (static_cast<size_t>(size) > data.size())
        throw common::ArgumentOutOfRangeException("size is larger than the data.");
    if (size > AvailableSize()) return;  // never stored in part
    // With capacity 10, end index 8 and size 5, two bytes go to 8 and 9 and three to the front.
    const auto first = static_cast<size_t>(std::min(size, m_capacity - m_idxEnd));
    std::memcpy(m_buf.data() + m_idxEnd, data.data(), first);
    std::memcpy(m_buf.data(), data.data() + first, static_cast<size_t>(size) - first);
    m_idxEnd = moved(m_idxEnd, size);
    usedSize_ += size;
}

ByteArray MsgRingQueue::Dequeue(int32_t size, bool dontMoveIndex) {
    if (size < 0) throw common::OverflowException();
    ByteArray out(static_cast<size_t>(size));
    size_t done = 0;
    int32_t pos = m_idxStart;
    while (done < out.size()) {
        const size_t run = std::min(out.size() - done, static_cast<size_t>(m_capacity - pos));
        std::memcpy(out.data() + done, m_buf.data() + pos, run);
        done += run;
        pos = 0;
    }
    if (!dontMoveIndex) {
        m_idxStart = moved(m_idxStart, size);
        usedSize_ = std::max(0, usedSize_ - size);
    }
    return out;
}

void MsgRingQueue::DropAny(int32_t size) {
    if (size < 0) throw common::OverflowException();
    m_idxStart = moved(m_idxStart, size);
    usedSize_ = std::max(0, usedSize_ - size);
}

void MsgRingQueue::Clear() {
    m_idxStart = m_idxEnd = usedSize_ = 0;
}

void MsgRingQueue::MoveIndexStart(int32_t offsize) {
    m_idxStart = moved(m_idxStart, offsize);
    // Whole turns cancel out: with capacity 10, an offsize of 13 takes 3 off the count.
    usedSize_ = std::clamp(usedSize_ - offsize % m_capacity, 0, m_capacity);
}

void MsgRingQueue::MoveIndexEnd(int32_t offsize) {
    m_idxEnd = moved(m_idxEnd, offsize);
    usedSize_ = std::clamp(usedSize_ + offsize % m_capacity, 0, m_capacity);
}

void MsgRingQueue::XorRange(int32_t from, int32_t count, uint8_t mask) {
    if (count <= 0) return;
    // from may lie past the last slot, as when MsgPacket adds the header size to the start index;
    // it is wrapped here.
    auto pos = storageIndex(from);
    auto left = static_cast<size_t>(count);
    while (left > 0) {
        const size_t run = std::min(left, static_cast<size_t>(m_capacity) - pos);
        for (size_t i = 0; i < run; ++i) m_buf[pos + i] ^= mask;
        left -= run;
        pos = 0;
    }
}

std::string MsgRingQueue::ToString() const {
    return common::Format("[MsgRingQueue] Capacity:{0}, IdxStart:{1}, IdxEnd:{2}, UsedSize:{3}", m_capacity,
                          m_idxStart, m_idxEnd, usedSize_);
}

}  // namespace Ostrel
