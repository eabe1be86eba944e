#pragma once
// The download file: 12 bytes the readers skip, the u16 block count at 12,
// then the blocks {u32 address, u16 length, data, u32 end mark 0x0000FFFF},
// all little-endian. Written by the code generator, read by the online server
// library (and the equivalence run).
//
// The 12 leading bytes carry the identity of the device description the file
// was translated for: "DESC" and the 64-bit FNV-1a hash of the description
// file's bytes, little-endian. Twelve zero bytes: no identity (a file of an
// older writer), which every reader takes as before. A reader that sends the
// file to a target compares the identity with the description the target gave
// and refuses a file made for another one.
#include "protocol/bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace protocol::dlf {

inline constexpr std::size_t kIdentityBytes = 12;
inline constexpr std::size_t kCountOffset = 12;
inline constexpr std::size_t kFirstBlock = 14;
inline constexpr std::uint32_t kEndMark = 0x0000FFFFu;
inline constexpr char kIdentityTag[4] = {'D', 'E', 'S', 'C'};

using Identity = std::array<std::uint8_t, kIdentityBytes>;

// 64-bit FNV-1a over bytes.
inline std::uint64_t fnv1a64(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// The identity of a description file's bytes.
inline Identity descriptionIdentity(const void* data, std::size_t n) {
  Identity id{};
  std::memcpy(id.data(), kIdentityTag, sizeof kIdentityTag);
  putU64(id.data() + sizeof kIdentityTag, fnv1a64(data, n));
  return id;
}

enum class IdentityKind {
  None,         // twelve zero bytes: the file names no description
  Description,  // "DESC" and a hash
  Unknown,      // anything else: taken as no identity
};
inline IdentityKind identityKind(const std::uint8_t* head) {
  bool zero = true;
  for (std::size_t i = 0; i < kIdentityBytes; ++i) zero = zero && head[i] == 0;
  if (zero) return IdentityKind::None;
  return std::memcmp(head, kIdentityTag, sizeof kIdentityTag) == 0 ? IdentityKind::Description
                                                                    : IdentityKind::Unknown;
}

} // namespace protocol::dlf
