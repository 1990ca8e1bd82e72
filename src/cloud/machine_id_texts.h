// The description texts the machine identifier digests.
#ifndef CLOUD_MACHINE_ID_TEXTS_H_
#define CLOUD_MACHINE_ID_TEXTS_H_

#include <ostream>
#include <string>

#include "cloud/dmi_info.h"

// Text A: the processors in key order, then the board and the system, one labelled line
// per field, each ended by one line feed. Fixed to the byte: the same machine must always
// give the same identifier.
std::ostream& WriteDmiInfoText(std::ostream& out, const DmiInfo& info);

// The hardware address of "eth0" as 17 characters "xx:xx:xx:xx:xx:xx" (lower case), or
// empty when it cannot be had.
std::string GetEth0MacText();

// The 71 characters from the first "docker" of the first line of the process's cgroup file
// that contains "docker"; empty when there is no such line, or it is shorter.
std::string GetContainerIdText();

#endif  // CLOUD_MACHINE_ID_TEXTS_H_
