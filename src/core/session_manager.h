#ifndef VARLO_CORE_SESSION_MANAGER_H
#define VARLO_CORE_SESSION_MANAGER_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "core/lock_posix.h"
#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/thread_local_posix.h"

namespace varlo {

class ChemicalStructureRecognizer;
// The C layer's per-session state; defined and destroyed there.
struct SessionRecord;
struct SessionRecordDeleter {
  void operator()(SessionRecord *record) const;
};

// One live session: the objects every stage reaches through the accessors below.
struct VarloSession {
  VarloSession();
  ~VarloSession();
  VarloSession(const VarloSession &) = delete;
  VarloSession &operator=(const VarloSession &) = delete;

  std::unique_ptr<ChemicalStructureRecognizer> recognizer;
  RecognitionSettings settings;
  Log log;
  // Destroyed with the session, so releasing an identifier frees exactly its own record.
  std::unique_ptr<SessionRecord, SessionRecordDeleter> record;
};

// The process-wide registry of sessions and the per-thread selection. The registry, its lock and
// both thread-specific keys live in this one object, so they are built and torn down together
// in dependency order.
class SessionManager {
 public:
  static SessionManager &getInstance();

  uint64_t allocSID();
  void setSID(uint64_t id);
  uint64_t getSID();
  void releaseSID(uint64_t id);

  // The calling thread's current session, or null.
  VarloSession *currentSession();
  // Makes `session`, which the caller owns and registers nowhere, the calling thread's current
  // session (null: none). The search's worker threads read with sessions of their own this way;
  // the thread's identifier is left alone.
  void setThreadSession(VarloSession *session);

 private:
  SessionManager();
  ~SessionManager();
  SessionManager(const SessionManager &) = delete;
  SessionManager &operator=(const SessionManager &) = delete;

  uint64_t _allocLocked();
  void _setLocked(uint64_t id);

  Lock _lock;
  ThreadLocalPtr<uint64_t> _curSID;
  ThreadLocalPtr<VarloSession> _gSession;
  uint64_t _nextSID;
  std::deque<uint64_t> _freeSIDs;
  // A null pointer marks an identifier that is allocated but was never selected.
  std::map<uint64_t, std::unique_ptr<VarloSession>> _sessions;
};

RecognitionSettings &getSettings();
Log &getLog();
ChemicalStructureRecognizer &getRecognizer();
// The flag "DebugSession" of the current session: stages save pictures of their work when set.
bool debugSession();

}  // namespace varlo

#endif
