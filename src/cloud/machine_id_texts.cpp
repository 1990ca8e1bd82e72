/*
 * Renders hardware and container facts as the texts from which the machine identifier is computed.
 * One function streams already collected SMBIOS strings; the other two ask the kernel for a
 * network address and search the process's cgroup file. Those two signal failure only by empty
 * text, so a caller must test for it. The functions share no state and need no order of calls.
 */
#include "cloud/machine_id_texts.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "cloud/system_path.h"

namespace {

// "docker", one separator and a container id of 64 hexadecimal digits.
constexpr size_t kContainerIdLength = 71;

}  // namespace

// An empty field still prints its label, so a missing value changes the text but not its line
// count.
std::ostream& WriteDmiInfoText(std::ostream& out, const DmiInfo& info) {
  for (const auto& entry : info.processors) {
    const CpuInfo& cpu = entry.second;
    out << "CpuInfo:\n"
        << "\ttype:" << cpu.type << '\n'
        << "\tfamily:" << cpu.family << '\n'
        << "\tmanufacturer:" << cpu.manufacturer << '\n'
        << "\tcpuid:" << cpu.cpuid << '\n'
        << "\tversion:" << cpu.version << '\n';
  }
  out << "BaseboardInfo:\n"
      << "\tmanufacturer:" << info.board.manufacturer << '\n'
      << "\tproduct_name:" << info.board.product_name << '\n'
      << "\tversion:" << info.board.version << '\n'
      << "\tserial_number:" << info.board.serial_number << '\n'
      << "\tbios_date:" << info.board.bios_date << '\n';
  // The system's version is left out.
  out << "SystemInfo:\n"
      << "\tmanufacturer:" << info.system.manufacturer << '\n'
      << "\tproduct_name:" << info.system.product_name << '\n'
      << "\tserial:" << info.system.serial << '\n'
      << "\tuuid:" << info.system.uuid << '\n'
      << "\tmachine_family:" << info.system.machine_family << '\n';
  return out;
}

std::string GetEth0MacText() {
  // The socket sends nothing; it only gives ioctl a descriptor through which to ask the network
  // layer.
  const int socket_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return std::string();
  struct ifreq request;
  memset(&request, 0, sizeof request);
  strncpy(request.ifr_name, "eth0", IFNAMSIZ - 1);
  const int answer = ioctl(socket_fd, SIOCGIFHWADDR, &request);
  close(socket_fd);
  if (answer < 0) return std::string();
  const auto* mac = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
  // Six pairs and five colons make 17 characters, plus the terminator.
  char text[18];
  snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
           mac[4], mac[5]);
  return text;
}

std::string GetContainerIdText() {
  std::ifstream cgroup(SystemPath("/proc/self/cgroup"));
  std::string line;
  while (std::getline(cgroup, line)) {
    const size_t docker = line.find("docker");
    if (docker == std::string::npos) continue;
    // substr stops quietly at the line's end: "docker-" with 12 digits gives 19 characters, not 6
    // + 1 + 64 = 71, and is refused. Later lines are not tried.
    std::string id = line.substr(docker, kContainerIdLength);
    return id.size() == kContainerIdLength ? id : std::string();
  }
  return std::string();
}
