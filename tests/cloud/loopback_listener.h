// A TCP listener on the loopback address for the cloud service's probes: it records every
// line it receives and answers each with one line, unless made silent. Stop closes it;
// Start opens it again on the same port.
#ifndef TESTS_CLOUD_LOOPBACK_LISTENER_H_
#define TESTS_CLOUD_LOOPBACK_LISTENER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cloud_testing {

class LoopbackListener {
 public:
  explicit LoopbackListener(bool answers = true) : answers_(answers) { Start(); }
  ~LoopbackListener() { Stop(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // False when the socket cannot be had (the port stays as it was).
  bool Start() {
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket_, 8) != 0) {
      close(socket_);
      socket_ = -1;
      return false;
    }
    socklen_t size = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
  }

  std::string Endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
  }
  // Times at which the lines arrived.
  std::vector<std::chrono::steady_clock::time_point> Arrivals() {
    std::lock_guard<std::mutex> guard(mutex_);
    return arrivals_;
  }

 private:
  bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 50) > 0;
  }
  void Serve() {
    std::vector<int> silent_peers;
    while (running_) {
      if (!Readable(socket_)) continue;
      const int peer = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      std::string line;
      char byte = 0;
      while (running_ && line.find('\n') == std::string::npos) {
        if (!Readable(peer)) continue;
        if (read(peer, &byte, 1) != 1) break;
        line += byte;
      }
      if (!line.empty() && line.back() == '\n') line.pop_back();
      {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(line);
        arrivals_.push_back(std::chrono::steady_clock::now());
      }
      if (answers_) {
        if (write(peer, "ok\n", 3) != 3) {
        }
        close(peer);
      } else {
        silent_peers.push_back(peer);  // held open without an answer until the end
      }
    }
    for (int peer : silent_peers) close(peer);
  }

  const bool answers_;
  int socket_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
};

}  // namespace cloud_testing

#endif  // TESTS_CLOUD_LOOPBACK_LISTENER_H_
