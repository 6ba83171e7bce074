// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv's -o as a user relies on it: the file is replaced only by a conversion that
// succeeded, keeps its permissions, owner and symbolic link, hard links and directories where
// no temporary file can be made are written in place, and devices are written directly;
// --verbose names the inputs; a terminal gets a progress line for a large input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/bytes.h"
#include "tests/support/process_runner.h"
#include "tests/support/tool_for_other_users.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using icv_test::bytes;
using icv_test::ucs2le;
using test_support::process_request;
using test_support::process_result;

const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";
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
    // The same, as the user nobody (through setpriv), with a copy of the program where nobody
    // cannot reach the build tree.
    static process_result icvconv_as_nobody(std::vector<std::string> arguments) {
        static const icv_test::tool_for_other_users tool(ICV_BUILD_DIR, {"UCS-2LE%ISO2022-KR.so"});
        process_request request;
        request.program = "/usr/bin/setpriv";
        request.arguments = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                             tool.program().string()};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = tool.environment();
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
    const std::string lacking = file("lacking.ucs2", ucs2le(u"ABC\uB584D"));
    const std::string kept = file("kept.txt", "old contents");
    for (const auto& [in, policy] : {std::pair{bad, "--unmappable=replace"},
                                     std::pair{cut, "--unmappable=replace"},
                                     std::pair{lacking, "--unmappable=stop"}}) {
        const process_result r =
            icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", policy, "-o", kept, in});
        EXPECT_EQ(r.exit_status, 1) << in;
        EXPECT_EQ(read(kept), "old contents") << in;
        const process_result fresh = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", policy, "-o",
                                              (dir_ / "fresh.txt").string(), in});
        EXPECT_EQ(fresh.exit_status, 1) << in;
        EXPECT_FALSE(fs::exists(dir_ / "fresh.txt")) << in;
    }
    const process_result missing = icvconv(
        {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", kept, (dir_ / "no-such-file").string()});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_EQ(read(kept), "old contents");
    EXPECT_EQ(others({"bad.ucs2", "cut.ucs2", "lacking.ucs2", "kept.txt"}),
              std::vector<std::string>{});
}

// -o naming one of the inputs: every input is read before the temporary file takes the name,
// so the result is what the same inputs give on standard output. Where the file would have to
// be written in place, it is refused and left alone.
TEST_F(IcvconvOutput, OutputThatIsAlsoAnInput) {
    struct case_row {
        const char* name;
        std::vector<std::string> inputs;  // names in the directory; "f" is the output
        std::string f_contents;
        bool hard_link;
        int exit_status;
        std::string expected_error;  // "{f}" stands for the path of f
    };
    std::u16string large;  // several input blocks and output drains
    while (large.size() < 400'000) large += u"Seoul \uC11C\uC6B8 text\n";
    const case_row rows[] = {
        {"OnlyInput", {"f"}, ucs2le(u"A\uAC00"), false, 0, ""},
        {"SecondOfTwoInputs", {"g", "f"}, ucs2le(u"\uAC00"), false, 0, ""},
        {"TwiceAndLarge", {"f", "f"}, ucs2le(large), false, 0, ""},
        {"FailedConversion", {"f"}, ucs2le(u"A") + bytes("00 D8"), false, 1,
         "icvconv: cannot convert: illegal input at byte 2 of {f}\n"},
        {"HardLinked", {"f"}, ucs2le(u"A"), true, 2,
         "icvconv: cannot write {f} in place (it has 2 hard links): it is also an input\n"},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        const std::string f = file("f", row.f_contents);
        file("g", ucs2le(u"A"));
        file("copy-of-f", row.f_contents);
        std::vector<std::string> to_stdout{"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
        std::vector<std::string> arguments{"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", f};
        for (const std::string& name : row.inputs) {
            arguments.push_back((dir_ / name).string());
            to_stdout.push_back((dir_ / (name == "f" ? "copy-of-f" : name)).string());
        }
        const std::string expected_f = row.exit_status == 0 ? icvconv(to_stdout).standard_output
                                                            : row.f_contents;
        ASSERT_FALSE(expected_f.empty());
        fs::remove(dir_ / "copy-of-f");
        if (row.hard_link) fs::create_hard_link(f, dir_ / "link");

        const process_result r = icvconv(arguments);
        EXPECT_EQ(r.exit_status, row.exit_status);
        std::string expected_error = row.expected_error;
        if (const size_t at = expected_error.find("{f}"); at != std::string::npos)
            expected_error.replace(at, 3, f);
        EXPECT_EQ(r.standard_error, expected_error);
        EXPECT_TRUE(read(f) == expected_f) << "a failed or refused run leaves the file as it was";
        std::vector<std::string> left = others({});
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected_names{"f", "g"};
        if (row.hard_link) expected_names.push_back("link");
        EXPECT_EQ(left, expected_names) << "no temporary file left";
    }
}

// -o through symbolic links: the link stays a link, whether the file it names exists or not
// (then it is made, as a shell's redirection makes it); links that loop, or a file that cannot
// be made, are an error with nothing changed.
TEST_F(IcvconvOutput, SymbolicLinksStayLinks) {
    struct link_row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        std::vector<std::string> old_files;                      // hold "old" before the run
        std::string input;                                       // UCS-2LE
        int exit_status;
        std::string error;        // "{out}" stands for the path of "out"
        std::string written;      // the file that receives the output, or ""
    };
    const link_row rows[] = {
        {"ToAFile", {{"out", "target"}}, {"target"}, ucs2le(u"A\uAC00"), 0, "", "target"},
        {"ToNoFile", {{"out", "target"}}, {}, ucs2le(u"A\uAC00"), 0, "", "target"},
        {"ThroughLinksToNoFile", {{"out", "second"}, {"second", "sub/target"}}, {},
         ucs2le(u"A\uAC00"), 0, "", "sub/target"},
        {"ToNoFileInNoDirectory", {{"out", "missing/target"}}, {}, ucs2le(u"A\uAC00"), 2,
         "icvconv: cannot open {out}: No such file or directory\n", ""},
        {"ToNoFileAndTheConversionFails", {{"out", "target"}}, {}, ucs2le(u"A") + bytes("00 D8"),
         1, "icvconv: cannot convert: illegal input at byte 2 of {in}\n", ""},
        {"InALoop", {{"out", "loop"}, {"loop", "out"}}, {}, ucs2le(u"A\uAC00"), 2,
         "icvconv: cannot open {out}: Too many levels of symbolic links\n", ""},
    };
    for (const link_row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        fs::create_directory(dir_ / "sub");
        const std::string in = file("in.ucs2", row.input);
        for (const std::string& name : row.old_files) file(name, "old");
        for (const auto& [link, names] : row.links) fs::create_symlink(names, dir_ / link);
        const std::string out = (dir_ / "out").string();

        const process_result r = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", out, in});
        EXPECT_EQ(r.exit_status, row.exit_status);
        std::string error = row.error;
        for (const auto& [placeholder, value] :
             {std::pair<std::string, std::string>{"{out}", out}, {"{in}", in}})
            for (size_t at; (at = error.find(placeholder)) != std::string::npos;)
                error.replace(at, placeholder.size(), value);
        EXPECT_EQ(r.standard_error, error);
        for (const auto& [link, names] : row.links) {
            const bool still_a_link = fs::is_symlink(dir_ / link);
            EXPECT_TRUE(still_a_link) << link << " is no longer a link";
            if (still_a_link) {
                EXPECT_EQ(fs::read_symlink(dir_ / link), names);
            }
        }
        std::vector<std::string> expected{"in.ucs2", "sub"};
        for (const auto& link : row.links) expected.push_back(link.first);
        expected.insert(expected.end(), row.old_files.begin(), row.old_files.end());
        if (!row.written.empty()) {
            EXPECT_EQ(read(dir_ / row.written), converted_a_ga);
            struct stat status;
            const bool made = stat((dir_ / row.written).c_str(), &status) == 0;
            EXPECT_TRUE(made) << row.written << " was not made";
            if (made && std::find(row.old_files.begin(), row.old_files.end(), row.written) ==
                            row.old_files.end()) {
                const mode_t mask = umask(0);
                umask(mask);
                EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << "a new file's permissions";
                expected.push_back(row.written);
            }
        }
        // The names as they stand, links not followed (one of them loops).
        std::vector<std::string> left = others({});
        for (const auto& entry : fs::directory_iterator(dir_ / "sub"))
            left.push_back("sub/" + entry.path().filename().string());
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected) << "a file was made, left or lost";
    }
}

// --report=FILE: refused, with nothing touched, when FILE is one of the inputs or the file of
// -o; written, as -o's file is, through a temporary file that replaces FILE only when the run
// succeeded.
TEST_F(IcvconvOutput, ReportFileNeverTakesTheRunsOwnFiles) {
    struct report_row {
        const char* name;
        std::vector<std::string> arguments;  // after -f and -t; "{x}" stands for dir/x
        std::string standard_input;          // a file's name, or "" for none
        int exit_status;
        std::string error;
        // After the run, where not as before it: in holds "café\n", out "old", bad "caf\xff".
        std::vector<std::pair<std::string, std::string>> changed_files;
    };
    const std::string cafe = "caf\xc3\xa9\n";
    const std::string report_line = "{in}:1:4: byte 3: bytes C3 A9 replaced by \"?\"\n";
    const std::string warning =
        "icvconv: warning: 1 character could not be represented in ISO-2022-KR and was "
        "replaced by \"?\"\n";
    const report_row rows[] = {
        {"IsTheInput", {"--report={in}", "{in}"}, "", 2,
         "icvconv: report file {in} is also an input\n", {}},
        {"IsTheStandardInput", {"--report={in}"}, "in", 2,
         "icvconv: report file {in} is also an input\n", {}},
        {"IsTheOutputFileAndAnInput", {"--report={in}", "-o", "{in}", "{in}"}, "", 2,
         "icvconv: report file {in} is also an input\n", {}},
        {"IsTheOutputFile", {"--report={out}", "-o", "{out}", "{in}"}, "", 2,
         "icvconv: report file {out} is also the output file\n", {}},
        {"IsTheNewOutputFile", {"--report={new}", "-o", "{new}", "{in}"}, "", 2,
         "icvconv: report file {new} is also the output file\n", {}},
        {"ReplacedByARunThatSucceeds", {"--report={out}", "{in}"}, "", 0, warning,
         {{"out", report_line}}},
        {"LeftByARunThatFails", {"--report={out}", "{bad}"}, "", 1,
         "icvconv: cannot convert: illegal input at byte 3 of {bad}\n"
         "icvconv: report file {out} left as it was, since the conversion failed\n",
         {}},
    };
    for (const report_row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        file("in", cafe);
        file("out", "old");
        file("bad", "caf\xff");
        const auto substitute = [&](std::string text) {
            for (const char* name : {"in", "out", "new", "bad"}) {
                const std::string placeholder = "{" + std::string(name) + "}";
                for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
                    text.replace(at, placeholder.size(), (dir_ / name).string());
            }
            return text;
        };
        process_request request;
        request.program = icvconv_program;
        request.arguments = {"-f", "UTF-8", "-t", "ISO-2022-KR"};
        for (const std::string& argument : row.arguments)
            request.arguments.push_back(substitute(argument));
        if (!row.standard_input.empty()) request.stdin_path = (dir_ / row.standard_input).string();
        const process_result r = test_support::run_process(request);
        EXPECT_EQ(r.exit_status, row.exit_status);
        EXPECT_EQ(r.standard_error, substitute(row.error));
        if (row.exit_status == 2) {
            EXPECT_EQ(r.standard_output, "");
        }
        std::vector<std::pair<std::string, std::string>> files = {
            {"bad", "caf\xff"}, {"in", cafe}, {"out", "old"}};
        for (auto& [name, content] : files)
            for (const auto& [changed, now] : row.changed_files)
                if (changed == name) content = substitute(now);
        for (const auto& [name, content] : files) EXPECT_EQ(read(dir_ / name), content) << name;
        std::vector<std::string> left = others({});
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"bad", "in", "out"})) << "a file was made or left";
    }
}

TEST_F(IcvconvOutput, DeviceIsWrittenInPlace) {
    const std::string in = file("in.ucs2", ucs2le(u"A\uAC00"));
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
    EXPECT_EQ(r.standard_output, "AB");
    EXPECT_EQ(r.standard_error, "icvconv: " + first + ":\nicvconv: " + second + ":\n");
}

// Runs icvconv with standard error on a terminal (the slave side of a pseudo-terminal) and
// returns what the terminal received.
std::string run_on_terminal(const std::vector<std::string>& arguments) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
    const std::string slave = ptsname(master);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    std::vector<char*> argv{const_cast<char*>(icvconv_program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, icvconv_program.c_str(), &actions, nullptr,
                                    argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "no spawn";
    int status = 0;
    waitpid(child, &status, 0);
    std::string seen;
    char buffer[4096];
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
    close(master);
    return seen;
}

TEST_F(IcvconvOutput, LargeInputShowsProgressOnATerminalOnly) {
    std::string text;  // 20 MiB: the line shows from 16 MiB on
    const std::string line = ucs2le(u"Korean text \uD55C\uAD6D\uC5B4 ");
    while (text.size() < (20u << 20)) text += line;
    const std::string in = file("large.ucs2", text);
    const std::string seen = run_on_terminal({"-f", "UCS-2LE", "-t", "ISO-2022-KR", in});
    EXPECT_NE(seen.find("icvconv: " + in + ": "), std::string::npos) << icv_test::hex(seen.substr(0, 80));
    EXPECT_NE(seen.find(" MiB ("), std::string::npos);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.substr(seen.size() - 4), "\r\033[K") << "the line is cleared at the end";
    EXPECT_EQ(run_on_terminal({"-s", "-f", "UCS-2LE", "-t", "ISO-2022-KR", in}), "");
    const process_result not_a_terminal = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", in});
    EXPECT_EQ(not_a_terminal.standard_error, "");
}

// ------------------------------------------------------------------------------------------
// Targets of -o that a rename would harm or that no temporary file can be made beside. Each
// row prepares the directory, runs icvconv --verbose -o TARGET on "A가" and checks the exit
// status, standard error, the target's bytes, owner and mode, and that nothing else is left.

constexpr uid_t nobody_uid = 65534;
constexpr gid_t nogroup_gid = 65534;

struct target_case {
    const char* name;
    // Prepares the scratch directory; returns the target (relative to it), or "" to skip the
    // row, with the reason in *skip.
    std::function<std::string(const fs::path& dir, std::string* skip)> prepare;
    bool as_nobody;
    int exit_status;
    std::string expected_error;  // "{target}" and "{dir}" stand for the paths
    std::string expected_content;
    uid_t expected_owner;
    gid_t expected_group;
    mode_t expected_mode;
    std::vector<std::string> names_left;  // every name the directory must hold afterwards
};

void PrintTo(const target_case& c, std::ostream* os) { *os << c.name; }

class OutputTargets : public IcvconvOutput, public ::testing::WithParamInterface<target_case> {
protected:
    // A row may have made ro/ immutable; the scratch directory's removal needs it mutable.
    void make_mutable_again() const {
        if (fs::exists(dir_ / "ro"))
            std::system(("chattr -i '" + (dir_ / "ro").string() + "' 2>/dev/null").c_str());
    }
    ~OutputTargets() override { make_mutable_again(); }
};

bool make_immutable(const fs::path& directory) {
    if (std::system(("chattr +i '" + directory.string() + "' 2>/dev/null").c_str()) != 0)
        return false;
    // Root is stopped only where the file system keeps the flag.
    const std::string probe = (directory / "probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    return true;
}

std::string write_old(const fs::path& path) {
    std::ofstream(path, std::ios::binary) << "old contents\n";
    return path.string();
}

TEST_P(OutputTargets, AreReplacedOrWrittenInPlaceSafely) {
    const target_case& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
    std::string skip;
    const std::string target = c.prepare(dir_, &skip);
    if (target.empty()) GTEST_SKIP() << skip;
    const std::string in = "/tmp/icvconv_output_" + std::to_string(getpid()) + ".ucs2";
    std::ofstream(in, std::ios::binary) << ucs2le(u"A\uAC00");
    ::chmod(in.c_str(), 0644);
    const std::vector<std::string> arguments = {"--verbose", "-f", "UCS-2LE", "-t", "ISO-2022-KR",
                                                "-o", (dir_ / target).string(), in};
    const process_result r = c.as_nobody ? icvconv_as_nobody(arguments) : icvconv(arguments);
    ::unlink(in.c_str());
    make_mutable_again();

    EXPECT_EQ(r.exit_status, c.exit_status);
    std::string expected_error = c.expected_error;
    for (const auto& [placeholder, value] :
         {std::pair<std::string, std::string>{"{target}", (dir_ / target).string()},
          {"{dir}", fs::path(dir_ / target).parent_path().string()},
          {"{in}", in}})
        for (size_t at; (at = expected_error.find(placeholder)) != std::string::npos;)
            expected_error.replace(at, placeholder.size(), value);
    EXPECT_EQ(r.standard_error, expected_error);
    struct stat status;
    if (c.expected_content.empty()) {
        EXPECT_NE(lstat((dir_ / target).c_str(), &status), 0) << "no file was to be made";
    } else {
        ASSERT_EQ(stat((dir_ / target).c_str(), &status), 0);
        EXPECT_EQ(read(dir_ / target), c.expected_content);
        EXPECT_EQ(status.st_uid, c.expected_owner);
        EXPECT_EQ(status.st_gid, c.expected_group);
        EXPECT_EQ(status.st_mode & 07777, c.expected_mode) << std::oct << (status.st_mode & 07777);
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        left.push_back(fs::relative(entry.path(), dir_).string());
    std::sort(left.begin(), left.end());
    if (fs::exists(dir_ / "other-name")) {
        EXPECT_EQ(read(dir_ / "other-name"), c.expected_content) << "the hard link was broken";
    }
    EXPECT_EQ(left, c.names_left) << "a temporary file was left, or a file went missing";
}

const std::string note_in = "icvconv: {in}:\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTargets,
    ::testing::Values(
        // Root replaces a set-user-ID file of nobody's: it stays nobody's, bits and all.
        target_case{"OtherUsersSetUidFile",
                    [](const fs::path& dir, std::string*) {
                        write_old(dir / "f");
                        ::chown((dir / "f").c_str(), nobody_uid, nogroup_gid);
                        ::chmod((dir / "f").c_str(), 04755);
                        return std::string("f");
                    },
                    false, 0, note_in, converted_a_ga, nobody_uid, nogroup_gid, 04755, {"f"}},
        target_case{"OtherUsersOrdinaryFile",
                    [](const fs::path& dir, std::string*) {
                        write_old(dir / "f");
                        ::chown((dir / "f").c_str(), nobody_uid, nogroup_gid);
                        ::chmod((dir / "f").c_str(), 0640);
                        return std::string("f");
                    },
                    false, 0, note_in, converted_a_ga, nobody_uid, nogroup_gid, 0640, {"f"}},
        // nobody may write root's group-writable set-group-ID file but not give it away: the
        // replacement is nobody's and loses both bits.
        target_case{"OwnerCannotBeKept",
                    [](const fs::path& dir, std::string*) {
                        ::chmod(dir.c_str(), 0777);
                        write_old(dir / "f");
                        ::chown((dir / "f").c_str(), 0, nogroup_gid);
                        ::chmod((dir / "f").c_str(), 06775);
                        return std::string("f");
                    },
                    true, 0,
                    "icvconv: {target}: its owner and group cannot be kept (Operation not "
                    "permitted): the set-user-ID and set-group-ID bits are dropped\n" + note_in,
                    converted_a_ga, nobody_uid, nogroup_gid, 0775, {"f"}},
        target_case{"HardLinkedTarget",
                    [](const fs::path& dir, std::string*) {
                        write_old(dir / "f");
                        fs::create_hard_link(dir / "f", dir / "other-name");
                        return std::string("f");
                    },
                    false, 0,
                    "icvconv: {target}: written in place (it has 2 hard links); a failed "
                    "conversion leaves it incomplete\n" + note_in,
                    converted_a_ga, 0, 0, 0644, {"f", "other-name"}},
        // A directory where even root can make no file, with a writable file in it.
        target_case{"NoTemporaryFileBesideTheTarget",
                    [](const fs::path& dir, std::string* skip) {
                        fs::create_directory(dir / "ro");
                        write_old(dir / "ro" / "f");
                        ::chmod((dir / "ro" / "f").c_str(), 0644);
                        if (!make_immutable(dir / "ro")) {
                            *skip = "chattr +i does not stop root here";
                            return std::string();
                        }
                        return std::string("ro/f");
                    },
                    false, 0,
                    "icvconv: {target}: written in place (no temporary file can be made in "
                    "{dir}: Operation not permitted); a failed conversion leaves it "
                    "incomplete\n" + note_in,
                    converted_a_ga, 0, 0, 0644, {"ro", "ro/f"}},
        target_case{"NewFileWhereNoFileCanBeMade",
                    [](const fs::path& dir, std::string* skip) {
                        fs::create_directory(dir / "ro");
                        if (!make_immutable(dir / "ro")) {
                            *skip = "chattr +i does not stop root here";
                            return std::string();
                        }
                        return std::string("ro/new");
                    },
                    false, 2, "icvconv: cannot open {target}: Operation not permitted\n", "", 0,
                    0, 0, {"ro"}},
        // nobody may write the file but not the directory: the file is written in place.
        target_case{"UnwritableDirectoryWritableFile",
                    [](const fs::path& dir, std::string*) {
                        ::chmod(dir.c_str(), 0755);
                        fs::create_directory(dir / "ro");
                        write_old(dir / "ro" / "f");
                        ::chmod((dir / "ro" / "f").c_str(), 0666);
                        return std::string("ro/f");
                    },
                    true, 0,
                    "icvconv: {target}: written in place (no temporary file can be made in "
                    "{dir}: Permission denied); a failed conversion leaves it incomplete\n" +
                        note_in,
                    converted_a_ga, 0, 0, 0666, {"ro", "ro/f"}},
        // Neither: the message names both causes, and the file stays as it was.
        target_case{"UnwritableDirectoryAndFile",
                    [](const fs::path& dir, std::string*) {
                        ::chmod(dir.c_str(), 0755);
                        fs::create_directory(dir / "ro");
                        write_old(dir / "ro" / "f");
                        ::chmod((dir / "ro" / "f").c_str(), 0644);
                        return std::string("ro/f");
                    },
                    true, 2,
                    "icvconv: cannot write {target}: no temporary file can be made in {dir}: "
                    "Permission denied, and the file itself cannot be opened for writing: "
                    "Permission denied\n",
                    "old contents\n", 0, 0, 0644, {"ro", "ro/f"}},
        // The name is 240 bytes, 15 short of the limit: the temporary name must not grow it.
        target_case{"LongName",
                    [](const fs::path& dir, std::string*) {
                        const std::string name(240, 'n');
                        write_old(dir / name);
                        ::chmod((dir / name).c_str(), 0600);
                        return name;
                    },
                    false, 0, note_in, converted_a_ga, 0, 0, 0600, {std::string(240, 'n')}}),
    [](const ::testing::TestParamInfo<target_case>& info) { return info.param.name; });

}  // namespace
