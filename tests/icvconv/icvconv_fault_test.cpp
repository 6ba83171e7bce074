// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv when the world around it fails: inputs it cannot read, outputs that refuse bytes or
// are gone, a reader that leaves halfway, bad input deep inside a stream, and a stream of
// several gigabytes. Each must end with one clear message and the documented exit status
// (1 for input that cannot be converted or read, 2 for the output), never a partial character,
// and with memory that does not grow with the input; the one signal is SIGPIPE, which ends the
// tool quietly when its reader leaves, as it ends other filters.
//
// The tool runs as a child with its standard descriptors set up by fork and exec here, since
// some cases need one closed or joined to a pipe that this test writes or reads itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/whole_conversion.h"
#include "tests/support/bytes.h"
#include "icv.h"

namespace {

namespace fs = std::filesystem;

const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";
constexpr size_t failed = static_cast<size_t>(-1);

using icv_test::ucs2le;

// Mixed Korean and ASCII text of about `characters` characters, starting and ending with
// ASCII, so that its conversion ends shifted in.
std::string korean_text(size_t characters) {
    static const std::u16string line = u"Seoul \uC11C\uC6B8 \uD2B9\uBCC4\uC2DC, \u5927\u97D3 "
                                       u"\uD55C\uAD6D\uC5B4 text.\n";
    std::u16string text;
    while (text.size() < characters) text += line;
    return ucs2le(text);
}

// The conversion through the framework in one call with ample room, ended; `stopped_at` tells
// where it stopped when the input holds something that cannot be converted.
struct reference {
    std::string output;
    size_t stopped_at = 0;
    int error = 0;
};

reference convert(const std::string& input, const char* to = "ISO-2022-KR",
                  const char* from = "UCS-2LE") {
    icv_t cd = icv_open(to, from);
    if (cd == reinterpret_cast<icv_t>(-1)) throw std::runtime_error("icv_open failed");
    const icv_test::whole_conversion whole = icv_test::convert_whole(cd, input);
    icv_close(cd);
    if (whole.end_result == failed) throw std::runtime_error("end of stream failed");
    reference r;
    r.error = whole.error;
    r.stopped_at = whole.consumed;
    r.output = whole.output;
    return r;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How the child's standard descriptors are set up: an fd of this process to put there, or
// `closed` to leave it closed.
constexpr int closed = -2;

struct child_request {
    std::vector<std::string> arguments;
    int stdin_fd = -1;   // -1: /dev/null
    int stdout_fd = -1;  // -1: a capture file
    bool close_stderr = false;
};

struct child_result {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;
    std::string standard_output;  // when captured
    std::string standard_error;
    long peak_rss_kb = 0;  // the child's high-water mark of resident memory
};

class IcvconvFault : public ::testing::Test {
protected:
    IcvconvFault() {
        // A reader that goes away must be seen by the test as EPIPE, not as a signal.
        signal(SIGPIPE, SIG_IGN);
    }
    ~IcvconvFault() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(scratch_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    std::string path(const std::string& name) const { return (scratch_ / name).string(); }

    std::string write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    // Starts the child; `wait_for` collects it.
    pid_t start(const child_request& request) {
        std::vector<std::string> strings{icvconv_program};
        strings.insert(strings.end(), request.arguments.begin(), request.arguments.end());
        std::vector<char*> argv;
        for (std::string& s : strings) argv.push_back(s.data());
        argv.push_back(nullptr);
        const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        const int out_fd = request.stdout_fd == -1
                               ? open(path("stdout").c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                               : request.stdout_fd;
        const int err_fd =
            open(path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int in_fd = request.stdin_fd == -1 ? null_fd : request.stdin_fd;
        if (null_fd < 0 || out_fd == -1 || err_fd < 0) throw std::runtime_error("child setup");

        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            // Only async-signal-safe calls from here on.
            signal(SIGPIPE, SIG_DFL);
            const auto place = [](int fd, int target) {
                if (fd == closed) {
                    close(target);
                } else if (fd != target) {
                    if (dup2(fd, target) < 0) _exit(127);
                } else {
                    fcntl(fd, F_SETFD, 0);
                }
            };
            place(in_fd, STDIN_FILENO);
            place(out_fd, STDOUT_FILENO);
            place(request.close_stderr ? closed : err_fd, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(null_fd);
        close(err_fd);
        if (request.stdout_fd == -1) close(out_fd);
        captured_stdout_ = request.stdout_fd == -1;
        return pid;
    }

    child_result wait_for(pid_t pid) {
        int status = 0;
        struct rusage usage {};
        while (wait4(pid, &status, 0, &usage) < 0)
            if (errno != EINTR) throw std::runtime_error("wait4 failed");
        child_result r;
        if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        r.peak_rss_kb = usage.ru_maxrss;
        if (captured_stdout_) r.standard_output = read_file(path("stdout"));
        r.standard_error = read_file(path("stderr"));
        return r;
    }

    child_result run(const child_request& request) { return wait_for(start(request)); }

    child_result run_with_stdin_file(std::vector<std::string> arguments, const std::string& file) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open " + file);
        child_request request;
        request.arguments = std::move(arguments);
        request.stdin_fd = fd;
        child_result r = run(request);
        close(fd);
        return r;
    }

    icv_test::scratch_directory scratch_directory_{"icvconv_fault_test"};
    const fs::path scratch_ = scratch_directory_.path();
    bool captured_stdout_ = false;
};

std::vector<std::string> to_iso(std::vector<std::string> inputs = {}) {
    std::vector<std::string> args{"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    return args;
}

std::string error_line(const std::string& message) { return "icvconv: " + message + "\n"; }

// Output that stops where a conversion stopped is still a stream of whole characters: for
// ISO-2022-KR, shifted in at the end and never cut inside a designator or a pair.
void expect_whole_iso2022kr(const std::string& output) {
    bool shifted_out = false;
    for (size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\x0E') {
            shifted_out = true;
        } else if (c == '\x0F') {
            shifted_out = false;
        } else if (c == '\x1B') {
            ASSERT_EQ(output.substr(i, 4), "\x1B$)C") << "cut designator at " << i;
            i += 3;
        } else if (shifted_out) {
            ASSERT_LT(i + 1, output.size()) << "cut pair at the end";
            ++i;
        }
    }
    EXPECT_FALSE(shifted_out) << "the output ends shifted out";
}

// ------------------------------------------------------------------------------------------

TEST_F(IcvconvFault, UnreadableInputIsReported) {
    const std::string in = write_file("secret.ucs2", korean_text(100));
    ASSERT_EQ(chmod(in.c_str(), 0), 0);
    const int probe = open(in.c_str(), O_RDONLY);
    if (probe >= 0) {
        close(probe);
        GTEST_SKIP() << "this process reads a file of mode 000 (it runs as root): nothing to test";
    }
    const child_result r = run({to_iso({in})});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.standard_output, "");
    EXPECT_EQ(r.standard_error, error_line("cannot open " + in + ": " + std::strerror(EACCES)));
}

// A file that cannot be read is reported and the run goes on: what comes before and after it
// is written whole, and the stream is ended.
TEST_F(IcvconvFault, DirectoryBetweenGoodInputsEndsTheStreamCleanly) {
    const std::string text = ucs2le(u"A\uAC00\uB098");  // ends shifted out
    const std::string first = write_file("first.ucs2", text);
    const std::string directory = path("a-directory");
    fs::create_directory(directory);
    const child_result r = run({to_iso({first, directory, first})});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.standard_output, convert(text + text).output);
    expect_whole_iso2022kr(r.standard_output);
    EXPECT_EQ(r.standard_error,
              error_line("cannot read " + directory + ": " + std::strerror(EISDIR)));
}

TEST_F(IcvconvFault, DirectoryAsStandardInput) {
    const std::string directory = path("a-directory");
    fs::create_directory(directory);
    const child_result r = run_with_stdin_file(to_iso(), directory);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.standard_error,
              error_line(std::string("cannot read standard input: ") + std::strerror(EISDIR)));
}

TEST_F(IcvconvFault, ClosedStandardInput) {
    child_request request;
    request.arguments = to_iso();
    request.stdin_fd = closed;
    const child_result r = run(request);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.standard_error,
              error_line(std::string("cannot read standard input: ") + std::strerror(EBADF)));
}

// /dev/full takes nothing: small output fails at the end, large output on the way.
TEST_F(IcvconvFault, FullDeviceAsStandardOutputOrOutputFile) {
    for (const size_t characters : {size_t{10}, size_t{3'000'000}}) {
        const std::string in = write_file("in.ucs2", korean_text(characters));
        for (const bool as_output_file : {false, true}) {
            SCOPED_TRACE(std::to_string(characters) + (as_output_file ? " -o" : " stdout"));
            const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(full, 0);
            child_request request;
            request.arguments = as_output_file ? to_iso({"-o", "/dev/full", in}) : to_iso({in});
            request.stdout_fd = full;
            const child_result r = run(request);
            close(full);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_status, 2);
            EXPECT_EQ(r.standard_error,
                      error_line(std::string("cannot write to ") +
                                 (as_output_file ? "/dev/full" : "standard output") + ": " +
                                 std::strerror(ENOSPC)));
        }
    }
}

// With descriptor 1 closed, the first file the tool opens gets number 1: writing "standard
// output" must fail rather than reach that file.
TEST_F(IcvconvFault, ClosedStandardOutput) {
    const std::string text = korean_text(5000);
    const std::string in = write_file("in.ucs2", text);
    struct closed_case {
        const char* name;
        bool input_from_file;
        bool close_stderr;
    };
    for (const closed_case c : {closed_case{"input on stdin", false, false},
                                closed_case{"input file", true, false},
                                closed_case{"stderr closed too", true, true}}) {
        SCOPED_TRACE(c.name);
        const int in_fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
        child_request request;
        request.arguments = c.input_from_file ? to_iso({in}) : to_iso();
        request.stdin_fd = c.input_from_file ? -1 : in_fd;
        request.stdout_fd = closed;
        request.close_stderr = c.close_stderr;
        const child_result r = run(request);
        close(in_fd);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.standard_error,
                  c.close_stderr ? ""
                                 : error_line(std::string("cannot write to standard output: ") +
                                              std::strerror(EBADF)));
        EXPECT_EQ(read_file(in), text) << "the input was written to";
    }
    // With -o the closed standard output does not matter.
    child_request request;
    request.arguments = to_iso({"-o", path("out.iso2022kr"), in});
    request.stdout_fd = closed;
    const child_result r = run(request);
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    EXPECT_EQ(read_file(path("out.iso2022kr")), convert(text).output);
}

// A signal that ends a conversion into -o removes the temporary files (the output's and the
// report's) and still ends the process by that signal; the old file stays as it was. The
// input comes through a pipe, so the signal finds the tool in the middle of a long
// conversion, with output written.
TEST_F(IcvconvFault, SignalDuringAConversionLeavesNoTemporaryFile) {
    const std::string text = korean_text(8'000'000);  // 16 MB
    const std::string target = write_file("out.iso2022kr", "old contents\n");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal_number));
        // The child starts with the signal at its default (SIGPIPE: see start()).
        if (signal_number != SIGPIPE) signal(signal_number, SIG_DFL);
        int pipe_fds[2];
        ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
        child_request request;
        request.arguments = to_iso({"-o", target, "--report=" + path("report.txt"), "-"});
        request.stdin_fd = pipe_fds[0];
        const pid_t pid = start(request);
        close(pipe_fds[0]);
        std::thread feeder([&] {
            for (size_t at = 0; at < text.size();) {
                const ssize_t n = write(pipe_fds[1], text.data() + at, text.size() - at);
                if (n <= 0) break;  // the tool is gone: EPIPE
                at += static_cast<size_t>(n);
            }
        });
        // Wait until the temporary file holds output: the conversion is under way.
        fs::path temporary;
        for (int tries = 0; tries < 10'000 && temporary.empty(); ++tries) {
            for (const auto& entry : fs::directory_iterator(scratch_))
                if (entry.path().filename().string().rfind(".icvconv-", 0) == 0 &&
                    fs::file_size(entry.path()) > 0)
                    temporary = entry.path();
            if (temporary.empty()) usleep(1000);
        }
        ASSERT_FALSE(temporary.empty()) << "no temporary file with output appeared";
        ASSERT_EQ(kill(pid, signal_number), 0);
        const child_result r = wait_for(pid);
        feeder.join();  // its next write fails with EPIPE: the tool is gone
        close(pipe_fds[1]);
        EXPECT_EQ(r.signal, signal_number) << "exit status " << r.exit_status;
        EXPECT_FALSE(fs::exists(temporary)) << temporary << " was left behind";
        for (const auto& entry : fs::directory_iterator(scratch_))
            EXPECT_NE(entry.path().filename().string().rfind(".icvconv-", 0), 0u)
                << entry.path() << " was left behind";
        EXPECT_FALSE(fs::exists(path("report.txt")));
        EXPECT_EQ(read_file(target), "old contents\n");
    }
}

// The reader takes some of the output and goes away: the tool ends by SIGPIPE without a word,
// as other filters do, and what the reader got is the beginning of the right output.
TEST_F(IcvconvFault, ReaderLeavesHalfway) {
    const std::string text = korean_text(2'000'000);
    const std::string in = write_file("in.ucs2", text);
    const std::string expected = convert(text).output;
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    child_request request;
    request.arguments = to_iso({in});
    request.stdout_fd = pipe_fds[1];
    const pid_t pid = start(request);
    close(pipe_fds[1]);
    std::string got;
    char buffer[8192];
    while (got.size() < 300'000) {
        const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    const child_result r = wait_for(pid);
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.standard_error, "");
    ASSERT_GE(got.size(), 300'000u);
    EXPECT_TRUE(expected.compare(0, got.size(), got) == 0) << "not a beginning of the output";
}

// Bad input megabytes into a stream that arrives through a pipe: status 1, the offset named,
// everything before it written, and the output ends in the initial shift state.
TEST_F(IcvconvFault, BadInputDeepInAStreamThroughAPipe) {
    const std::string good = korean_text(1'500'001);  // ends with a line, shifted in
    struct bad_case {
        const char* name;
        std::string tail;
        const char* what;
    };
    for (const bad_case& c :
         {bad_case{"unpaired surrogate", ucs2le(u"\uAC00\xDC00 more"), "illegal input"},
          bad_case{"cut-off last unit", ucs2le(u"\uAC00") + "x", "incomplete character"}}) {
        SCOPED_TRACE(c.name);
        const std::string text = good + c.tail;
        const reference ref = convert(text);
        ASSERT_NE(ref.error, 0);
        const std::string file = write_file("bad.ucs2", text);
        int pipe_fds[2];
        ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
        child_request request;
        request.arguments = to_iso();
        request.stdin_fd = pipe_fds[0];
        const pid_t pid = start(request);
        close(pipe_fds[0]);
        // Written in pieces that cut characters, as a pipe delivers them.
        for (size_t at = 0; at < text.size();) {
            const size_t n = std::min<size_t>(7777, text.size() - at);
            const ssize_t w = write(pipe_fds[1], text.data() + at, n);
            if (w <= 0) break;
            at += static_cast<size_t>(w);
        }
        close(pipe_fds[1]);
        const child_result r = wait_for(pid);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.standard_error,
                  error_line(std::string("cannot convert: ") + c.what + " at byte " +
                             std::to_string(ref.stopped_at) + " of standard input"));
        EXPECT_TRUE(r.standard_output == ref.output)
            << r.standard_output.size() << " bytes written, " << ref.output.size() << " expected";
        expect_whole_iso2022kr(r.standard_output);
    }
}

// The reverse direction stops at a broken pair with whole UCS-2 characters behind it.
TEST_F(IcvconvFault, BadInputInTheReverseDirection) {
    const std::string good = convert(korean_text(200'001)).output;
    const std::string text = good + "\x0E\x30\x21\x0A";  // a line end while shifted out
    const reference ref = convert(text, "UCS-2LE", "ISO-2022-KR");
    ASSERT_EQ(ref.error, EILSEQ);
    const std::string in = write_file("bad.iso2022kr", text);
    const child_result r = run({{"-f", "ISO-2022-KR", "-t", "UCS-2LE", in}});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.standard_error, error_line("cannot convert: illegal input at byte " +
                                           std::to_string(ref.stopped_at) + " of " + in));
    EXPECT_EQ(r.standard_output.size() % 2, 0u) << "a partial UCS-2 character";
    EXPECT_TRUE(r.standard_output == ref.output);
}

// Gigabytes through a pipe, from a writer process to a reader that checks every byte: the
// output is exact and the tool's memory stays that of its fixed buffers.
TEST_F(IcvconvFault, GigabytesThroughAPipeInConstantMemory) {
    // A block that starts and ends with ASCII, of a size that is no multiple of the tool's
    // read size, so that reads cut characters everywhere.
    std::string block = korean_text(30'000);
    ASSERT_NE(block.size() % 65536, 0u);
    const std::string once = convert(block).output;
    const std::string twice = convert(block + block).output;
    const std::string period = twice.substr(once.size());
    ASSERT_EQ(twice.compare(0, once.size(), once), 0);

    constexpr uint64_t target_bytes = uint64_t{3} << 30;
    const uint64_t blocks = (target_bytes + block.size() - 1) / block.size();
    const uint64_t expected_size = once.size() + (blocks - 1) * period.size();

    int in_pipe[2];
    int out_pipe[2];
    ASSERT_EQ(pipe2(in_pipe, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(in_pipe[0]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        for (uint64_t i = 0; i < blocks; ++i) {
            for (size_t at = 0; at < block.size();) {
                const ssize_t w = write(in_pipe[1], block.data() + at, block.size() - at);
                if (w <= 0) _exit(3);
                at += static_cast<size_t>(w);
            }
        }
        _exit(0);
    }
    close(in_pipe[1]);
    child_request request;
    request.arguments = to_iso();
    request.stdin_fd = in_pipe[0];
    request.stdout_fd = out_pipe[1];
    const pid_t tool = start(request);
    close(in_pipe[0]);
    close(out_pipe[1]);

    // Every byte against the expected stream: the first block's output, then the period.
    std::vector<char> buffer(1 << 20);
    uint64_t position = 0;
    uint64_t first_difference = UINT64_MAX;
    for (;;) {
        const ssize_t n = read(out_pipe[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (size_t i = 0; i < static_cast<size_t>(n) && first_difference == UINT64_MAX;) {
            const uint64_t p = position + i;
            const char* expected;
            size_t run;
            if (p < once.size()) {
                expected = once.data() + p;
                run = once.size() - p;
            } else {
                const size_t offset = (p - once.size()) % period.size();
                expected = period.data() + offset;
                run = period.size() - offset;
            }
            run = std::min(run, static_cast<size_t>(n) - i);
            if (std::memcmp(buffer.data() + i, expected, run) != 0) first_difference = p;
            i += run;
        }
        position += static_cast<uint64_t>(n);
    }
    close(out_pipe[0]);
    const child_result r = wait_for(tool);
    int writer_status = 0;
    waitpid(writer, &writer_status, 0);

    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    EXPECT_TRUE(WIFEXITED(writer_status) && WEXITSTATUS(writer_status) == 0);
    EXPECT_EQ(position, expected_size);
    EXPECT_EQ(first_difference, UINT64_MAX) << "first wrong byte at " << first_difference;
    // The tool holds a 64 KiB input and a 256 KiB output buffer; whatever else it maps, it
    // must not be anywhere near the gigabytes that went through.
    EXPECT_LT(r.peak_rss_kb, 16 * 1024) << "peak resident memory " << r.peak_rss_kb << " KiB";
}

}  // namespace
