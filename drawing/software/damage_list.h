// A short list of rectangles that together cover what changed on a surface:
// the software canvas's window damage, and what a window backend composes
// and pushes to the screen. Two rectangles are kept apart unless pushing
// their union costs no more than pushing both: each rectangle costs its
// pixels plus a fixed `overhead` (the price of one more update, in pixels).
// When the list is full, the pair whose union adds the fewest pixels is
// merged. Rectangles may overlap; together they cover every pixel added.
#pragma once

#include <array>
#include <cstddef>

#include "drawing/rect.h"

namespace gfx::sw {

// The rectangle of pixels every backend shares (drawing/rect.h).
using Rect = gfx::Rect;

class DamageList {
 public:
  static constexpr int Capacity = 16;

  constexpr DamageList() = default;
  explicit constexpr DamageList(long long overhead) : overhead_(overhead) {}

  // Adds `r`, merging as the cost rule says; an empty rectangle adds nothing.
  void Add(Rect r) {
    if (r.Empty()) return;
    for (int i = 0; i < count_; ++i) {
      if (Contains(rects_[At(i)], r)) return;
    }
    // Merged with every rectangle it is cheaper to push together with, the
    // union then tried against the rest again.
    for (bool merged = true; merged;) {
      merged = false;
      for (int i = 0; i < count_; ++i) {
        const Rect u = Bounds(rects_[At(i)], r);
        if (Area(u) - Area(rects_[At(i)]) - Area(r) <= overhead_) {
          r = u;
          RemoveAt(i);
          merged = true;
          break;
        }
      }
    }
    rects_[At(count_++)] = r;
    if (count_ > Capacity) MergeCheapestPair();
  }
  void Add(const DamageList& other) {
    for (const Rect& r : other) Add(r);
  }
  void Clear() { count_ = 0; }

  bool Empty() const { return count_ == 0; }
  int Size() const { return count_; }
  const Rect* begin() const { return rects_.data(); }
  const Rect* end() const { return rects_.data() + count_; }
  const Rect& operator[](int i) const { return rects_[At(i)]; }
  long long Overhead() const { return overhead_; }
  // The bounding rectangle of all (empty when the list is).
  Rect Bounds() const {
    Rect all;
    for (const Rect& r : *this) all = all.Empty() ? r : Bounds(all, r);
    return all;
  }
  // Pixels the rectangles hold, counted once per rectangle.
  long long Area() const {
    long long total = 0;
    for (const Rect& r : *this) total += Area(r);
    return total;
  }

  static constexpr long long Area(const Rect& r) {
    return r.Empty() ? 0
                     : static_cast<long long>(r.right - r.left) *
                           static_cast<long long>(r.bottom - r.top);
  }

 private:
  static constexpr std::size_t At(int i) { return static_cast<std::size_t>(i); }
  static constexpr bool Contains(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
  }
  static constexpr Rect Bounds(const Rect& a, const Rect& b) {
    return Rect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
  }
  void RemoveAt(int i) {
    rects_[At(i)] = rects_[At(count_ - 1)];
    --count_;
  }
  // Makes room: the two whose union wastes the fewest pixels become one.
  void MergeCheapestPair() {
    int best = 0;
    int with = 1;
    long long least = -1;
    for (int i = 0; i < count_; ++i) {
      for (int j = i + 1; j < count_; ++j) {
        const long long waste =
            Area(Bounds(rects_[At(i)], rects_[At(j)])) - Area(rects_[At(i)]) - Area(rects_[At(j)]);
        if (least < 0 || waste < least) {
          least = waste;
          best = i;
          with = j;
        }
      }
    }
    rects_[At(best)] = Bounds(rects_[At(best)], rects_[At(with)]);
    RemoveAt(with);
  }

  std::array<Rect, Capacity + 1> rects_{};  // one over while a pair is merged
  int count_ = 0;
  long long overhead_ = 0;
};

}  // namespace gfx::sw
