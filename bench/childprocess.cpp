// SPDX-License-Identifier: GPL-3.0-or-later
#include "childprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs a child program with posix_spawn and turns a failure to start, or an end other than exit
// status 0, into an exception. Both ways in go through start and then finish. The capturing one
// reads the pipe to its end between the two, so a child that writes more than a pipe holds is not
// left blocked while the parent waits for it.
extern char **environ;

namespace zorvel::bench {

namespace {

// Spawns the program, its standard output into outFd when that is not -1.
pid_t start(const std::vector<std::string> &argv, int outFd)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    // posix_spawn reads the arguments up to a null pointer. The pointers borrow from argv, which
    // outlives the call.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

void finish(pid_t pid, const std::vector<std::string> &argv)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " " + (argv.size() > 1 ? argv[1] : std::string()) + " failed");
}

} // namespace

void runProgram(const std::vector<std::string> &argv)
{
    finish(start(argv, -1), argv);
}

std::string programOutput(const std::vector<std::string> &argv)
{
    return programOutput(argv, {});
}

std::string programOutput(const std::vector<std::string> &argv, const std::function<void()> &duringRun)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    // The parent drops its own write end right after the start, or read would never report the end
    // of the output.
    const pid_t pid = start(argv, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    // An empty duringRun counts as already called, so the loop then only collects.
    bool called = !duringRun;
    for (ssize_t length; (length = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, size_t(length));
        if (!called && output.find('\n') != std::string::npos) {
            called = true;
            duringRun();
        }
    }
    ::close(pipeFds[0]);
    finish(pid, argv);
    return output;
}

} // namespace zorvel::bench
