// The texts of the status codes that results carry.
#ifndef API_RESULT_ERROR_CODE_STRING_H_
#define API_RESULT_ERROR_CODE_STRING_H_

// The text of a status code (the JzStatus values of the host header), or "other errors" for
// any other code. The texts are static and never freed. Safe for concurrent use.
const char* ErrorCodeToString(long code);

#endif  // API_RESULT_ERROR_CODE_STRING_H_
