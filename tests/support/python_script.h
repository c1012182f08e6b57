#ifndef VARLO_TESTS_SUPPORT_PYTHON_SCRIPT_H
#define VARLO_TESTS_SUPPORT_PYTHON_SCRIPT_H

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

struct ScriptResult {
  // The exit status; 127 when Debian's interpreter is missing or could not be started.
  int status = 127;
  std::string output;
};

// Runs a Python test script with Debian's interpreter (the one that has python3-rdkit) on one
// argument and returns what it printed; no shell is involved.
inline ScriptResult runPythonScript(const std::string &script, const std::string &argument) {
  const std::string interpreter = "/usr/bin/python3";
  ScriptResult result;
  if (access(interpreter.c_str(), X_OK) != 0) return result;

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<char *> argv = {const_cast<char *>(interpreter.c_str()),
                              const_cast<char *>(script.c_str()),
                              const_cast<char *>(argument.c_str()), nullptr};
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, interpreter.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
      result.output.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  close(pipeEnds[0]);
  return result;
}

#endif
