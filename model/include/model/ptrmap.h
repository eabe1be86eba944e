#pragma once
// A map from record addresses to small values for the passes that look up
// every gate of a logic (linking instances, numbering records in a file):
// one open-addressed table sized once, no allocation per entry. Null is not
// a key.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace model {

template <class V> class PtrMap {
public:
  explicit PtrMap(std::size_t expected = 0) { reserve(expected); }

  // Room for n entries without growing.
  void reserve(std::size_t n) {
    std::size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    if (cap > slots_.size()) rehash(cap);
  }
  std::size_t size() const { return count_; }

  // Inserts key with value when the key is new; true when it was new.
  bool insert(const void* key, const V& value) {
    if (!key) return false;
    if (2 * (count_ + 1) > slots_.size()) rehash(slots_.size() * 2);
    Slot& s = slots_[place(key)];
    if (s.key) return false;
    s.key = key;
    s.value = value;
    ++count_;
    return true;
  }
  // Sets the value of key, inserting it when new.
  void set(const void* key, const V& value) {
    if (!key) return;
    if (2 * (count_ + 1) > slots_.size()) rehash(slots_.size() * 2);
    Slot& s = slots_[place(key)];
    if (!s.key) {
      s.key = key;
      ++count_;
    }
    s.value = value;
  }
  // The value of key, or null when it is not in the map.
  const V* find(const void* key) const {
    if (!key || slots_.empty()) return nullptr;
    const Slot& s = slots_[place(key)];
    return s.key ? &s.value : nullptr;
  }

private:
  struct Slot {
    const void* key = nullptr;
    V value{};
  };
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  unsigned shift_ = 64;

  // The slot holding key, or the empty slot where it would go.
  std::size_t place(const void* key) const {
    const std::size_t mask = slots_.size() - 1;
    // Fibonacci hashing: the top bits of the product spread addresses that
    // lie at a fixed distance from each other.
    std::size_t i = std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull) >> shift_);
    while (slots_[i].key && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }
  void rehash(std::size_t cap) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(cap, Slot{});
    shift_ = 64;
    for (std::size_t c = cap; c > 1; c /= 2) --shift_;
    for (const Slot& s : old)
      if (s.key) slots_[place(s.key)] = s;
  }
};

} // namespace model
