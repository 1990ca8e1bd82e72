// What the SMBIOS reader collects for the machine identifier.
#ifndef CLOUD_DMI_INFO_H_
#define CLOUD_DMI_INFO_H_

#include <map>
#include <string>

// Strings of one processor structure (type 4).
struct CpuInfo {
  std::string type;
  std::string family;
  std::string manufacturer;
  std::string cpuid;
  std::string version;
};

// Board strings (type 2), with the BIOS strings (type 0) where no board structure follows.
struct BaseboardInfo {
  std::string manufacturer;
  std::string product_name;
  std::string version;
  std::string serial_number;
  std::string bios_date;
};

// System strings (type 1).
struct SystemInfo {
  std::string manufacturer;
  std::string product_name;
  std::string version;
  std::string serial;
  std::string uuid;
  std::string machine_family;
};

// One read's findings; all strings start empty.
struct DmiInfo {
  // One entry per distinct processor id text, ordered by byte-wise key comparison.
  std::map<std::string, CpuInfo> processors;
  BaseboardInfo board;
  SystemInfo system;
};

#endif  // CLOUD_DMI_INFO_H_
