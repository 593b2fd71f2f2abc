// TriangleMesh: a whole scene's triangles in world space, the form every converter step shares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace convert {

// std::allocator, but a resize leaves new elements of trivial types uninitialised instead of
// zero-filling them: the importer fills its buffers on several threads, and zero-filling them
// first on one thread would take longer than the filling.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using MeshBuffer = std::vector<T, UninitialisedAllocator<T>>;

struct TriangleMesh {
  // x, y, z per vertex. Vertices are as the source gave them: not yet welded.
  MeshBuffer<float> positions;
  // x, y, z per vertex, unit length, or empty when the source has no normals.
  MeshBuffer<float> normals;
  // Three vertex indices per triangle.
  MeshBuffer<uint32_t> indices;
  // Material id per triangle, 0 .. materialNames.size() - 1, every id used.
  MeshBuffer<uint32_t> materialIds;
  std::vector<std::string> materialNames;
  // The reader's own copy of the scene, when it is still held: its release takes a while for
  // big scenes, so whoever consumes the mesh may let it go on another thread.
  std::shared_ptr<const void> source;

  std::size_t VertexCount() const { return positions.size() / 3; }
  std::size_t TriangleCount() const { return indices.size() / 3; }
};

// Reports the progress of a long step: `stage` names it, `done` of `total` units are finished.
// May be empty.
struct Progress {
  virtual ~Progress() = default;
  virtual void Report(const char* stage, uint64_t done, uint64_t total) = 0;
};

}  // namespace convert
