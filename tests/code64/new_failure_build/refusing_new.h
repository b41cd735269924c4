// An operator new that refuses one allocation on demand (this test program's own).
#pragma once

namespace hlcs::test {

// RefuseNewAfter - lets `allowed` more allocations through operator new, refuses the next with std::bad_alloc, then
// allows every one again; -1 refuses none.
void RefuseNewAfter(long allowed);
// NewRefused - whether the refusal RefuseNewAfter asked for has been made.
bool NewRefused();

}  // namespace hlcs::test
