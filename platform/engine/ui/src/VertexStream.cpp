/*
 * Collects UI geometry as vertices plus indices, three indices to a triangle. AddQuad shares
 * corners between its two triangles, GetTriangleList expands the indices into a flat list, and
 * AddTriangleList takes such a list back in.
 */
#include "engine/ui/VertexStream.h"

#include <string>

#include "common/Errors.h"

namespace engine {

void VertexStream::Clear() {
    vertices_.clear();
    indices_.clear();
}

void VertexStream::AddTriangle(int i0, int i1, int i2) {
    const int count = currentVertCount();
    // All three are checked before the insert, so a refused triangle leaves the stream unchanged.
    for (int i : {i0, i1, i2}) {
        if (i < 0 || i >= count) {
            throw common::ArgumentOutOfRangeException("vertex index " + std::to_string(i) + " outside the " +
                                                      std::to_string(count) + " vertices of the stream");
        }
    }
    indices_.insert(indices_.end(), {static_cast<std::uint32_t>(i0), static_cast<std::uint32_t>(i1),
                                     static_cast<std::uint32_t>(i2)});
}

void VertexStream::AddQuad(const std::array<UIVertex, 4>& corners) {
    const auto first = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), corners.begin(), corners.end());
    // The corners must follow the outline, since the triangles meet along the line from first to
    // third. With 4 vertices already present the indices are 4, 5, 6 and 6, 7, 4.
    indices_.insert(indices_.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void VertexStream::GetTriangleList(std::vector<UIVertex>& out) const {
    // Sized once and written through a pointer: a push_back per vertex tests the capacity each time.
    out.resize(indices_.size());
    UIVertex* to = out.data();
    const UIVertex* from = vertices_.data();
    for (std::uint32_t index : indices_) *to++ = from[index];
}

void VertexStream::AddTriangleList(const std::vector<UIVertex>& list) {
    // Read before the insert, as the new indices count from here. Corners are not merged again: a
    // quad that was expanded to 6 vertices comes back as 6, not 4.
    const std::size_t first = vertices_.size();
    vertices_.insert(vertices_.end(), list.begin(), list.end());
    const std::size_t at = indices_.size();
    indices_.resize(at + list.size());
    std::uint32_t* to = indices_.data() + at;
    for (std::size_t i = 0; i < list.size(); ++i) to[i] = static_cast<std::uint32_t>(first + i);
}

}  // namespace engine
