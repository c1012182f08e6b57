#include "core/session_manager.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "core/exception.h"
#include "core/settings_keys.h"
#include "recognition/chemical_structure_recognizer.h"

namespace varlo {

namespace {

// Frees a thread's identifier cell when the thread ends.
void freeIdCell(void *cell) { delete static_cast<uint64_t *>(cell); }

}  // namespace

VarloSession::VarloSession() : recognizer(new ChemicalStructureRecognizer()) {}

VarloSession::~VarloSession() = default;

SessionManager &SessionManager::getInstance() {
  // Built on first use, inside a guarded call, so a failure to create the keys reaches the host
  // as an error instead of escaping from a static constructor at load time.
  static SessionManager instance;
  return instance;
}

SessionManager::SessionManager() : _nextSID(0) {
  _curSID.init(&freeIdCell);
  _gSession.init();
}

SessionManager::~SessionManager() {
  _sessions.clear();
  _freeSIDs.clear();
  if (_curSID.isCreated()) {
    delete _curSID.get();
    try {
      _curSID.set(nullptr);
    } catch (...) {
      // Nothing can be reported from the unloading library; the key is deleted next anyway.
    }
  }
}

uint64_t SessionManager::allocSID() {
  std::lock_guard<Lock> guard(_lock);
  return _allocLocked();
}

uint64_t SessionManager::_allocLocked() {
  uint64_t id;
  // A released identifier that a host has selected again is live: handing it out would give two
  // hosts the same session.
  while (!_freeSIDs.empty() && _sessions.count(_freeSIDs.front()) != 0) _freeSIDs.pop_front();
  if (_freeSIDs.empty()) {
    while (_sessions.count(_nextSID) != 0) _nextSID++;
    id = _nextSID++;
  } else {
    id = _freeSIDs.front();
    _freeSIDs.pop_front();
  }
  _sessions.emplace(id, nullptr);
  return id;
}

void SessionManager::setSID(uint64_t id) {
  std::lock_guard<Lock> guard(_lock);
  _setLocked(id);
}

void SessionManager::_setLocked(uint64_t id) {
  auto it = _sessions.emplace(id, nullptr).first;
  uint64_t *cell = _curSID.get();
  if (cell == nullptr) {
    cell = new uint64_t(id);
    try {
      _curSID.set(cell);
    } catch (...) {
      delete cell;
      throw;
    }
  } else {
    *cell = id;
  }
  if (!it->second) it->second.reset(new VarloSession());
  _gSession.set(it->second.get());
}

uint64_t SessionManager::getSID() {
  std::lock_guard<Lock> guard(_lock);
  uint64_t *cell = _curSID.get();
  if (cell != nullptr) return *cell;
  uint64_t id = _allocLocked();
  _setLocked(id);
  return id;
}

void SessionManager::releaseSID(uint64_t id) {
  std::lock_guard<Lock> guard(_lock);
  auto it = _sessions.find(id);
  if (it == _sessions.end()) {
    std::fprintf(stderr, "Trying to release unallocated session %" PRIu64 "\n", id);
    return;
  }
  _sessions.erase(it);
  _gSession.set(nullptr);
  _freeSIDs.push_back(id);
}

VarloSession *SessionManager::currentSession() { return _gSession.get(); }

void SessionManager::setThreadSession(VarloSession *session) { _gSession.set(session); }

RecognitionSettings &getSettings() {
  VarloSession *session = SessionManager::getInstance().currentSession();
  if (session == nullptr) throw LogicException("Using getSettings() without started session");
  return session->settings;
}

Log &getLog() {
  VarloSession *session = SessionManager::getInstance().currentSession();
  if (session == nullptr) throw LogicException("Using getLog() without started session");
  return session->log;
}

bool debugSession() { return getSettings()[keys::kDebugSession].boolValue; }

ChemicalStructureRecognizer &getRecognizer() {
  VarloSession *session = SessionManager::getInstance().currentSession();
  if (session == nullptr) throw LogicException("Using getRecognizer() without started session");
  return *session->recognizer;
}

}  // namespace varlo
