// A fail switch on the process's operator new, for a test executable linked with
// failing_operator_new.cpp. The executable's own operator new takes the place of the C++
// runtime's in every library the process loads, libjzsdk.so included, so each C++
// allocation the thread under test makes, in any of them, is counted.
#ifndef TESTS_E2E_FAILING_OPERATOR_NEW_H_
#define TESTS_E2E_FAILING_OPERATOR_NEW_H_

namespace testing_support {

// Allocations of this thread still to go before the failing one; 0: the switch is off. Kept
// per thread, so that the failure falls on the thread under test and never on a worker
// the call happened to start.
inline thread_local long allocations_before_failure = 0;

// Makes this thread's n-th operator new from now on (counting from 1) fail, the throwing
// forms with std::bad_alloc and the others with null; 0 disarms.
inline void FailOperatorNewAt(long n) { allocations_before_failure = n; }
// Whether the armed failure is still to come.
inline bool OperatorNewFailureArmed() { return allocations_before_failure > 0; }

// True for the allocation that the switch fails.
inline bool ThisAllocationFails() {
  return allocations_before_failure > 0 && --allocations_before_failure == 0;
}

}  // namespace testing_support

#endif  // TESTS_E2E_FAILING_OPERATOR_NEW_H_
