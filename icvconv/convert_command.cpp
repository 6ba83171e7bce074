// SPDX-License-Identifier: LGPL-2.1-or-later
#include "convert_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "character_counter.h"
#include "character_text.h"
#include "diagnostics.h"
#include "file_identity.h"
#include "icv.h"
#include "known_codesets.h"
#include "loss_probe.h"
#include "loss_report.h"
#include "nearest_name.h"
#include "output_file.h"
#include "progress_line.h"
#include "report_watcher.h"
#include "stream_converter.h"
#include "transliteration_check.h"

namespace icvconv {
namespace {

// What icv_open returns on failure. A reinterpret_cast is not allowed in a constant expression,
// hence const and not constexpr.
const icv_t no_conversion = reinterpret_cast<icv_t>(-1);

class open_conversion {
public:
    // Takes over the descriptor. no_conversion is accepted as well, so the result of
    // open_with_policies can be wrapped before it is checked; the destructor skips it.
    explicit open_conversion(icv_t cd) : cd_(cd) {}
    open_conversion(const open_conversion&) = delete;
    open_conversion& operator=(const open_conversion&) = delete;
    ~open_conversion() {
        if (cd_ != no_conversion) icv_close(cd_);
    }
    icv_t get() const { return cd_; }

private:
    icv_t cd_;
};

std::string_view without_suffixes(std::string_view name) {
    // The result points into the name passed in, which must outlive it. UCS-2LE//IGNORE gives
    // UCS-2LE; without "//" the whole name is kept.
    return name.substr(0, name.find("//"));
}

// After a conversion that does not exist: which of its names the framework does not know,
// with the known name nearest to each, and where to find the rest.
void explain_unsupported(const options& opts) {
    const std::vector<std::string> known = known_codeset_names();
    std::vector<std::string_view> unknown;
    for (const std::string_view name : {std::string_view(opts.from_code),
                                        without_suffixes(opts.to_code)})
        if (!is_known_codeset(name, known) &&
            std::find(unknown.begin(), unknown.end(), name) == unknown.end())
            unknown.push_back(name);
    for (const std::string_view name : unknown) {
        std::string message = "unknown codeset " + std::string(name);
        if (const std::optional<std::string> meant = nearest_name(name, known))
            message += "; did you mean " + *meant + "?";
        report_error(message);
    }
    if (opts.from_the_locale || opts.to_the_locale)
        report_note((opts.from_the_locale ? opts.from_code : opts.to_code) +
                    " is the codeset of the locale, which " +
                    (opts.from_the_locale && opts.to_the_locale ? "-f and -t stand"
                     : opts.from_the_locale                     ? "-f stands"
                                                                : "-t stands") +
                    " for when left out");
    report_list_hint();
}

// What --mark asks of the descriptor that writes the output.
int mark_bits(mark_choice mark) {
    switch (mark) {
    case mark_choice::keep:
        return ICV_MARK_KEEP;
    case mark_choice::add:
        return ICV_MARK_ADD;
    case mark_choice::drop:
        break;
    }
    return 0;
}

// Opens the conversion of the command line with its policies applied, and, for the descriptor
// that `writes_the_output`, its mark; *flags is the resulting behaviour word. no_conversion,
// after saying why, when that fails.
icv_t open_with_policies(const options& opts, int* flags, bool writes_the_output) {
    const icv_t cd = icv_open(opts.to_code.c_str(), opts.from_code.c_str());
    if (cd == no_conversion) {
        const std::string pair = "from " + opts.from_code + " to " + opts.to_code;
        if (errno == EINVAL && icv_load_error() != nullptr) {
            report_error("cannot load the module for the conversion " + pair + ": " +
                         icv_load_error());
        } else if (errno == EINVAL) {
            report_error("conversion " + pair + " is not supported");
            explain_unsupported(opts);
        } else {
            report_error("cannot open the conversion " + pair + ": " + error_text(errno));
        }
        return no_conversion;
    }
    if (icv_ctl(cd, ICV_GET_BEHAVIOR, flags) != 0) {
        report_error("cannot query the conversion's behaviour: " + error_text(errno));
        icv_close(cd);
        return no_conversion;
    }
    *flags = apply_policies(*flags, opts.policies);
    if (writes_the_output) *flags |= mark_bits(opts.mark);
    if (icv_ctl(cd, ICV_SET_BEHAVIOR, flags) != 0) {
        report_error("cannot set the conversion's behaviour: " + error_text(errno));
        icv_close(cd);
        return no_conversion;
    }
    return cd;
}

class input_file {
public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file() {
        // Leaves standard input open and skips the -1 of a file that was not opened.
        if (fd_ > STDIN_FILENO) ::close(fd_);
    }

    bool open(std::string_view argument) {
        if (argument == standard_input_argument) {
            fd_ = STDIN_FILENO;
            return true;
        }
        fd_ = ::open(std::string(argument).c_str(), O_RDONLY | O_CLOEXEC);
        return fd_ >= 0;
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

std::string display_name(std::string_view argument) {
    return argument == standard_input_argument ? "standard input" : std::string(argument);
}

// The report file replaces its file when the run ends: refused, before anything is touched,
// when that file is one the run reads or writes. False after saying why.
bool refuse_a_report_that_is_read_or_written(const options& opts,
                                             const std::vector<std::string>& inputs) {
    if (opts.report_path.empty() || opts.report_path == "-") return true;
    if (names_an_input(opts.report_path, inputs)) {
        report_error("report file " + opts.report_path + " is also an input");
        return false;
    }
    if (!opts.output_path.empty() && same_file(opts.report_path, opts.output_path)) {
        report_error("report file " + opts.report_path + " is also the output file");
        return false;
    }
    return true;
}

// What the messages need to know besides the outcome.
struct message_context {
    std::string_view target;  // the target codeset, without suffixes
    bool ucs2le_source;
};

// What watches the converter (conversion_watcher.h), each with the descriptors of its own it
// needs, in the order they hear of each call: the probe of --unmappable=stop first, so that it
// stops the conversion before the others see the call that lost; the report (to a file of its
// own, to standard error, or its first lines under --verbose); the warning's character count.
struct run_watchers {
    std::optional<open_conversion> probe_conversion;
    std::optional<loss_probe> probe;
    std::optional<open_conversion> second;
    std::optional<open_conversion> walker;
    bool report_to_file = false;
    output_file report_file;
    std::optional<loss_report> report;
    std::optional<report_watcher> reporting;
    std::optional<open_conversion> counter_conversion;
    std::optional<character_counter> counter;
};

// Opens what the options ask to watch the converter and adds it; false after saying why it
// cannot be. `count_characters`: the warning counts characters one by one.
bool watch_the_conversion(const options& opts, int flags, const message_context& context,
                          bool count_characters, stream_converter& converter,
                          run_watchers* watchers) {
    const auto open_another = [&](std::optional<open_conversion>* conversion) {
        int ignored = 0;
        conversion->emplace(open_with_policies(opts, &ignored, false));
        return (*conversion)->get() != no_conversion;
    };
    if (opts.policies.unmappable == unmappable_policy::stop) {
        if (!open_another(&watchers->probe_conversion)) return false;
        watchers->probe.emplace(watchers->probe_conversion->get(), opts.from_code,
                                converter.character_unit(),
                                icv_output_bound(opts.to_code.c_str(), opts.from_code.c_str()));
        converter.watch(&*watchers->probe);
    }
    if (!opts.report_path.empty() || opts.verbose) {
        if (!open_another(&watchers->second) || !open_another(&watchers->walker)) return false;
        const bool to_standard_error = opts.report_path == "-";
        const bool to_file = !opts.report_path.empty() && !to_standard_error;
        watchers->report_to_file = to_file;
        if (to_file && !watchers->report_file.open(opts.report_path)) {
            report_error(watchers->report_file.error());
            return false;
        }
        watchers->report.emplace(loss_report::settings{
            watchers->second->get(), watchers->walker->get(), flags, context.target,
            converter.character_unit(), context.ucs2le_source,
            to_file ? &watchers->report_file : nullptr, to_standard_error, opts.verbose});
        watchers->reporting.emplace(*watchers->report, converter.descriptor(), flags);
        if (!watchers->reporting->start()) {
            report_error("cannot set the conversion's behaviour: " + error_text(errno));
            return false;
        }
        converter.watch(&*watchers->reporting);
    }
    if (count_characters) {
        if (!open_another(&watchers->counter_conversion)) return false;
        watchers->counter.emplace(watchers->counter_conversion->get(), converter.character_unit());
        converter.watch(&*watchers->counter);
    }
    return true;
}

// Reports why the conversion of `input` stopped; returns the exit status it calls for.
int report_outcome(const conversion_outcome& outcome, const std::string& input,
                   const output_file& output, const message_context& context) {
    using status = conversion_outcome::status;
    switch (outcome.what) {
    case status::ok:
        return exit_success;
    case status::unmappable:
        report_error("cannot convert: " + character_name(outcome.character, context.ucs2le_source) +
                     " at byte " + std::to_string(outcome.offset) + " of " + input +
                     " cannot be represented in " + std::string(context.target));
        return exit_bad_input;
    case status::illegal_input: {
        std::string message = "cannot convert: illegal input at byte " +
                              std::to_string(outcome.offset) + " of " + input;
        if (outcome.sequence < outcome.offset)
            message += " (in the sequence that begins at byte " +
                       std::to_string(outcome.sequence) + ")";
        report_error(message);
        return exit_bad_input;
    }
    case status::incomplete_input:
        report_error("cannot convert: incomplete character at byte " +
                     std::to_string(outcome.offset) + " of " + input);
        return exit_bad_input;
    case status::read_failed:
        report_error("cannot read " + input + ": " + error_text(outcome.error_number));
        return exit_bad_input;
    case status::write_failed:
        return report_write_failure(output.name(), outcome.error_number);
    case status::conversion_failed:
        report_error("cannot convert " + input + ": " + error_text(outcome.error_number));
        return exit_trouble;
    }
    return exit_trouble;
}

// Converts the inputs in order, each a stream of its own, into one output stream, up to the
// first problem in the text or the output; returns the exit status so far. An input that
// cannot be opened or read is reported, and the run goes on with the next, as iconv(1)'s does.
int convert_inputs(stream_converter& converter, const std::vector<std::string>& inputs,
                   const output_file& output, const options& opts,
                   const message_context& context, loss_report* report, bool* output_failed) {
    progress_line progress(!opts.silent);
    int status = exit_success;
    for (const std::string& argument : inputs) {
        if (opts.verbose) report_note(display_name(argument) + ":");
        input_file input;
        if (!input.open(argument)) {
            report_error("cannot open " + display_name(argument) + ": " + error_text(errno));
            status = exit_bad_input;
            continue;
        }
        struct stat file_status;
        const bool sized = fstat(input.fd(), &file_status) == 0 && S_ISREG(file_status.st_mode);
        if (report != nullptr) report->start_input(display_name(argument));
        progress.start(display_name(argument),
                       sized ? static_cast<std::uint64_t>(file_status.st_size) : 0);
        const conversion_outcome outcome = converter.convert(input.fd(), progress);
        progress.clear();
        *output_failed = outcome.what == conversion_outcome::status::write_failed;
        const int input_status = report_outcome(outcome, display_name(argument), output, context);
        if (outcome.what == conversion_outcome::status::read_failed) {
            status = input_status;
            continue;
        }
        if (input_status != exit_success) return input_status;
    }
    return status;
}

}  // namespace

int run_conversion(const options& opts) {
    int flags = 0;
    open_conversion conversion(open_with_policies(opts, &flags, true));
    const icv_t cd = conversion.get();
    if (cd == no_conversion) return exit_trouble;
    if (unmappable_policy_of(flags) == unmappable_policy::transliterate && !opts.silent)
        if (const std::optional<std::string> missing = transliteration_unavailable())
            report_warning(*missing + "; characters that " +
                           std::string(without_suffixes(opts.to_code)) +
                           " lacks become \"?\"");

    const std::vector<std::string> inputs =
        opts.inputs.empty() ? std::vector<std::string>{std::string(standard_input_argument)}
                            : opts.inputs;
    if (!refuse_a_report_that_is_read_or_written(opts, inputs)) return exit_trouble;
    // An output that is also an input may only be replaced through a temporary file, which is
    // renamed after every input has been read: writing it in place would destroy input not
    // read yet.
    const bool output_read_too = names_an_input(opts.output_path, inputs);
    struct stat output_status;
    if (output_read_too && (stat(opts.output_path.c_str(), &output_status) != 0 ||
                            !S_ISREG(output_status.st_mode))) {
        report_error("output file " + opts.output_path + " is also an input");
        return exit_trouble;
    }
    output_file output;
    if (!output.open(opts.output_path, !output_read_too)) {
        report_error(output.error());
        return exit_trouble;
    }
    if (opts.verbose)
        for (const std::string& note : output.notes()) report_note(note);

    const bool ucs2le_source = is_ucs2le(opts.from_code);
    const message_context context{without_suffixes(opts.to_code), ucs2le_source};
    stream_converter converter(conversion.get(), &output, opts.from_code,
                               icv_code_unit(opts.from_code.c_str()),
                               icv_output_bound(opts.to_code.c_str(), opts.from_code.c_str()));

    // The warning counts characters where the framework tells them apart: by the bytes of
    // one when all have the same size, else one by one in the calls that lost some.
    const std::size_t character_width = icv_character_width(opts.from_code.c_str());
    const bool counted_in_characters = character_width != static_cast<std::size_t>(-1);
    run_watchers watchers;
    if (!watch_the_conversion(opts, flags, context, character_width == 0, converter, &watchers))
        return exit_trouble;
    loss_report* const report = watchers.report ? &*watchers.report : nullptr;
    bool output_failed = false;
    int status = convert_inputs(converter, inputs, output, opts, context, report, &output_failed);
    if (status == exit_closed_pipe) return status;  // quietly: nobody reads on

    // Even after a failure, what was written ends in the initial shift state.
    if (!output_failed) {
        const conversion_outcome ending = converter.finish();
        const int finished = report_outcome(ending, display_name(inputs.back()), output, context);
        if (finished == exit_closed_pipe) return finished;
        if (finished != exit_success) status = finished;
    }
    // The file of -o takes its place only when everything went well.
    if (status == exit_success && !output.commit()) {
        report_error("cannot write to " + output.name() + ": " + error_text(errno));
        status = exit_trouble;
    }
    // So does the report's file; after a failure it stays as it was, as -o's does.
    if (report) {
        output_file& report_file = watchers.report_file;
        const bool complete = report->finish();
        if (!complete || (status == exit_success && !report_file.commit())) {
            report_error("cannot write to " + report_file.name() + ": " + error_text(errno));
            if (status == exit_success) status = exit_trouble;
        } else if (status != exit_success && watchers.report_to_file) {
            report_note("report file " + report_file.name() +
                        " left as it was, since the conversion failed");
        }
    }

    if (converter.non_identical_bytes() > 0 && !opts.silent) {
        const std::uint64_t count =
            !counted_in_characters ? converter.non_identical_bytes()
            : character_width > 0  ? converter.non_identical_bytes() / character_width
                                   : watchers.counter->characters();
        report_warning(unmappable_warning(count, counted_in_characters,
                                          without_suffixes(opts.to_code), flags));
    }
    return status;
}

}  // namespace icvconv
