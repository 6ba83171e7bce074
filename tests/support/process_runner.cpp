// SPDX-License-Identifier: LGPL-2.1-or-later
#include "process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace test_support {
namespace {

// Prints the text for the current errno, so it must be called before anything else can change
// errno. abort() runs no destructors, so a capture directory that already exists stays on disk.
[[noreturn]] void harness_failure(const char* what) {
    std::fprintf(stderr, "process_runner: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

// Drops each inherited entry whose name is overridden, then appends the overrides. With PATH=/bin
// inherited and {PATH, /x} given, only PATH=/x remains. A name listed twice in the overrides is
// appended twice.
std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool overridden = false;
        for (const auto& [override_name, value] : overrides) overridden |= override_name == name;
        if (!overridden) merged.push_back(text);
    }
    for (const auto& [name, value] : overrides) merged.push_back(name + "=" + value);
    return merged;
}

// The pointers refer to the strings' own buffers, so `strings` must outlive the result and stay
// unmodified. The closing null is the terminator that argv and envp require.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A file that cannot be opened gives an empty string, not a failure.
std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class capture_files {
public:
    capture_files() {
        const char* base = std::getenv("TMPDIR");
        directory_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                     "/process_runner.XXXXXX";
        // mkdtemp replaces the six X's in place, so directory_ then holds the real name.
        if (mkdtemp(directory_.data()) == nullptr) harness_failure("mkdtemp");
    }
    ~capture_files() {
        // rmdir removes only an empty directory, so the files go first. A file that was never
        // created just makes its remove fail, which is ignored.
        std::remove(stdout_path().c_str());
        std::remove(stderr_path().c_str());
        rmdir(directory_.c_str());
    }
    std::string stdout_path() const { return directory_ + "/stdout"; }
    std::string stderr_path() const { return directory_ + "/stderr"; }

private:
    std::string directory_;
};

// Writes in chunks, each after the child has taken the previous one out of the pipe.
void feed_in_chunks(int fd, const std::string& data, std::size_t chunk, pid_t child) {
    // Ten bytes in chunks of 4 are written as 4, 4 and 2. A chunk of 0 would never advance;
    // run_process calls this only for a nonzero one.
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const std::size_t size = std::min(chunk, data.size() - at);
        const ssize_t written = write(fd, data.data() + at, size);
        if (written < 0 && errno == EPIPE) return;  // the child stopped reading: its business
        if (written != static_cast<ssize_t>(size)) harness_failure("write to the child");
        for (;;) {
            int queued = 0;
            if (ioctl(fd, FIONREAD, &queued) != 0) harness_failure("FIONREAD");
            if (queued == 0) break;
            // With WNOHANG, waitid also returns 0 when the child is still running; the zeroed
            // si_pid tells that case apart. WNOWAIT leaves the exit status for the waitpid in
            // run_process.
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == child)
                return;  // it exited without reading everything
            sched_yield();
        }
    }
}

}  // namespace

process_result run_process(const process_request& request) {
    // A child that stops reading must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    capture_files capture;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);

    int feed[2] = {-1, -1};
    int output_pipe[2] = {-1, -1};
    if (request.feed_chunk != 0) {
        // Close-on-exec keeps the child from inheriting the writing end, which would stop it from
        // ever seeing end of file. The dup2 copy on standard input does not carry the flag.
        if (pipe2(feed, O_CLOEXEC) != 0) harness_failure("pipe");
        posix_spawn_file_actions_adddup2(&actions, feed[0], STDIN_FILENO);
    } else {
        const std::string input = request.stdin_path.empty() ? "/dev/null" : request.stdin_path;
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    }
    if (request.stdout_to_closed_pipe) {
        if (pipe2(output_pipe, O_CLOEXEC) != 0) harness_failure("pipe");
        // No reader from the start: closed after the spawn, it could still take the child's
        // first writes.
        close(output_pipe[0]);
        posix_spawn_file_actions_adddup2(&actions, output_pipe[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, capture.stdout_path().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, capture.stderr_path().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argument_strings{request.program};
    argument_strings.insert(argument_strings.end(), request.arguments.begin(),
                            request.arguments.end());
    std::vector<std::string> environment_strings = merged_environment(request.environment);
    std::vector<char*> argv = pointers_to(argument_strings);
    std::vector<char*> envp = pointers_to(environment_strings);

    // The child starts with SIGPIPE at its default, as it would from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child;
    const int spawned = posix_spawn(&child, request.program.c_str(), &actions, &attributes,
                                    argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        // posix_spawn returns its error number instead of setting errno, which harness_failure
        // reads.
        errno = spawned;
        harness_failure(request.program.c_str());
    }

    if (request.stdout_to_closed_pipe) close(output_pipe[1]);
    if (request.feed_chunk != 0) {
        // With the parent's reading end closed, a write fails with EPIPE once the child's is gone
        // too.
        close(feed[0]);
        feed_in_chunks(feed[1], request.stdin_data, request.feed_chunk, child);
        // Gives the child its end of file; without it, a child reading to the end would block and
        // waitpid would never return.
        close(feed[1]);
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) harness_failure("waitpid");
    process_result result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (!request.stdout_to_closed_pipe)
        result.standard_output = read_whole_file(capture.stdout_path());
    result.standard_error = read_whole_file(capture.stderr_path());
    return result;
}

}  // namespace test_support
