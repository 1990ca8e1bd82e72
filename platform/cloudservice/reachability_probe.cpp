/*
 * Checks whether a line-based TCP service answers, by resolving a host, connecting, sending one
 * line and waiting for a line feed to come back. One deadline, fixed at the start, is handed down
 * through the steps, and each wait is cut to the time that is left. Sockets are non-blocking, so
 * the waiting happens in poll and not in connect, send or recv. The state shared between calls is
 * the list of lookups that outlived their deadline; it has its own mutex and is swept before each
 * new lookup.
 */
#include "reachability_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>

namespace cloudservice {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, never below 0.
int MillisecondsLeft(Clock::time_point deadline) {
  // The cast truncates, so a remainder under one millisecond counts as 0, and poll then checks
  // once without blocking.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Compares without regard to case. For "a.invalid", 9 characters against a suffix of 8, the last 8
// are compared and match; "notinvalid" fails because the dot is part of the suffix.
bool UnderInvalid(const std::string& host) {
  static const char kInvalid[] = ".invalid";
  const size_t length = sizeof kInvalid - 1;
  return strcasecmp(host.c_str(), "invalid") == 0 ||
         (host.size() > length && strcasecmp(host.c_str() + host.size() - length, kInvalid) == 0);
}

// An asynchronous lookup and the texts it points at. A lookup that times out and cannot be
// cancelled is parked until it ends, since the resolver still writes into it.
struct Lookup {
  // The request keeps raw pointers into these members, so a Lookup must stay at one address until
  // the resolver is done with it; holding it by unique_ptr ensures that.
  std::string host, port;
  addrinfo hints{};
  gaicb request{};
};

std::mutex g_parked_mutex;
std::list<std::unique_ptr<Lookup>> g_parked;

// Sweeps out the parked lookups that have ended, then parks `lookup` if there is one. A null
// argument asks for the sweep alone.
void ParkOrFree(std::unique_ptr<Lookup> lookup) {
  std::lock_guard<std::mutex> guard(g_parked_mutex);
  for (auto parked = g_parked.begin(); parked != g_parked.end();) {
    if (gai_error(&(*parked)->request) == EAI_INPROGRESS) {
      ++parked;
      continue;
    }
    // A parked lookup may still have succeeded after its caller gave up, and its address list then
    // has no other owner.
    if ((*parked)->request.ar_result != nullptr) freeaddrinfo((*parked)->request.ar_result);
    parked = g_parked.erase(parked);
  }
  if (lookup) g_parked.push_back(std::move(lookup));
}

// The addresses of host:port, or null when the lookup fails or outlasts the deadline.
addrinfo* Resolve(const std::string& host, const std::string& port, Clock::time_point deadline) {
  // A numeric address is parsed on the spot; a name fails here and goes on to the asynchronous
  // lookup, which can be given up at the deadline.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &result) == 0) return result;
  auto lookup = std::make_unique<Lookup>();
  lookup->host = host;
  lookup->port = port;
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->hints.ai_flags = AI_NUMERICSERV;
  lookup->request.ar_name = lookup->host.c_str();
  lookup->request.ar_service = lookup->port.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* list[1] = {&lookup->request};
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) return nullptr;
  const gaicb* waiting[1] = {&lookup->request};
  while (gai_error(&lookup->request) == EAI_INPROGRESS) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) break;
    timespec wait{left / 1000, (left % 1000) * 1000000L};
    gai_suspend(waiting, 1, &wait);
  }
  // A lookup that ends between these two calls is not answered with EAI_CANCELED either; it is
  // parked like a running one and freed by a later sweep.
  if (gai_error(&lookup->request) == EAI_INPROGRESS &&
      gai_cancel(&lookup->request) != EAI_CANCELED) {
    ParkOrFree(std::move(lookup));
    return nullptr;
  }
  // The address list passes to the caller, who frees it, while the Lookup itself is destroyed on
  // return.
  result = gai_error(&lookup->request) == 0 ? lookup->request.ar_result : nullptr;
  if (result == nullptr && lookup->request.ar_result != nullptr)
    freeaddrinfo(lookup->request.ar_result);
  return result;
}

bool WaitFor(int socket_fd, short events, Clock::time_point deadline) {
  pollfd entry{socket_fd, events, 0};
  int answer = 0;
  do {
    // After a signal the wait resumes with the time left, not with the full span again.
    answer = poll(&entry, 1, MillisecondsLeft(deadline));
  } while (answer < 0 && errno == EINTR);
  return answer > 0 && (entry.revents & events) != 0;
}

bool Connect(int socket_fd, const addrinfo* address, Clock::time_point deadline) {
  if (connect(socket_fd, address->ai_addr, address->ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS || !WaitFor(socket_fd, POLLOUT, deadline)) return false;
  // The socket turns writable when the attempt ends, whether it succeeded or not; SO_ERROR tells
  // which.
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(socket_fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool SendAll(int socket_fd, const std::string& bytes, Clock::time_point deadline) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (!WaitFor(socket_fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL makes a closed connection an error return instead of a SIGPIPE. A partial write
    // advances `sent`, and the loop sends the rest.
    const ssize_t wrote = send(socket_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (wrote > 0) sent += static_cast<size_t>(wrote);
  }
  return true;
}

bool ReceiveLine(int socket_fd, Clock::time_point deadline) {
  char bytes[256];
  while (WaitFor(socket_fd, POLLIN, deadline)) {
    const ssize_t got = recv(socket_fd, bytes, sizeof bytes, 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    // The answer's content is dropped and the line feed alone counts, so nothing has to be joined
    // across reads.
    if (memchr(bytes, '\n', static_cast<size_t>(got)) != nullptr) return true;
  }
  return false;
}

bool ProbeAddress(const addrinfo* address, const std::string& line, Clock::time_point deadline) {
  const int socket_fd =
      socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return false;
  const bool answered = Connect(socket_fd, address, deadline) &&
                        SendAll(socket_fd, line + "\n", deadline) &&
                        ReceiveLine(socket_fd, deadline);
  close(socket_fd);
  return answered;
}

}  // namespace

bool ProbeEndpoint(const std::string& endpoint, const std::string& line, uint32_t timeout_ms) {
  // All addresses share this budget: if the first uses 2900 of 3000 ms, the next has 100 left.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == endpoint.size()) return false;
  // For "[::1]:443" the last colon gives the host "[::1]" and the port "443"; the brackets are
  // then stripped to leave "::1".
  std::string host = endpoint.substr(0, colon);
  const std::string port = endpoint.substr(colon + 1);
  // A bracketed IPv6 address.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (UnderInvalid(host)) return false;
  ParkOrFree(nullptr);
  addrinfo* addresses = Resolve(host, port, deadline);
  bool answered = false;
  for (const addrinfo* address = addresses; address != nullptr && !answered;
       address = address->ai_next)
    answered = ProbeAddress(address, line, deadline);
  if (addresses != nullptr) freeaddrinfo(addresses);
  return answered;
}

}  // namespace cloudservice
