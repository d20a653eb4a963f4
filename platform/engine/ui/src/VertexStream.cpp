/*
 * Stores vertices and the indices that group them into triangles, and converts between this form
 * and a flat list. AddQuad shares corners through indices, GetTriangleList expands them, and
 * AddTriangleList gives each vertex its own index, so a quad of four vertices comes back from a
 * round trip as six.
 */
#include "engine/ui/VertexStream.h"

#include <common/Errors.h>

#include <string>

namespace engine {

void VertexStream::Clear() {
    vertices_.clear();
    indices_.clear();
}

void VertexStream::AddTriangle(int i0, int i1, int i2) {
    const int count = currentVertCount();
    // The three indices are checked before the insertion, so a refused triangle leaves the stream
    // unchanged.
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
    // Taken before the corners go in: after four existing vertices, the quad's indices are 4, 5,
    // 6, 6, 7, 4.
    const auto first = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), corners.begin(), corners.end());
    indices_.insert(indices_.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void VertexStream::GetTriangleList(std::vector<UIVertex>& out) const {
    out.clear();
    out.reserve(indices_.size());
    for (std::uint32_t index : indices_) out.push_back(vertices_[index]);
}

// The list must not be this stream's own vertex vector, since inserting a vector's elements into
// itself is not allowed.
void VertexStream::AddTriangleList(const std::vector<UIVertex>& list) {
    auto next = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), list.begin(), list.end());
    indices_.reserve(indices_.size() + list.size());
    for (std::size_t i = 0; i < list.size(); ++i) indices_.push_back(next++);
}

}  // namespace engine
