// The stack dump of a hung updater process, appended to a text file.
#ifndef UPDATE_UPDATER_STACK_DUMP_H_
#define UPDATE_UPDATER_STACK_DUMP_H_

#include <sys/types.h>

#include <string>

// Appends to `stack_file` (created as fopen creates it when absent) the header
// "<local time>: DoUpdate over 24h,stopStack:" and the standard output of the stack tool
// "pstack", found through PATH and run directly with the decimal id as its only argument.
// Nothing is written when the tool cannot be started or the file cannot be opened.
void AppendStackDump(pid_t pid, const std::string& stack_file);

#endif  // UPDATE_UPDATER_STACK_DUMP_H_
