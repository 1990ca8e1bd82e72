// A fail switch on the process's operator new, for a test executable linked with
// failing_operator_new.cpp, which replaces the global operator new and delete. The
// executable's own operator new takes the place of the C++ runtime's in every library the
// process loads, libjzsdk.so included, so each C++ allocation the arming thread makes, in
// any of them, is counted. The switch is kept per thread, so that the failure falls on the
// thread under test and never on a worker the call happened to start.
#ifndef TESTS_SUPPORT_FAILING_OPERATOR_NEW_H_
#define TESTS_SUPPORT_FAILING_OPERATOR_NEW_H_

namespace testing_support {

// Makes the n-th allocation of this thread from now fail (counting from 1): the throwing
// forms of operator new throw std::bad_alloc, the others answer null. 0 disarms.
void FailAllocation(long n);
// Whether the armed allocation of this thread has come and failed.
bool AllocationFailed();

}  // namespace testing_support

#endif  // TESTS_SUPPORT_FAILING_OPERATOR_NEW_H_
