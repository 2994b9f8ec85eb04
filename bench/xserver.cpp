// SPDX-License-Identifier: GPL-3.0-or-later
#include "xserver.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zorvel::bench {

PrivateXServer::PrivateXServer()
{
    // The write end stays open across the exec, for the server; the read end is the bench's alone.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return;
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    // The server picks a free display and writes its number to the descriptor once it takes clients.
    const std::string fd = std::to_string(pipeFds[1]);
    const char *args[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                          "1024x768x24", "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its messages go nowhere.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char **>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        m_pid = -1;
        ::close(pipeFds[0]);
        return;
    }
    std::string number;
    pollfd ready{pipeFds[0], POLLIN, 0};
    char c;
    // Ten seconds at most for it to come up.
    while (::poll(&ready, 1, 10000) == 1 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeFds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace zorvel::bench
