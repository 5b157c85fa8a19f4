/*
 * Client side of the link to the application server. TFrameChannel owns one TCP socket and moves
 * whole frames over it: Connect tries each resolved address within one deadline, Send writes in
 * non-blocking steps, and Receive feeds bytes into the frame reader until a frame completes.
 * TRemoteConnection runs one request at a time through Exchange, numbers each request and checks
 * the answer's number. It also keeps a table of live TRemoteObject proxies by server handle, and
 * the handles of dead proxies travel as release frames ahead of the next request. A transport or
 * decoding failure drops the channel, and later calls then raise "Not connected".
 */
#include "platform/dispatch/remote.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/dispatch/auth.h"
#include "platform/rtl/errors.h"

namespace pellor {

namespace {

// Uses the steady clock, so changes to the wall clock do not move any deadline.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A deadline `timeoutMs` from now; 0 stands for none.
int64_t DeadlineAfter(int timeoutMs) { return timeoutMs > 0 ? NowMs() + timeoutMs : 0; }

// What poll should wait for until `deadlineMs`: -1 for ever, else at least 0.
int PollTimeout(int64_t deadlineMs) {
  // No deadline means poll waits indefinitely (-1). A deadline already passed gives 0, so poll
  // only checks once. The remaining time is capped at 2^30 ms so that it fits an int.
  if (deadlineMs == 0) return -1;
  const int64_t left = deadlineMs - NowMs();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(left, 1 << 30));
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string PeerText(const std::string& host, int port) {
  // An IPv6 literal needs brackets before the port to stay readable.
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

void SetOption(int fd, int level, int name, int value) {
  // A tuning option the system refuses is no reason to refuse the connection.
  (void)setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

// Limits for what the server sends back: frames and texts of up to 16 MiB, nesting up to 16 deep
// and up to 256Ki elements. ClientWireLimits returns the defaults.
WireLimits ServerWireLimits() {
  WireLimits limits;
  limits.maxFrameBytes = size_t{16} << 20;
  limits.maxDepth = 16;
  limits.maxElements = size_t{256} << 10;
  limits.maxTextBytes = size_t{16} << 20;
  return limits;
}

WireLimits ClientWireLimits() { return WireLimits(); }

// ---------------------------------------------------------------------------
// TFrameChannel

TFrameChannel::TFrameChannel(int fd, std::string peer, WireObjectTable* objects,
                             WireLimits receiveLimits)
    : fd_(fd), peer_(std::move(peer)), reader_(objects, receiveLimits) {}

// Closes the socket if Close has not already done so.
TFrameChannel::~TFrameChannel() { Close(); }

// Nagle's delay is off, so small request frames leave at once. Keepalive probes start after 60 s
// of idleness and repeat every 10 s, so six unanswered probes drop a dead peer after about 120 s.
void TFrameChannel::TuneSocket(int fd) {
  SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
  SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, 60);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, 10);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPCNT, 6);
}

std::unique_ptr<TFrameChannel> TFrameChannel::Connect(const std::string& host, int port,
                                                      int timeoutMs, WireObjectTable* objects,
                                                      WireLimits receiveLimits) {
  const std::string peer = PeerText(host, port);
  if (host.empty()) throw EConnectionError("Cannot connect to " + peer + ": no host given");
  if (port <= 0 || port > 65535) {
    throw EConnectionError("Cannot connect to " + peer + ": port " + std::to_string(port) +
                           " is out of range 1..65535");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  // The port is passed to getaddrinfo as a decimal service string.
  const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (resolved != 0) {
    const std::string reason =
        resolved == EAI_SYSTEM ? ErrorText(errno) : std::string(gai_strerror(resolved));
    throw EConnectionError("Cannot connect to " + peer + ": cannot resolve \"" + host +
                           "\": " + reason);
  }
  // Frees the address list on every return or throw from here on.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);

  // One deadline covers all addresses together, not each address separately.
  const int64_t deadline = DeadlineAfter(timeoutMs);
  int lastError = EHOSTUNREACH;
  for (addrinfo* address = found; address != nullptr; address = address->ai_next) {
    // A non-blocking socket lets poll bound connect by the deadline. CLOEXEC keeps the descriptor
    // out of child processes.
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int error = 0;
    if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
      error = errno;
      // A connect that is still in progress is waited on until the socket is writable, and
      // SO_ERROR then gives its outcome.
      if (error == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        int ready;
        do {
          ready = poll(&wait, 1, PollTimeout(deadline));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
          error = ETIMEDOUT;
        } else if (ready < 0) {
          error = errno;
        } else {
          socklen_t length = sizeof error;
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
      }
    }
    if (error == 0) {
      const int flags = fcntl(fd, F_GETFL);
      // The socket goes back to blocking mode. Send and Receive ask for non-blocking behaviour per
      // call with MSG_DONTWAIT.
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      TuneSocket(fd);
      return std::make_unique<TFrameChannel>(fd, peer, objects, receiveLimits);
    }
    close(fd);
    lastError = error;
    if (error == ETIMEDOUT) break;  // the time is spent for every address
  }
  // The timeout message is used only when a timeout was given. An ETIMEDOUT from the system with
  // no deadline gets the plain error text.
  if (lastError == ETIMEDOUT && timeoutMs > 0) {
    throw EConnectionError("Cannot connect to " + peer + ": no answer within " +
                           std::to_string(timeoutMs) + " ms (" + ErrorText(ETIMEDOUT) + ")");
  }
  throw EConnectionError("Cannot connect to " + peer + ": " + ErrorText(lastError));
}

void TFrameChannel::Fail(const std::string& what, int error) const {
  throw EConnectionError(what + " " + peer_ + ": " + ErrorText(error));
}

// Busy-polls with a zero timeout until the given microseconds pass. This spends CPU to notice a
// fast answer sooner than a sleeping poll would.
bool TFrameChannel::Spin(short events, int micros) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
  pollfd wait{fd_, events, 0};
  do {
    if (poll(&wait, 1, 0) > 0) return true;
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool TFrameChannel::Poll(short events, int64_t deadlineMs, int spinMicros) {
  // The spin counts against the deadline like any wait.
  if (deadlineMs != 0) spinMicros = static_cast<int>(std::min<int64_t>(spinMicros, (deadlineMs - NowMs()) * 1000));
  if (spinMicros > 0 && Spin(events, spinMicros)) return true;
  pollfd wait{fd_, events, 0};
  for (;;) {
    const int ready = poll(&wait, 1, PollTimeout(deadlineMs));
    if (ready > 0) return true;
    if (ready == 0) return false;
    // After EINTR, PollTimeout is worked out again from the deadline, so interruptions do not
    // lengthen the wait.
    if (errno != EINTR) Fail("Cannot wait for", errno);
  }
}

// Loops until every byte is out, advancing past partial sends. MSG_NOSIGNAL turns a broken peer
// into an EPIPE error instead of a SIGPIPE.
void TFrameChannel::Send(std::string_view bytes, int timeoutMs) {
  if (fd_ < 0) throw EConnectionError("The connection to " + peer_ + " is closed");
  const int64_t deadline = DeadlineAfter(timeoutMs);
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) Fail("Cannot send to", errno);
    if (!Poll(POLLOUT, deadline)) {
      throw EConnectionError("Cannot send to " + peer_ + ": the peer took no data for " +
                             std::to_string(timeoutMs) + " ms");
    }
  }
}

bool TFrameChannel::WaitForData(int timeoutMs) {
  if (fd_ < 0) throw EConnectionError("The connection to " + peer_ + " is closed");
  // Bytes already held by the reader count as data without touching the socket.
  if (reader_.Pending() > 0) return true;
  return Poll(POLLIN, DeadlineAfter(timeoutMs));
}

bool TFrameChannel::SpinForData(int micros) {
  if (fd_ < 0) throw EConnectionError("The connection to " + peer_ + " is closed");
  if (reader_.Pending() > 0) return true;
  return Spin(POLLIN, micros);
}

Frame TFrameChannel::Receive(int timeoutMs, std::string_view awaited) {
  if (fd_ < 0) throw EConnectionError("The connection to " + peer_ + " is closed");
  const int64_t deadline = DeadlineAfter(timeoutMs);
  Frame frame;
  char buffer[64 * 1024];
  // The bytes are often there already (the caller waited for them), so the
  // socket is read first and waited on only when it has nothing.
  for (;;) {
    // The reader is asked first, so a second frame that arrived in an earlier read is returned
    // without a recv.
    if (reader_.Next(&frame)) return frame;
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // A read of zero bytes means the peer closed the connection. Leftover bytes in the reader mean
    // it closed partway through a frame.
    if (n == 0) {
      throw EConnectionError("The connection to " + peer_ + " was closed by the other side" +
                             (reader_.Pending() > 0 ? " in the middle of a frame" : ""));
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Fail("Cannot receive from", errno);
      // The spin time here is the one set through SetSpinMicros.
      if (!Poll(POLLIN, deadline, spinMicros_)) {
        throw EConnectionError("No " + std::string(awaited) + " from " + peer_ + " within " +
                               std::to_string(timeoutMs) + " ms");
      }
      continue;
    }
    reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

// Half-closes the sending side, then reads and discards incoming bytes until the peer closes, a
// read fails or the deadline passes. Every error is swallowed.
void TFrameChannel::Drain(int timeoutMs) {
  if (fd_ < 0) return;
  shutdown(fd_, SHUT_WR);
  const int64_t deadline = DeadlineAfter(timeoutMs);
  char buffer[4096];
  try {
    while (Poll(POLLIN, deadline)) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return;
      if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return;
    }
  } catch (const EConnectionError&) {
  }
}

// Does not release the descriptor. It only wakes any poll or recv blocked on it in another thread,
// and Close releases it later.
void TFrameChannel::Shutdown() {
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

// Setting fd_ to -1 makes later calls report a closed connection and keeps the descriptor from
// being closed twice.
void TFrameChannel::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

// ---------------------------------------------------------------------------
// TRemoteConnection

TRemoteConnection::TRemoteConnection(std::string peer, TRemoteOptions options)
    : peer_(std::move(peer)), options_(std::move(options)) {}

TRemoteConnection::~TRemoteConnection() = default;

std::shared_ptr<TRemoteConnection> TRemoteConnection::Open(const std::string& host, int port,
                                                           TRemoteOptions options) {
  std::shared_ptr<TRemoteConnection> connection(
      new TRemoteConnection(PeerText(host, port), std::move(options)));
  // The channel decodes answers through the connection's table, so the
  // connection must exist before it.
  connection->channel_ = TFrameChannel::Connect(host, port, connection->options_.connectTimeoutMs,
                                                connection.get(), connection->options_.receiveLimits);
  // The spin time applies to every wait for an answer on this channel.
  connection->channel_->SetSpinMicros(connection->options_.answerSpinMicros);
  return connection;
}

// Reads the channel pointer under its mutex, so the result can change as soon as the call returns.
bool TRemoteConnection::Connected() const { return Channel() != nullptr; }

std::shared_ptr<TFrameChannel> TRemoteConnection::Channel() const {
  std::lock_guard<std::mutex> lock(channelMutex_);
  return channel_;
}

// The swap is done under the lock, so a second Drop, or any later Channel call, sees no channel.
void TRemoteConnection::Drop() {
  std::shared_ptr<TFrameChannel> channel;
  {
    std::lock_guard<std::mutex> lock(channelMutex_);
    channel.swap(channel_);
  }
  // A call blocked on the socket in another thread holds its own reference:
  // shutting down wakes it, and the last reference closes the socket.
  if (channel != nullptr) channel->Shutdown();
}

void TRemoteConnection::Close() { Drop(); }

// callMutex_ covers the whole request and answer, so only one request is ever outstanding. The
// answer's id can therefore be checked against a single expected value.
Frame TRemoteConnection::Exchange(Frame request, int timeoutMs) {
  std::lock_guard<std::mutex> callLock(callMutex_);
  std::shared_ptr<TFrameChannel> channel = Channel();
  if (channel == nullptr) {
    throw EConnectionError("Not connected to the application server at " + peer_);
  }
  // Each request on this connection gets the next id. Release frames go out with id 0, and only
  // one answer is read afterwards.
  const uint64_t requestId = ++nextRequestId_;
  request.requestId = requestId;
  // A request that cannot be encoded (a local object among the arguments,
  // a value over the server's limits) fails here and leaves the connection
  // as it was.
  std::string bytes = EncodeFrame(request, this, options_.sendLimits);
  {
    // The request is encoded before the queue is taken, so a request that fails to encode leaves
    // pending releases queued. The lock is needed because ProxyGone adds handles from proxy
    // destructors on any thread.
    std::lock_guard<std::mutex> tableLock(tableMutex_);
    std::string releases;
    for (uint64_t handle : releases_) releases += EncodeFrame(ReleaseFrame(0, handle));
    releases_.clear();
    bytes.insert(0, releases);
  }

  Frame answer;
  try {
    channel->Send(bytes, timeoutMs);
    answer = channel->Receive(timeoutMs);
  } catch (const EWireError& error) {
    Drop();
    throw EConnectionError("Bad answer from " + peer_ + ": " + error.Detail());
  } catch (const EConnectionError&) {
    Drop();
    throw;
  }

  // An error frame with id 0 concerns the whole connection rather than this request.
  if (answer.kind == FrameKind::kError && answer.requestId == 0) {
    // The server speaks for the whole connection and closes it.
    Drop();
    RaiseErrorFrame(answer);
  }
  // An answer with another id, or a frame of a kind that cannot answer a call, means the two sides
  // are out of step, so the channel is dropped.
  if (answer.requestId != requestId ||
      (answer.kind != FrameKind::kAnswer && answer.kind != FrameKind::kError)) {
    Drop();
    throw EConnectionError("Bad answer from " + peer_ + ": a " + FrameKindName(answer.kind) +
                           " frame for request " + std::to_string(answer.requestId) +
                           " came while request " + std::to_string(requestId) + " waited");
  }
  if (answer.kind == FrameKind::kError) RaiseErrorFrame(answer);
  return answer;
}

DispatchPtr TRemoteConnection::CreateServerObject(const std::string& className) {
  Frame answer = Exchange(CallFrame(0, kServerObjectId, kCreateObjectMember, {Variant(className)}),
                          options_.createTimeoutMs);
  // Anything but an object in the answer drops the connection.
  if (!answer.value.IsDispatch()) {
    Drop();
    throw EConnectionError("Bad answer from " + peer_ + ": " + kCreateObjectMember + " of \"" +
                           className + "\" gave no object");
  }
  return answer.value.AsDispatch();
}

// The hello answer must be a four-item array: algorithm, iteration count, salt in hex and nonce in
// hex. Any malformed item drops the connection. The proof is computed locally and sent as hex, and
// a rejected log-in comes back as an error frame that Exchange raises.
void TRemoteConnection::LogIn(const std::string& user, const std::string& password) {
  Frame hello = Exchange(CallFrame(0, kServerObjectId, kHelloMember, {Variant(user)}), options_.createTimeoutMs);
  const Variant& v = hello.value;
  std::string proof;
  try {
    if (!v.IsArray() || v.Dims() != 1 || v.Count() != 4) throw Exception("no salt and nonce");
    if (v[0].AsString() != kPasswordAlgorithm) throw Exception("unknown algorithm \"" + v[0].AsString() + "\"");
    proof = PasswordProof(password, FromHex(v[2].AsString()), v[1].AsInteger(), FromHex(v[3].AsString()));
  } catch (const Exception& error) {
    Drop();
    throw EConnectionError("Bad answer from " + peer_ + ": " + kHelloMember + " gave " + error.what());
  }
  Exchange(CallFrame(0, kServerObjectId, kLoginMember, {Variant(ToHex(proof))}), options_.createTimeoutMs);
}

Variant TRemoteConnection::Invoke(uint64_t handle, std::string_view name, VarArgs& args) {
  Frame answer = Exchange(CallFrame(0, handle, std::string(name), args), options_.callTimeoutMs);
  // The counts must match, because each argument is overwritten with the value the server returned
  // for it.
  if (answer.args.size() != args.size()) {
    throw EConnectionError("Bad answer from " + peer_ + ": " + std::string(name) + " was called with " +
                           std::to_string(args.size()) + " arguments and answered with " +
                           std::to_string(answer.args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) args[i] = std::move(answer.args[i]);
  return std::move(answer.value);
}

Variant TRemoteConnection::GetProperty(uint64_t handle, std::string_view name) {
  return std::move(Exchange(PropertyGetFrame(0, handle, std::string(name)), options_.callTimeoutMs).value);
}

void TRemoteConnection::SetProperty(uint64_t handle, std::string_view name, const Variant& value) {
  Exchange(PropertyPutFrame(0, handle, std::string(name), value), options_.callTimeoutMs);
}

// Only proxies that belong to this very connection can be passed to the server. Any other object
// is refused before encoding.
uint64_t TRemoteConnection::HandleOf(const DispatchPtr& object) {
  const auto* proxy = dynamic_cast<const TRemoteObject*>(object.get());
  if (proxy == nullptr || proxy->Connection().get() != this) {
    throw EDispatchError("Cannot pass an object of class " + object->DispatchClassName() +
                         " to the application server at " + peer_ +
                         ": only that server's own objects can travel there");
  }
  return proxy->Handle();
}

// Keeps at most one live proxy per handle and returns it when it still exists. The table holds the
// proxy weakly, so it does not keep proxies alive.
DispatchPtr TRemoteConnection::ObjectOf(uint64_t handle, const std::string& className) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  // operator[] creates an empty entry for a handle that is new.
  ProxyEntry& entry = proxies_[handle];
  if (std::shared_ptr<TRemoteObject> alive = entry.proxy.lock()) return alive;
  // The handle may wait for release after its last proxy went; the server
  // has just named it again, so it must stay.
  releases_.erase(std::remove(releases_.begin(), releases_.end(), handle), releases_.end());
  auto proxy = std::make_shared<TRemoteObject>(shared_from_this(), handle, className);
  entry.proxy = proxy;
  // The raw pointer lets ProxyGone tell this proxy from an earlier one for the same handle.
  entry.identity = proxy.get();
  return proxy;
}

void TRemoteConnection::ProxyGone(uint64_t handle, const TRemoteObject* proxy) noexcept {
  std::lock_guard<std::mutex> lock(tableMutex_);
  auto found = proxies_.find(handle);
  // Skips the destructor of a proxy that a newer proxy for the same handle has already replaced.
  // Without this check, the handle would be removed and released while still in use.
  if (found == proxies_.end() || found->second.identity != proxy) return;
  proxies_.erase(found);
  // Without the socket the server has dropped everything already.
  if (Connected()) {
    try {
      releases_.push_back(handle);
    } catch (...) {
      // Out of memory: the object then lives until the connection closes.
    }
  }
}

// ---------------------------------------------------------------------------
// TRemoteObject

TRemoteObject::TRemoteObject(std::shared_ptr<TRemoteConnection> connection, uint64_t handle,
                             std::string className)
    : connection_(std::move(connection)), handle_(handle), className_(std::move(className)) {}

// The proxy holds a shared reference to its connection, so the connection is still alive when this
// call runs.
TRemoteObject::~TRemoteObject() { connection_->ProxyGone(handle_, this); }

// Each proxy call forwards its handle to the connection, where it takes its turn through Exchange.
Variant TRemoteObject::Invoke(std::string_view name, VarArgs& args) {
  return connection_->Invoke(handle_, name, args);
}

Variant TRemoteObject::GetProperty(std::string_view name) {
  return connection_->GetProperty(handle_, name);
}

void TRemoteObject::SetProperty(std::string_view name, const Variant& value) {
  connection_->SetProperty(handle_, name, value);
}

}  // namespace pellor
