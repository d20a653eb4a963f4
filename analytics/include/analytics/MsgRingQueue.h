#pragma once
// A fixed byte ring for the received stream. The used size is kept apart from the indices, so a
// ring filled to its capacity reads as full, not as empty.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analytics/MsgUnknownPacker.h"

namespace Ostrel {

class MsgRingQueue {
  public:
    explicit MsgRingQueue(int32_t capacity);

    int32_t Capacity() const { return m_capacity; }
    int32_t IdxStart() const { return m_idxStart; }
    int32_t IdxEnd() const { return m_idxEnd; }
    int32_t UsedSize() const { return usedSize_; }
    int32_t AvailableSize() const { return m_capacity - usedSize_; }

    // The byte at a logical position (stored at position mod capacity); positions are never negative.
    uint8_t& operator[](int32_t index) { return m_buf[storageIndex(index)]; }
    uint8_t operator[](int32_t index) const { return m_buf[storageIndex(index)]; }

    // Stores the first size bytes of data (all of them when size is negative) behind the queued
    // ones; a chunk larger than the free space is dropped whole. Empty data stores nothing.
    void Enqueue(std::span<const uint8_t> data, int32_t size);
    // A copy of the size bytes at the start; the start moves past them unless dontMoveIndex.
    ByteArray Dequeue(int32_t size, bool dontMoveIndex);
    void Clear();
    void MoveIndexStart(int32_t offsize);
    void MoveIndexEnd(int32_t offsize);
    // XOR of count bytes from logical position `from` with mask, in place.
    void XorRange(int32_t from, int32_t count, uint8_t mask);
    // The byte `offset` places after the start (offset below the capacity), without a division.
    uint8_t Peek(int32_t offset) const {
        int32_t pos = m_idxStart + offset;
        if (pos >= m_capacity) pos -= m_capacity;
        return m_buf[static_cast<size_t>(pos)];
    }
    // The n bytes at the start where they lie together in storage, or null when they wrap.
    const uint8_t* Contiguous(int32_t n) const {
        return n <= m_capacity - m_idxStart ? m_buf.data() + m_idxStart : nullptr;
    }
    // Copies out.size() bytes from storage index `from` on (wrapping at the end of storage) into
    // out, each XOR-ed with mask; the ring is left as it is.
    void CopyOut(int32_t from, std::span<uint8_t> out, uint8_t mask) const {
        size_t pos = from >= 0 && from < 2 * m_capacity ? static_cast<size_t>(from) : storageIndex(from);
        if (pos >= static_cast<size_t>(m_capacity)) pos -= static_cast<size_t>(m_capacity);
        const size_t first = std::min(out.size(), static_cast<size_t>(m_capacity) - pos);
        const uint8_t* in = m_buf.data();
        for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(in[pos + i] ^ mask);
        for (size_t i = first; i < out.size(); ++i) out[i] = static_cast<uint8_t>(in[i - first] ^ mask);
    }
    // Moves the start past size queued bytes, as Dequeue does, without copying them.
    void Drop(int32_t size) {
        if (size >= 0 && size < m_capacity) {
            // the same index as Dequeue's, without its two divisions
            m_idxStart += size;
            if (m_idxStart >= m_capacity) m_idxStart -= m_capacity;
            usedSize_ = usedSize_ > size ? usedSize_ - size : 0;
            return;
        }
        DropAny(size);
    }
    std::string ToString() const;

  private:
    void DropAny(int32_t size);
    size_t storageIndex(int32_t index) const;
    // (capacity + (offsize mod capacity) + index) mod capacity, with the remainder's sign of offsize
    int32_t moved(int32_t index, int32_t offsize) const;

    std::vector<uint8_t> m_buf;
    int32_t m_capacity;
    int32_t m_idxStart = 0;
    int32_t m_idxEnd = 0;
    int32_t usedSize_ = 0;
};

}  // namespace Ostrel
