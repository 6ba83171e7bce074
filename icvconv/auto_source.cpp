// SPDX-License-Identifier: LGPL-2.1-or-later
#include "auto_source.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "convert_command.h"
#include "detected_source.h"
#include "diagnostics.h"
#include "input_detection.h"
#include "input_replay.h"

namespace icvconv {
namespace {

constexpr std::string_view auto_name = "auto";

struct detected_input {
    std::string name;  // for messages
    input_detection detection;
};

// What detection finds in standard input, which is then put back to its start: rewound, or
// replayed through a pipe. Null, after saying why, when that cannot be done.
std::optional<input_detection> detect_standard_input(bool whole) {
    const off_t start = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (start < 0 && whole) {
        report_error("--whole needs an input that can be read twice; standard input cannot be");
        return std::nullopt;
    }
    std::string already_read;
    input_detection detection =
        detect_input(STDIN_FILENO, whole, start < 0 ? &already_read : nullptr);
    if (!detection.read) return detection;
    const bool back = start >= 0 ? ::lseek(STDIN_FILENO, start, SEEK_SET) == start
                                 : replay_standard_input(std::move(already_read));
    if (!back) {
        report_error("cannot read standard input again after detection: " + error_text(errno));
        return std::nullopt;
    }
    return detection;
}

// A named input, opened for detection alone: the conversion opens it again. Null, after saying
// why, for one that cannot be read twice.
std::optional<input_detection> detect_named_input(const std::string& path, bool whole) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    input_detection detection;
    if (fd < 0) {
        detection.error_number = errno;
        return detection;
    }
    if (::lseek(fd, 0, SEEK_CUR) < 0) {
        ::close(fd);
        report_error("cannot detect the codeset of " + path +
                     ": it can be read only once (give it as standard input)");
        return std::nullopt;
    }
    detection = detect_input(fd, whole);
    ::close(fd);
    return detection;
}

}  // namespace

bool is_auto_source(std::string_view from_code) {
    if (from_code.size() != auto_name.size()) return false;
    for (std::size_t i = 0; i < from_code.size(); ++i)
        if ((from_code[i] | 0x20) != auto_name[i]) return false;
    return true;
}

int run_auto_conversion(options opts) {
    const std::vector<std::string> inputs =
        opts.inputs.empty() ? std::vector<std::string>{"-"} : opts.inputs;
    std::vector<detected_input> detected;
    bool standard_input_detected = false;
    for (const std::string& argument : inputs) {
        const bool standard_input = argument == "-";
        if (standard_input && standard_input_detected) continue;  // read once, as converted
        standard_input_detected = standard_input_detected || standard_input;
        const std::string name = standard_input ? "standard input" : argument;
        const std::optional<input_detection> detection =
            standard_input ? detect_standard_input(opts.whole_input)
                           : detect_named_input(argument, opts.whole_input);
        if (!detection) return exit_trouble;
        // An input that cannot be read is left to the conversion, which reports it.
        if (!detection->read) continue;
        if (detection->codeset.empty()) {
            report_error("cannot detect the codeset of " + name + ": no codeset reads it as text");
            return exit_bad_input;
        }
        if (opts.verbose) report_note(name + ": " + detailed_detection_text(*detection));
        detected.push_back({name, *detection});
    }

    std::vector<std::string> codesets;
    for (const detected_input& input : detected) codesets.push_back(input.detection.codeset);
    source_conflict conflict;
    const std::optional<std::string> source = common_source(codesets, &conflict);
    if (!source) {
        const detected_input& first = detected[conflict.first];
        const detected_input& second = detected[conflict.second];
        report_error("the inputs are in different codesets (" + first.name + ": " +
                     first.detection.codeset + ", " + second.name + ": " +
                     second.detection.codeset + "); convert them one at a time");
        return exit_trouble;
    }
    if (opts.verbose) {
        std::string note = "converting from " + *source;
        for (const std::string& codeset : codesets)
            if (codeset != *source) {
                note += ", which reads " + codeset + " text as " + codeset + " does";
                break;
            }
        report_note(note);
    }
    opts.from_code = *source;
    return run_conversion(opts);
}

}  // namespace icvconv
