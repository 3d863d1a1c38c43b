#include <cstdlib>

#include "resources/generated.h"
#include "shell/names.h"

namespace res {
namespace {

const Resource* Find(const Resource* table, int count, const char* name) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (win::SameName(table[i].name, name)) return &table[i];
  }
  return nullptr;
}

}  // namespace

const Resource* FindIcon(const char* name) {
  return Find(generatedIcons, generatedIconCount, name);
}

const Resource* FindCursor(const char* name) {
  return Find(generatedCursors, generatedCursorCount, name);
}

const Image* BestImage(const Resource& resource, int size) {
  const Image* best = nullptr;
  for (int i = 0; i < resource.count; ++i) {
    const Image& image = resource.images[i];
    if (best == nullptr) {
      best = &image;
      continue;
    }
    const int distance = std::abs(image.width - size);
    const int bestDistance = std::abs(best->width - size);
    if (distance < bestDistance || (distance == bestDistance && image.width > best->width)) {
      best = &image;
    }
  }
  return best;
}

}  // namespace res
