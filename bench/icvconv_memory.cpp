// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/icvconv_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace bench {
namespace {

// The peak resident set of a running process, from /proc; -1 when it cannot be read.
long peak_rss_kib(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* status = std::fopen(path, "r");
    if (status == nullptr) return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib;
}

}  // namespace

memory_figure measure_icvconv(const std::string& icvconv, const std::string& pattern,
                              std::size_t total, const std::vector<std::string>& options) {
    memory_figure figure;
    figure.input_bytes = total;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        figure.error = std::string("pipe: ") + std::strerror(errno);
        return figure;
    }
    // A larger pipe costs the writer fewer wake-ups; the reader's buffers are its own business.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // posix_spawn returns once the child runs icvconv, so that /proc shows icvconv's own memory.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_fd, STDOUT_FILENO);
    std::vector<const char*> args = {"icvconv", "-s", "-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    for (const std::string& option : options) args.push_back(option.c_str());
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, icvconv.c_str(), &actions, nullptr,
                                    const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    close(null_fd);
    if (spawned != 0) {
        figure.error = icvconv + ": " + std::strerror(spawned);
        close(fds[1]);
        return figure;
    }

    // A child that dies early must not kill the bench with SIGPIPE.
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    std::size_t sent = 0;
    bool write_failed = false;
    while (sent < total && !write_failed) {
        const std::size_t offset = sent % pattern.size();
        std::size_t n = pattern.size() - offset;
        if (n > total - sent) n = total - sent;
        if (n > (1u << 20)) n = 1u << 20;
        const ssize_t w = write(fds[1], pattern.data() + offset, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            figure.error = std::string("write to icvconv: ") + std::strerror(errno);
            write_failed = true;
            break;
        }
        sent += static_cast<std::size_t>(w);
    }
    // wait4's ru_maxrss would not do: Linux carries into it the peak of the address space the
    // child had before exec, this large process's. VmHWM is the peak of icvconv's own address
    // space: read once icvconv has taken everything from the pipe, while it still runs.
    for (int n = 1; !write_failed && ioctl(fds[1], FIONREAD, &n) == 0 && n > 0;) usleep(1000);
    const long peak = peak_rss_kib(pid);
    close(fds[1]);
    sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    figure.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figure.max_rss_kib = peak;
    if (!write_failed && peak < 0) {
        figure.error = "cannot read the peak memory from /proc";
    } else if (!write_failed) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            figure.ok = true;
        } else if (WIFEXITED(status)) {
            figure.error = "icvconv exited with status " + std::to_string(WEXITSTATUS(status));
        } else {
            figure.error = "icvconv was killed by signal " + std::to_string(WTERMSIG(status));
        }
    }
    return figure;
}

std::vector<memory_figure> run_memory_stage(const std::string& icvconv, const std::string& pattern,
                                            const std::vector<std::size_t>& sizes_mib,
                                            const std::string& json_path) {
    std::vector<memory_figure> figures;
    std::printf("icvconv's peak memory, input streamed through a pipe:\n");
    std::fflush(stdout);
    for (std::size_t mib : sizes_mib) {
        const memory_figure figure = measure_icvconv(icvconv, pattern, mib << 20);
        std::printf("  %6zu MiB: %s max RSS %ld KiB, %.2f s\n", mib,
                    figure.ok ? "" : ("FAILED: " + figure.error + ",").c_str(), figure.max_rss_kib,
                    figure.seconds);
        figures.push_back(figure);
    }
    std::ofstream json(json_path);
    json << "{\n  \"tool\": \"icvconv -s -f UCS-2LE -t ISO-2022-KR\",\n  \"runs\": [\n";
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const memory_figure& m = figures[i];
        json << "    {\"input_bytes\": " << m.input_bytes << ", \"max_rss_kib\": " << m.max_rss_kib
             << ", \"seconds\": " << m.seconds << ", \"ok\": " << (m.ok ? "true" : "false") << "}"
             << (i + 1 < figures.size() ? "," : "") << "\n";
    }
    json << "  ]\n}\n";

    // --report counts lines, --unmappable=stop converts every block twice (a probe ahead of
    // the writer).
    std::printf("icvconv's options, 100 MiB streamed through a pipe, nothing lost:\n");
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"--report=/dev/null"}, {"--unmappable=stop"}};
    for (const std::vector<std::string>& options : option_sets) {
        const memory_figure figure = measure_icvconv(icvconv, pattern, 100u << 20, options);
        std::printf("  %-22s %s%.2f s\n", options.empty() ? "(none)" : options[0].c_str(),
                    figure.ok ? "" : ("FAILED: " + figure.error + ", ").c_str(), figure.seconds);
    }
    std::fflush(stdout);
    return figures;
}

}  // namespace bench
