#pragma once
// The allocations of a test binary that links failing_new.cpp can be made to
// fail as they do when memory runs out.
namespace failing_new {
// The n-th allocation from now (0: the next) throws std::bad_alloc; -1: none
// does (the start).
void failAfter(long n);
} // namespace failing_new
