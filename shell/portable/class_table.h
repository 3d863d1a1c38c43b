// The registered window classes of a backend that keeps them itself. Class
// names compare without regard to case, as the platform's do.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace win::portable {

// True when the two class names are the same, ignoring the case of ASCII
// letters.
bool SameClassName(std::string_view a, std::string_view b);

// `Record` is what the backend keeps of a class. Records stay where they are
// until Clear.
template <class Record>
class ClassTable {
 public:
  // The new class's record, or null (and nothing added) for a null or empty
  // name or one already registered in any case.
  Record* Add(const char* name, Record record) {
    if (name == nullptr || *name == '\0' || Find(name) != nullptr) {
      return nullptr;
    }
    return &classes_.emplace_back(std::string(name), std::move(record)).second;
  }
  const Record* Find(const char* name) const {
    if (name == nullptr) {
      return nullptr;
    }
    for (const auto& [registered, record] : classes_) {
      if (SameClassName(registered, name)) {
        return &record;
      }
    }
    return nullptr;
  }
  void Clear() { classes_.clear(); }

 private:
  std::deque<std::pair<std::string, Record>> classes_;
};

}  // namespace win::portable
