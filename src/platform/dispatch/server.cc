#include "platform/dispatch/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <utility>

#include "platform/dispatch/class_factory.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"

namespace pellor {

namespace {

// A refused client's socket is drained this long at most before it is
// closed.
constexpr int kRefusedLingerMs = 2000;
// Refused sockets drained at once; beyond that they are closed at once.
constexpr size_t kMaxRefused = 64;
// An error message longer than this is cut before it travels: a message is
// for a person, and the frame must stay within the client's limits.
constexpr size_t kMaxErrorMessage = 64 * 1024;
// After its last error frame a client's socket is drained this long at most,
// so that the client reads the frame instead of a reset.
constexpr int kGoodbyeLingerMs = 1000;
// Failed log-ins of an address are forgotten after this long without one.
constexpr int64_t kLoginFailureMemoryMs = 15 * 60 * 1000;
// Addresses whose failures are remembered; beyond it the oldest go.
constexpr size_t kMaxLoginFailureAddresses = 4096;
// A user name longer than this is no user of any server.
constexpr size_t kMaxUserNameBytes = 64;

thread_local std::string tConnectionUser;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string AddressText(const sockaddr* address, socklen_t length) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (getnameinfo(address, length, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "(unknown peer)";
  }
  if (address->sa_family == AF_INET6) return std::string("[") + host + "]:" + service;
  return std::string(host) + ":" + service;
}

// The host part of AddressText: what the per-address limit counts by.
std::string HostOf(const std::string& peer) {
  size_t colon = peer.rfind(':');
  return colon == std::string::npos ? peer : peer.substr(0, colon);
}

// The objects one connection has handed to its client, by handle. Handle 0
// is never given: it names the server itself.
class TConnectionObjects : public WireObjectTable {
 public:
  uint64_t HandleOf(const DispatchPtr& object) override {
    auto found = handles_.find(object.get());
    if (found != handles_.end()) return found->second;
    const uint64_t handle = nextHandle_++;
    objects_.emplace(handle, object);
    handles_.emplace(object.get(), handle);
    return handle;
  }

  // A handle the client names must be one it was given and has not released.
  DispatchPtr ObjectOf(uint64_t handle, const std::string& className) override {
    return Find(handle);
  }

  DispatchPtr Find(uint64_t handle) const {
    auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : found->second;
  }

  void Release(uint64_t handle) {
    auto found = objects_.find(handle);
    if (found == objects_.end()) return;  // released twice, or never given: nothing to do
    handles_.erase(found->second.get());
    objects_.erase(found);
  }

  // Frees the objects, newest first, so that an object handed out by another
  // goes before the one that made it.
  void Clear() {
    handles_.clear();
    while (!objects_.empty()) objects_.erase(std::prev(objects_.end()));
  }

 private:
  std::map<uint64_t, DispatchPtr> objects_;
  std::map<const IDispatchObject*, uint64_t> handles_;
  uint64_t nextHandle_ = 1;
};

Frame SafeErrorFrame(uint64_t requestId, uint64_t objectId, const std::exception& error) {
  Frame frame = ErrorFrame(requestId, objectId, error);
  if (frame.errorMessage.size() > kMaxErrorMessage) {
    frame.errorMessage.resize(kMaxErrorMessage);
    frame.errorMessage += " ...";
  }
  return frame;
}

}  // namespace

const std::string& ConnectionUser() { return tConnectionUser; }

struct TDispatchServer::TClient {
  std::thread thread;
  int fd = -1;
  bool done = false;
  std::string host;
};

TDispatchServer::TDispatchServer(TDispatchServerOptions options)
    : options_(std::move(options)),
      maxSpinning_(options_.maxSpinning > 0 ? options_.maxSpinning
                                            : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2)) {}

TDispatchServer::~TDispatchServer() { Stop(); }

void TDispatchServer::Log(const std::string& line) const {
  if (!options_.log) return;
  std::lock_guard<std::mutex> lock(logMutex_);
  try {
    options_.log(line);
  } catch (...) {
    // A failing log must not take a connection down.
  }
}

int TDispatchServer::NoteLoginFailure(const std::string& host) {
  std::lock_guard<std::mutex> lock(failuresMutex_);
  const int64_t now = NowMs();
  if (loginFailures_.size() >= kMaxLoginFailureAddresses && loginFailures_.find(host) == loginFailures_.end()) {
    auto oldest = std::min_element(loginFailures_.begin(), loginFailures_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastMs < b.second.lastMs; });
    loginFailures_.erase(oldest);
  }
  TLoginFailures& failures = loginFailures_[host];
  if (now - failures.lastMs > kLoginFailureMemoryMs) failures.count = 0;
  failures.lastMs = now;
  const int doublings = std::min(failures.count++, 30);
  return static_cast<int>(
      std::min<int64_t>(options_.maxLoginDelayMs, static_cast<int64_t>(options_.loginDelayMs) << doublings));
}

int TDispatchServer::ClientCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

void TDispatchServer::Start() {
  if (acceptThread_.joinable()) throw EConnectionError("The dispatch server is already running");
  const std::string where = options_.bindAddress + ":" + std::to_string(options_.port);
  if (options_.port < 0 || options_.port > 65535) {
    throw EConnectionError("Cannot listen on " + where + ": the port is out of range 0..65535");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(options_.bindAddress.empty() ? nullptr : options_.bindAddress.c_str(),
                                   std::to_string(options_.port).c_str(), &hints, &found);
  if (resolved != 0) {
    throw EConnectionError("Cannot listen on " + where + ": " +
                           (resolved == EAI_SYSTEM ? ErrorText(errno) : gai_strerror(resolved)));
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);

  int lastError = EADDRNOTAVAIL;
  for (addrinfo* address = found; address != nullptr && listenFd_ < 0; address = address->ai_next) {
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, address->ai_addr, address->ai_addrlen) != 0 || listen(fd, 128) != 0) {
      lastError = errno;
      close(fd);
      continue;
    }
    listenFd_ = fd;
  }
  if (listenFd_ < 0) throw EConnectionError("Cannot listen on " + where + ": " + ErrorText(lastError));

  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    close(listenFd_);
    listenFd_ = -1;
    throw EConnectionError("Cannot start the dispatch server on " + where + ": " + ErrorText(error));
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  stopping_ = false;
  acceptThread_ = std::thread(&TDispatchServer::AcceptLoop, this);
  Log("Listening on " + options_.bindAddress + ":" + std::to_string(port_));
}

void TDispatchServer::Wake() {
  if (wakeWrite_ >= 0) {
    const char byte = 1;
    (void)!write(wakeWrite_, &byte, 1);  // a full pipe is already a wake-up
  }
}

void TDispatchServer::Stop() {
  if (!acceptThread_.joinable()) return;
  stopping_ = true;
  Wake();
  acceptThread_.join();  // closes the listener: no client comes any more
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (TClient& client : clients_) {
      if (client.fd >= 0) shutdown(client.fd, SHUT_RDWR);
    }
  }
  Reap(true);
  close(wakeRead_);
  close(wakeWrite_);
  wakeRead_ = wakeWrite_ = -1;
  Log("Stopped listening on port " + std::to_string(port_));
}

void TDispatchServer::Reap(bool all) {
  std::list<TClient> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
      auto next = std::next(it);
      if (all || it->done) finished.splice(finished.end(), clients_, it);
      it = next;
    }
  }
  // Joined without the lock: a thread that has not finished needs it to end.
  for (TClient& client : finished) client.thread.join();
}

void TDispatchServer::AcceptLoop() {
  while (!stopping_) {
    Reap(false);
    std::vector<pollfd> waits = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int64_t nearest = 0;
    for (const TRefused& refused : refused_) {
      waits.push_back({refused.fd, POLLIN, 0});
      if (nearest == 0 || refused.deadlineMs < nearest) nearest = refused.deadlineMs;
    }
    const int timeout = nearest == 0 ? -1 : static_cast<int>(std::max<int64_t>(0, nearest - NowMs()));
    if (poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
      Log("Cannot wait for clients: " + ErrorText(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (waits[1].revents != 0) {
      char drain[64];
      while (read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }

    // Refused clients: read what they still send until they close.
    const int64_t now = NowMs();
    for (size_t i = refused_.size(); i-- > 0;) {
      bool finished = refused_[i].deadlineMs <= now;
      if (!finished && waits[2 + i].revents != 0) {
        char discard[4096];
        const ssize_t n = recv(refused_[i].fd, discard, sizeof discard, MSG_DONTWAIT);
        finished = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      }
      if (finished) {
        close(refused_[i].fd);
        refused_.erase(refused_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }

    if (stopping_ || waits[0].revents == 0) continue;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED) continue;
      Log("Cannot accept a client: " + ErrorText(error));
      // Out of descriptors or memory: the listener stays readable, so pause
      // instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    const std::string peer = AddressText(reinterpret_cast<sockaddr*>(&address), length);

    const std::string host = HostOf(peer);
    std::unique_lock<std::mutex> lock(mutex_);
    if (active_ >= options_.maxClients) {
      lock.unlock();
      Refuse(fd, peer,
             "Server busy: the application server already serves " + std::to_string(options_.maxClients) +
                 " clients, the most it takes; try again later");
      continue;
    }
    if (perAddress_[host] >= options_.maxClientsPerAddress) {
      lock.unlock();
      Refuse(fd, peer,
             "Server busy: " + host + " already holds " + std::to_string(options_.maxClientsPerAddress) +
                 " connections, the most one address may hold; try again later");
      continue;
    }
    clients_.emplace_back();
    TClient* client = &clients_.back();
    client->fd = fd;
    client->host = host;
    ++active_;
    ++perAddress_[host];
    try {
      client->thread = std::thread(&TDispatchServer::Serve, this, client, fd, peer);
    } catch (const std::exception& error) {
      clients_.pop_back();
      --active_;
      if (--perAddress_[host] == 0) perAddress_.erase(host);
      lock.unlock();
      close(fd);
      Log(peer + ": cannot start a thread for the client: " + error.what());
    }
  }
  close(listenFd_);
  listenFd_ = -1;
  for (const TRefused& refused : refused_) close(refused.fd);
  refused_.clear();
}

void TDispatchServer::Refuse(int fd, const std::string& peer, const std::string& reason) {
  Log(peer + ": refused: " + reason);
  const EConnectionError busy(reason);
  const std::string bytes = EncodeFrame(SafeErrorFrame(0, kServerObjectId, busy));
  // The socket's send buffer is empty, so the short frame goes at once.
  (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // Closing with the client's call unread would reset the connection, and
  // the reset may overtake the answer: say the end, then wait for the
  // client's own close.
  shutdown(fd, SHUT_WR);
  if (refused_.size() >= kMaxRefused) {
    close(fd);
    return;
  }
  refused_.push_back({fd, NowMs() + kRefusedLingerMs});
}

// One client's conversation, on the client's own thread: each received
// frame goes through the protocol's rules one step at a time.
class TDispatchServer::TConversation {
 public:
  TConversation(TDispatchServer& server, int fd, std::string peer, std::string host)
      : server_(server), peer_(std::move(peer)), host_(std::move(host)), channel_(fd, peer_, &objects_, server.options_.receiveLimits) {}

  // Serves frames until the client goes, breaks the protocol, stays silent
  // too long or the server stops; returns how it ended, for the log.
  std::string Run() {
    try {
      std::string farewell = ServeFrames();
      return server_.stopping_ ? "closed: the server stops" : farewell;
    } catch (const EConnectionError& error) {
      return server_.stopping_ ? std::string("closed: the server stops") : std::string(error.what());
    } catch (const std::exception& error) {
      return std::string("closed after an error: ") + error.what();
    } catch (...) {
      return "closed after an error of unknown kind";
    }
  }

  void CloseChannel() { channel_.Close(); }
  // The objects go on the connection's thread, the only one that used them.
  void FreeObjects() { objects_.Clear(); }

 private:
  const TDispatchServerOptions& Options() const { return server_.options_; }

  std::string ServeFrames() {
    const int64_t handshakeEnd = NowMs() + Options().handshakeTimeoutMs;
    while (!server_.stopping_) {
      // Until the client is somebody (its object made), what is left of the
      // handshake time bounds it as a whole, whatever it sends meanwhile;
      // later, silence is bounded by the idle time.
      const int64_t left = handshakeEnd - NowMs();
      if (!created_ && left <= 0) {
        return "did not complete its handshake within " + std::to_string(Options().handshakeTimeoutMs) +
               " ms; closed";
      }
      const int wait = created_ ? Options().idleTimeoutMs : static_cast<int>(std::max<int64_t>(1, left));
      if (!SpinForNextCall() && !channel_.WaitForData(wait)) {
        if (!created_) continue;  // the check above says so
        return "idle for " + std::to_string(wait) + " ms; closed";
      }

      Frame request;
      try {
        const int frameWait = created_ ? Options().frameTimeoutMs
                                            : static_cast<int>(std::max<int64_t>(1, handshakeEnd - NowMs()));
        request = channel_.Receive(std::min(frameWait, Options().frameTimeoutMs), "complete frame");
      } catch (const EWireError& error) {
        return SayGoodbye(error);
      }
      if (request.kind == FrameKind::kRelease) {
        objects_.Release(request.objectId);
        continue;
      }
      // Answers and errors travel only from the server.
      if (request.kind == FrameKind::kAnswer || request.kind == FrameKind::kError) {
        return SayGoodbye(
            EWireError(std::string("Wire: a client sends no ") + FrameKindName(request.kind) + " frames"));
      }
      if (Options().findVerifier && !loggedIn_) {
        if (std::optional<std::string> refused = LogInStep(request)) return *refused;
        continue;
      }
      channel_.Send(EncodeReply(request, Answer(request)), Options().sendTimeoutMs);
    }
    return "disconnected";
  }

  // Waits awake for the client's next call, when a spinning place is free,
  // for no longer than the client may stay idle.
  bool SpinForNextCall() {
    if (!created_ || Options().nextCallSpinMicros <= 0) return false;
    int micros = Options().nextCallSpinMicros;
    if (Options().idleTimeoutMs > 0) {
      micros = static_cast<int>(std::min<int64_t>(micros, Options().idleTimeoutMs * int64_t{1000}));
    }
    struct Place {
      std::atomic<int>& taken;
      ~Place() { taken.fetch_sub(1); }
    } place{server_.spinning_};
    if (place.taken.fetch_add(1) >= server_.maxSpinning_) return false;
    return channel_.SpinForData(micros);
  }

  // Until the client has proved its user's password, object 0 answers
  // Hello and then Login only. Returns how the conversation ends when the
  // log-in is refused.
  std::optional<std::string> LogInStep(Frame& request) {
    const bool call = request.kind == FrameKind::kCall && request.objectId == kServerObjectId;
    if (call && SameText(request.member, kHelloMember) && nonce_.empty()) {
      if (request.args.size() != 1 || !request.args[0].IsText() || request.args[0].AsString().empty() ||
          request.args[0].AsString().size() > kMaxUserNameBytes) {
        return RefuseLogIn(std::string("Log-in refused: ") + kHelloMember + " expects one argument, the user name");
      }
      user_ = request.args[0].AsString();
      std::optional<TPasswordVerifier> found;
      try {
        found = Options().findVerifier(user_);
      } catch (const std::exception& error) {
        SayGoodbye(EConnectionError(std::string("Cannot check the password of user ") + user_ + ": " + error.what()));
        return std::string("closed: cannot check the password of ") + user_ + ": " + error.what();
      }
      if (found) {
        verifier_ = *found;
      } else {
        // Answered like a known user's, and never matched.
        verifier_ = TPasswordVerifier();
        verifier_.salt = HmacSha256(server_.secret_, user_).substr(0, kSaltBytes);
      }
      nonce_ = RandomBytes(kNonceBytes);
      Variant challenge = Variant::ArrayOf({Variant(verifier_.algorithm), Variant(verifier_.iterations),
                                            Variant(ToHex(verifier_.salt)), Variant(ToHex(nonce_))});
      channel_.Send(EncodeReply(request, AnswerFrame(request.requestId, request.objectId, std::move(challenge), {})),
                    Options().sendTimeoutMs);
      return std::nullopt;
    }
    if (call && SameText(request.member, kLoginMember) && !nonce_.empty()) {
      bool proved = false;
      if (request.args.size() == 1 && request.args[0].IsText()) {
        try {
          proved = CheckPasswordProof(verifier_, nonce_, FromHex(request.args[0].AsString()));
        } catch (const Exception&) {
          // Not hexadecimal: no proof.
        }
      }
      nonce_.clear();  // one answer per nonce
      if (!proved) {
        return RefuseLogIn("Log-in refused for user " + user_ +
                           ": the password is wrong, or the user has none on this application server");
      }
      loggedIn_ = true;
      tConnectionUser = user_;
      server_.Log(peer_ + ": logged in as " + user_);
      channel_.Send(EncodeReply(request, AnswerFrame(request.requestId, request.objectId, Variant(true), {})),
                    Options().sendTimeoutMs);
      return std::nullopt;
    }
    return RefuseLogIn("Log-in required: this application server serves only clients that give a user name and "
                       "its password first");
  }

  // Waits the address's delay on this client's own thread, then refuses.
  std::string RefuseLogIn(const std::string& message) {
    const int delay = server_.NoteLoginFailure(host_);
    const int64_t end = NowMs() + delay;
    while (!server_.stopping_ && NowMs() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(50, end - NowMs())));
    }
    SayGoodbye(EConnectionError(message));
    return "refused after " + std::to_string(delay) + " ms: " + message;
  }

  // What a call raises travels back as its answer; the connection stays.
  Frame Answer(Frame& request) {
    try {
      if (request.objectId == kServerObjectId) return CreateServerObject(request);
      return CallObject(request);
    } catch (const std::exception& error) {
      return SafeErrorFrame(request.requestId, request.objectId, error);
    } catch (...) {
      return SafeErrorFrame(request.requestId, request.objectId,
                            Exception("An error of unknown kind in the application server"));
    }
  }

  // Object 0 answers one call only: CreateObject with a class name, once per
  // connection, of a class the server serves.
  Frame CreateServerObject(Frame& request) {
    if (request.kind != FrameKind::kCall || !SameText(request.member, kCreateObjectMember)) {
      throw EDispatchError(std::string("The dispatch server answers only ") + kCreateObjectMember + " on object 0");
    }
    if (created_) {
      throw EDispatchError("This connection has its server object already; "
                           "open another connection for another object");
    }
    if (request.args.size() != 1 || !request.args[0].IsText()) {
      throw EDispatchError(std::string(kCreateObjectMember) + " expects one argument, the class name");
    }
    const std::string className = request.args[0].AsString();
    const std::vector<std::string>& classes = Options().classes;
    if (!classes.empty() && std::none_of(classes.begin(), classes.end(), [&](const std::string& allowed) {
          return SameText(allowed, className);
        })) {
      throw EDispatchError("The application server does not serve class " + className);
    }
    DispatchPtr object = CreateObject(className);
    created_ = true;
    server_.Log(peer_ + ": created " + className);
    return AnswerFrame(request.requestId, request.objectId, Variant(std::move(object)), std::move(request.args));
  }

  // Any other object must be one this connection handed out and still holds.
  Frame CallObject(Frame& request) {
    DispatchPtr object = objects_.Find(request.objectId);
    if (object == nullptr) {
      throw EDispatchError("No object with handle " + std::to_string(request.objectId) + " on this connection");
    }
    switch (request.kind) {
      case FrameKind::kCall: {
        VarArgs args = std::move(request.args);
        Variant result = object->Invoke(request.member, args);
        return AnswerFrame(request.requestId, request.objectId, std::move(result), std::move(args));
      }
      case FrameKind::kPropertyGet:
        return AnswerFrame(request.requestId, request.objectId, object->GetProperty(request.member), {});
      default:  // property put; the other kinds were handled before
        object->SetProperty(request.member, request.value);
        return AnswerFrame(request.requestId, request.objectId, Variant(), {});
    }
  }

  // An answer too large for the client becomes an error: the call did
  // happen, and the client learns why it gets no answer.
  std::string EncodeReply(const Frame& request, const Frame& reply) {
    try {
      return EncodeFrame(reply, &objects_, Options().sendLimits);
    } catch (const EWireError& error) {
      return EncodeFrame(SafeErrorFrame(request.requestId, request.objectId,
                                        EWireError("The answer to " + request.member +
                                                   " cannot travel: " + error.Detail())),
                         nullptr, Options().sendLimits);
    }
  }

  // A client that breaks the protocol gets one error frame for the whole
  // connection before it is closed; it may already be gone, which changes
  // nothing. Returns how the conversation ended.
  std::string SayGoodbye(const std::exception& error) {
    try {
      channel_.Send(EncodeFrame(SafeErrorFrame(0, kServerObjectId, error), nullptr, Options().sendLimits),
                    Options().sendTimeoutMs);
      channel_.Drain(kGoodbyeLingerMs);
    } catch (const std::exception&) {
    }
    return std::string("closed after a bad frame: ") + error.what();
  }

  TDispatchServer& server_;
  const std::string peer_;
  const std::string host_;
  TConnectionObjects objects_;  // before the channel, which decodes through it
  TFrameChannel channel_;
  bool created_ = false;  // the handshake is over
  // The log-in: the user named, the verifier and the nonce of its challenge.
  bool loggedIn_ = false;
  std::string user_;
  TPasswordVerifier verifier_;
  std::string nonce_;
};

void TDispatchServer::Serve(TClient* client, int fd, std::string peer) {
  // The host was set before this thread started and stays.
  TConversation conversation(*this, fd, peer, client->host);
  TFrameChannel::TuneSocket(fd);
  Log(peer + ": connected");
  const std::string farewell = conversation.Run();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    conversation.CloseChannel();
    client->fd = -1;
  }
  // Before the slot is given up, so the client limit bounds the objects too.
  conversation.FreeObjects();
  tConnectionUser.clear();
  Log(peer + ": " + farewell);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --active_;
    if (--perAddress_[client->host] == 0) perAddress_.erase(client->host);
    client->done = true;
  }
  Wake();
}

}  // namespace pellor
