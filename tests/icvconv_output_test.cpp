// icvconv's -o as a user relies on it: the file is replaced only by a conversion that
// succeeded, keeps its permissions and its symbolic link, and devices are written in place;
// --verbose names the inputs; a terminal gets a progress line for a large input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "support/bytes.h"
#include "tests/support/process_runner.h"

// Runs the built icvconv as a child process and checks what each run leaves behind: exit status,
// error text, and the bytes, mode, owner and file names in a scratch directory. The fixture's
// helpers write the inputs, start the program and read the results back, so a test is a sequence
// of prepare, run and compare. Progress output is checked through a separate helper that puts
// standard error on a pseudo-terminal. The last part is a table: each row prepares one kind of
// target, and a single parameterized test runs it and compares everything the row states. That
// part needs root, because it changes owners and immutable flags, and skips otherwise.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using icv_test::bytes;
using icv_test::ucs2le;
using test_support::process_request;
using test_support::process_result;

const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";
// "A" followed by U+AC00 in ISO-2022-KR: 41 is the letter, 1B 24 29 43 designates the Korean set,
// 0E shifts into it, 30 21 is the syllable and 0F shifts back. The designation stands just before
// the first Korean character, so text that is all ASCII converts to itself.
const std::string converted_a_ga = bytes("41 1B 24 29 43 0E 30 21 0F");

class IcvconvOutput : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& content) const {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return (dir_ / name).string();
    }
    std::string read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static process_result icvconv(std::vector<std::string> arguments) {
        process_request request;
        request.program = icvconv_program;
        request.arguments = std::move(arguments);
        return test_support::run_process(request);
    }
    // Everything in the directory but the files named.
    std::vector<std::string> others(const std::vector<std::string>& known) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
        }
        return found;
    }
    icv_test::scratch_directory scratch_directory_{"icvconv_output"};
    const fs::path dir_ = scratch_directory_.path();
};

TEST_F(IcvconvOutput, SuccessfulConversionReplacesTheFile) {
    const std::string in = file("in.ucs2", ucs2le(u"A\uAC00"));
    const std::string out = file("out.txt", "old contents");
    // This is mode 0640, which differs from the 0644 that a new file gets under the common umask
    // of 022, so a replacement that merely took the defaults would be noticed.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const process_result r = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", out, in});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(read(out), converted_a_ga);
    EXPECT_EQ(fs::status(out).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the file keeps its permissions";
    EXPECT_EQ(others({"in.ucs2", "out.txt"}), std::vector<std::string>{}) << "no temporary left";
}

TEST_F(IcvconvOutput, NewFileGetsTheUsualPermissions) {
    const std::string in = file("in.ucs2", ucs2le(u"A"));
    // The child inherits the umask, so it is fixed here to make the result predictable: 0666
    // without the bits of 022 is 0644. It belongs to the whole process, hence it is restored
    // straight after the run, before any check can end the test.
    const mode_t mask = umask(022);
    const process_result r =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", (dir_ / "new.txt").string(), in});
    umask(mask);
    EXPECT_EQ(r.exit_status, 0);
    struct stat status;
    ASSERT_EQ(stat((dir_ / "new.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// A failure leaves no half-written file: an existing one keeps its contents, a new one is not
// made, and no temporary file remains.
TEST_F(IcvconvOutput, FailedConversionLeavesTheFileAsItWas) {
    const std::string bad = file("bad.ucs2", ucs2le(u"ABC") + bytes("00 D8") + ucs2le(u"D"));
    const std::string cut = file("cut.ucs2", ucs2le(u"ABC") + "\x41");
    const std::string kept = file("kept.txt", "old contents");
    for (const std::string& in : {bad, cut}) {
        const process_result r = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", kept, in});
        EXPECT_EQ(r.exit_status, 1) << in;
        EXPECT_EQ(read(kept), "old contents") << in;
        const process_result fresh = icvconv(
            {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", (dir_ / "fresh.txt").string(), in});
        EXPECT_EQ(fresh.exit_status, 1) << in;
        EXPECT_FALSE(fs::exists(dir_ / "fresh.txt")) << in;
    }
    const process_result missing = icvconv(
        {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", kept, (dir_ / "no-such-file").string()});
    EXPECT_EQ(missing.exit_status, 2);
    EXPECT_EQ(read(kept), "old contents");
    EXPECT_EQ(others({"bad.ucs2", "cut.ucs2", "kept.txt"}), std::vector<std::string>{});
}

TEST_F(IcvconvOutput, SymbolicLinkStaysALink) {
    const std::string in = file("in.ucs2", ucs2le(u"A\uAC00"));
    const std::string target = file("target.txt", "old");
    // Renaming a temporary file onto the link's own name would turn the link into a regular file
    // and leave the target old; the two checks below catch both.
    fs::create_symlink(target, dir_ / "link.txt");
    const process_result r =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", (dir_ / "link.txt").string(), in});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(read(target), converted_a_ga);
}

TEST_F(IcvconvOutput, DeviceIsWrittenInPlace) {
    const std::string in = file("in.ucs2", ucs2le(u"A\uAC00"));
    // With enough rights a rename could put a regular file in the place of the device node, so the
    // check afterwards is on the file type.
    const process_result r = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", "/dev/null", in});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null")) << "/dev/null was not replaced";
}

TEST_F(IcvconvOutput, VerboseNamesEachInput) {
    const std::string first = file("first.ucs2", ucs2le(u"A"));
    const std::string second = file("second.ucs2", ucs2le(u"B"));
    const process_result r =
        icvconv({"--verbose", "-f", "UCS-2LE", "-t", "ISO-2022-KR", first, second});
    EXPECT_EQ(r.exit_status, 0);
    // The names go to standard error, so the converted text stays clean. Both letters are ASCII,
    // which is why no designation sequence appears in the output.
    EXPECT_EQ(r.standard_output, "AB");
    EXPECT_EQ(r.standard_error, "icvconv: " + first + ":\nicvconv: " + second + ":\n");
}

// Runs icvconv with standard error on a terminal (the slave side of a pseudo-terminal) and
// returns what the terminal received.
std::string run_on_terminal(const std::vector<std::string>& arguments) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt and unlockpt. The texts returned on failure
    // match nothing the callers expect, so a missing terminal fails the test instead of passing as
    // silence.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
    // Copied into a string at once, because ptsname returns a static buffer.
    const std::string slave = ptsname(master);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child, in this order. Standard output goes to /dev/null, so only
    // what is written to standard error reaches the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    // posix_spawn wants non-const pointers but does not change the strings. They point into
    // icvconv_program and the caller's arguments, both of which outlive the call, and the list
    // must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(icvconv_program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // Returns the error number directly, with 0 for success, and passes on this process's
    // environment.
    const int spawned = posix_spawn(&child, icvconv_program.c_str(), &actions, nullptr,
                                    argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "no spawn";
    int status = 0;
    waitpid(child, &status, 0);
    std::string seen;
    char buffer[4096];
    // Without this, the read after the last byte could wait for more. Any result of zero or less,
    // an error included, ends the loop.
    fcntl(master, F_SETFL, O_NONBLOCK);
    // This is the system call, not the fixture's read, because the function stands outside the
    // class.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
    close(master);
    return seen;
}

TEST_F(IcvconvOutput, LargeInputShowsProgressOnATerminalOnly) {
    std::string text;  // 20 MiB: the line shows from 16 MiB on
    // The piece is 16 units or 32 bytes, so 655,360 copies make exactly 20 MiB.
    const std::string line = ucs2le(u"Korean text \uD55C\uAD6D\uC5B4 ");
    while (text.size() < (20u << 20)) text += line;
    const std::string in = file("large.ucs2", text);
    const std::string seen = run_on_terminal({"-f", "UCS-2LE", "-t", "ISO-2022-KR", in});
    // The failure message shows the start in hex, since terminal output contains control
    // characters.
    EXPECT_NE(seen.find("icvconv: " + in + ": "), std::string::npos) << icv_test::hex(seen.substr(0, 80));
    EXPECT_NE(seen.find(" MiB ("), std::string::npos);
    // Guards the subtraction below, which would wrap around for a shorter string.
    ASSERT_GE(seen.size(), 4u);
    // Four bytes: carriage return, then the escape sequence that erases to the end of the line.
    EXPECT_EQ(seen.substr(seen.size() - 4), "\r\033[K") << "the line is cleared at the end";
    // With -s the terminal must receive nothing, although the input is just as large.
    EXPECT_EQ(run_on_terminal({"-s", "-f", "UCS-2LE", "-t", "ISO-2022-KR", in}), "");
    const process_result not_a_terminal = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", in});
    EXPECT_EQ(not_a_terminal.standard_error, "");
}

}  // namespace
