#pragma once
// A name list as the standard dialogs library takes it: a chain of its nodes,
// handed over as the address of the head pointer. The chain owns the list's
// names for the time of the call it is made for.
#include "shell/names.h"
#include "stockwin/stockwin.h"

#include <vector>

namespace shell {

class NameChain {
public:
  // Takes the list (freed with the chain).
  explicit NameChain(NameList names);
  ~NameChain();
  NameChain(const NameChain&) = delete;
  NameChain& operator=(const NameChain&) = delete;
  // The address of the head pointer (the head is null for an empty list).
  ::NameNode** head() { return &head_; }

private:
  NameList owned_;
  std::vector<::NameNode> nodes_;
  ::NameNode* head_ = nullptr;
};

} // namespace shell
