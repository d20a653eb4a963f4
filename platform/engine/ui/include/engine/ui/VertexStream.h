#pragma once
// The vertex stream of a UI element's mesh: vertices plus triangle indices. Mesh generation
// fills it; mesh effects read it as a flat triangle list, clear it and add a new list.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/ui/UIVertex.h"

namespace engine {

class VertexStream {
  public:
    static constexpr const char* kScriptName = "Engine.VertexStream";

    // Keeps the storage, so a stream rebuilt every frame stops allocating.
    void Clear();
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
    // Throws common::ArgumentOutOfRangeException for an index outside the added vertices.
    void AddTriangle(int i0, int i1, int i2);
    // Corners in order around the quad; adds the triangles (0, 1, 2) and (2, 3, 0).
    void AddQuad(const std::array<UIVertex, 4>& corners);

    // Replaces out's contents with one vertex per index, three per triangle.
    void GetTriangleList(std::vector<UIVertex>& out) const;
    // Appends every vertex with an index of its own: each three consecutive ones form a
    // triangle; trailing ones beyond the last whole triangle are kept as they are.
    void AddTriangleList(const std::vector<UIVertex>& list);

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }

    template <class D>
    static void Describe(D& d) {
        d.template method<&VertexStream::Clear>("Clear");
        d.template property<&VertexStream::currentVertCount>("currentVertCount");
        d.template property<&VertexStream::currentIndexCount>("currentIndexCount");
        d.template method<&VertexStream::AddVert>("AddVert");
        d.template method<&VertexStream::AddTriangle>("AddTriangle");
        d.template property<&VertexStream::vertices>("vertices");
    }

  private:
    std::vector<UIVertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace engine
