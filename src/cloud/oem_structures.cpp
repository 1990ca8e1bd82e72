// The vendor class taken from the system maker, and the vendor-specific structures of
// Acer, HP, HPE, IBM and Lenovo machines, printed on standard output.
#include <cstdio>
#include <cstring>

#include "cloud/smbios_internal.h"

namespace smbios {

namespace {

const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }

bool PrintableBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
  }
  return true;
}

// Both address bytes 0 mean disabled and both 0xFF mean absent; in these cases mac is not read.
// Otherwise device_function packs the device in its upper five bits and the function in its lower
// three: 0x19 prints as 03.1.
void PrintNic(int number, uint8_t bus, uint8_t device_function, const uint8_t* mac) {
  if (bus == 0 && device_function == 0) {
    printf("\tNIC %d: Disabled\n", number);
  } else if (bus == 0xFF && device_function == 0xFF) {
    printf("\tNIC %d: Not Installed\n", number);
  } else {
    printf("\tNIC %d: PCI device %02x:%02x.%x, MAC address %02X:%02X:%02X:%02X:%02X:%02X\n", number,
           bus, device_function >> 3, device_function & 7, mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
  }
}

void DecodeAcer(const Structure& s) {
  const uint8_t* d = s.data;
  if (d[0] != 170) return;
  printf("Acer Hotkey Function\n");
  // The highest offset read below is 0x0E, so a shorter structure stops after its title.
  if (s.length < 0x0F) return;
  const uint16_t communication = Word(d + 0x04);
  printf("\tFunction bitmap for Communication Button: 0x%04hx\n", communication);
  printf("\t\tWiFi: %s\n", YesNo(communication & 0x0001));
  printf("\t\t3G: %s\n", YesNo(communication & 0x0040));
  printf("\t\tWiMAX: %s\n", YesNo(communication & 0x0080));
  printf("\t\tBluetooth: %s\n", YesNo(communication & 0x0800));
  printf("\tFunction bitmap for Application Button: 0x%04hx\n", Word(d + 0x06));
  printf("\tFunction bitmap for Media Button: 0x%04hx\n", Word(d + 0x08));
  printf("\tFunction bitmap for Display Button: 0x%04hx\n", Word(d + 0x0A));
  printf("\tFunction bitmap for Others Button: 0x%04hx\n", Word(d + 0x0C));
  printf("\tCommunication Function Key Number: %d\n", d[0x0E]);
}

void DecodeHp(const Structure& s, const char* vendor) {
  const uint8_t* d = s.data;
  // The byte at the offset is not text but the number of a string kept with the structure, which
  // GetStructureString looks up.
  auto string = [&s](int offset) { return GetStructureString(s, s.data[offset]); };
  switch (d[0]) {
    case 204:
      printf("%s ProLiant System/Rack Locator\n", vendor);
      if (s.length < 0x0B) return;
      printf("\tRack Name: %s\n", string(0x04));
      printf("\tEnclosure Name: %s\n", string(0x05));
      printf("\tEnclosure Model: %s\n", string(0x06));
      printf("\tEnclosure Serial: %s\n", string(0x0A));
      printf("\tEnclosure Bays: %d\n", d[0x08]);
      printf("\tServer Bay: %s\n", string(0x07));
      printf("\tBays Filled: %d\n", d[0x09]);
      return;
    case 209:
    case 221: {
      printf("%s %s\n", vendor,
             d[0] == 209 ? "BIOS PXE NIC PCI and MAC Information"
                         : "BIOS iSCSI NIC PCI and MAC Information");
      int number = 1;
      // Each 8-byte record holds device_function, bus and six MAC bytes. Length 0x14 gives records
      // at 4 and 12; a trailing partial record fails the bound and is not read.
      for (int record = 0x04; record + 8 <= s.length; record += 8, ++number)
        PrintNic(number, d[record + 1], d[record], d + record + 2);
      return;
    }
    case 212: {
      printf("%s 64-bit CRU Information\n", vendor);
      if (s.length < 0x18) return;
      const uint32_t signature = DWord(d + 0x04);
      printf("\tSignature: 0x%08x", signature);
      if (PrintableBytes(d + 0x04, 4)) printf(" (%c%c%c%c)", d[0x04], d[0x05], d[0x06], d[0x07]);
      printf("\n");
      if (signature == 0x55524324) {
        // The 64-bit value at 0x08 plus the 32-bit one at 0x14, printed below as two 32-bit
        // halves.
        const uint64_t address = QWord(d + 0x08) + DWord(d + 0x14);
        printf("\tPhysical Address: 0x%08x%08x\n", static_cast<uint32_t>(address >> 32),
               static_cast<uint32_t>(address));
        printf("\tLength: 0x%08x\n", DWord(d + 0x10));
      }
      return;
    }
    case 219:
      printf("%s ProLiant Information\n", vendor);
      // Each length test covers the end of the field it guards, so a shorter structure still
      // prints its leading fields: length 0x0C shows two of the three.
      if (s.length >= 0x08) printf("\tPower Features: 0x%08x\n", DWord(d + 0x04));
      if (s.length >= 0x0C) printf("\tOmega Features: 0x%08x\n", DWord(d + 0x08));
      if (s.length >= 0x14) {
        const uint32_t misc = DWord(d + 0x10);
        printf("\tMisc. Features: 0x%08x\n", misc);
        printf("\t\tiCRU: %s\n", YesNo(misc & 0x0001));
        printf("\t\tUEFI: %s\n", YesNo(misc & 0x1400));
      }
      return;
    case 233: {
      printf("%s BIOS PXE NIC PCI and MAC Information\n", vendor);
      if (s.length < 0x0E) return;
      // The byte at 0x28 numbers the NIC if the structure reaches that far and the byte is not
      // 0xFF. Otherwise the counter in the shared state supplies the number, and it advances only
      // then, so its numbering runs on across structures. Unlike in the 8-byte records above, the
      // bus byte comes before device_function here.
      const int number = s.length > 0x28 && d[0x28] != 0xFF ? d[0x28] : State().hp_nic_counter++;
      PrintNic(number, d[0x06], d[0x07], d + 0x08);
      return;
    }
    default:
      return;
  }
}

// The type number alone does not identify these structures, so each case also demands a certain
// length and a string or byte signature, and prints nothing otherwise.
void DecodeThinkPad(const Structure& s) {
  const uint8_t* d = s.data;
  static const uint8_t kPresenceSignature[5] = {0x54, 0x50, 7, 3, 1};
  static const uint8_t kControllerSignature[3] = {11, 7, 1};
  switch (d[0]) {
    case 131:
      if (s.length != 0x16 || strcmp(GetStructureString(s, 1), "TVT-Enablement") != 0) return;
      printf("ThinkVantage Technologies\n");
      printf("\tVersion: %u\n", d[0x04]);
      printf("\tDiagnostics: %s\n", d[0x14] & 0x80 ? "Available" : "No");
      return;
    case 135:
      // The signature fills 0x04 to 0x08 and the flag byte follows at 0x09, hence at least 0x0A
      // bytes; the length test must run before memcmp.
      if (s.length < 0x0A || memcmp(d + 0x04, kPresenceSignature, 5) != 0) return;
      printf("ThinkPad Device Presence Detection\n");
      printf("\tFingerprint Reader: %s\n", d[0x09] & 0x01 ? "Present" : "No");
      return;
    case 140:
      if (s.length < 0x0F || memcmp(d + 0x04, "LENOVO", 6) != 0 ||
          memcmp(d + 0x0A, kControllerSignature, 3) != 0)
        return;
      printf("ThinkPad Embedded Controller Program\n");
      printf("\tVersion ID: %s\n", GetStructureString(s, 1));
      printf("\tRelease Date: %s\n", GetStructureString(s, 2));
      return;
    default:
      return;
  }
}

}  // namespace

// Trailing blanks are ignored and the rest is compared over its own length, so table order
// matters: "HP  " shrinks to two characters and takes the HP entry, while "HPE" differs from that
// entry at the third character and goes on to its own. An unknown maker leaves the stored vendor
// unchanged.
void SetOemVendor(const char* manufacturer) {
  size_t length = strlen(manufacturer);
  while (length > 0 && manufacturer[length - 1] == ' ') --length;
  struct Maker {
    const char* name;
    VendorClass vendor;
  };
  static const Maker kMakers[] = {
      {"Acer", VendorClass::kAcer},
      {"HP", VendorClass::kHp},
      {"Hewlett-Packard", VendorClass::kHp},
      {"HPE", VendorClass::kHpe},
      {"Hewlett Packard Enterprise", VendorClass::kHpe},
      {"IBM", VendorClass::kIbm},
      {"LENOVO", VendorClass::kLenovo},
  };
  // A text that is a leading part of a name matches it.
  for (const Maker& maker : kMakers) {
    if (strncmp(manufacturer, maker.name, length) == 0) {
      State().vendor = maker.vendor;
      return;
    }
  }
}

// Depends on SetOemVendor having stored the class first, because the type number is interpreted
// differently per maker.
void DecodeOemStructure(const Structure& structure) {
  switch (State().vendor) {
    case VendorClass::kAcer:
      DecodeAcer(structure);
      return;
    case VendorClass::kHp:
      DecodeHp(structure, "HP");
      return;
    case VendorClass::kHpe:
      DecodeHp(structure, "HPE");
      return;
    case VendorClass::kIbm:
    case VendorClass::kLenovo:
      DecodeThinkPad(structure);
      return;
    case VendorClass::kNone:
      return;
  }
}

}  // namespace smbios
