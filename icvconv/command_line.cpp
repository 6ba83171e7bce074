// SPDX-License-Identifier: LGPL-2.1-or-later
#include "command_line.h"

#include <getopt.h>

#include <string_view>
#include <vector>

namespace icvconv {
namespace {

// Values getopt_long returns for the options that have no short form.
enum long_only : int {
    illegal_option = 256,
    unmappable_option,
    restore_hex_option,
    verbose_option,
    help_option,
    usage_option,
    report_option,
    detect_option,
    whole_option,
    mark_option,
};

// Every short form is also a long option, so that --help and the usage agree with the parser.
const char short_options[] = "f:t:o:sclV?";
const struct option long_options[] = {
    {"from-code", required_argument, nullptr, 'f'},
    {"to-code", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"silent", no_argument, nullptr, 's'},
    {"list", no_argument, nullptr, 'l'},
    {"version", no_argument, nullptr, 'V'},
    {"illegal", required_argument, nullptr, illegal_option},
    {"unmappable", required_argument, nullptr, unmappable_option},
    {"restore-hex", required_argument, nullptr, restore_hex_option},
    {"verbose", no_argument, nullptr, verbose_option},
    {"help", no_argument, nullptr, help_option},
    {"usage", no_argument, nullptr, usage_option},
    {"report", required_argument, nullptr, report_option},
    {"detect", no_argument, nullptr, detect_option},
    {"whole", no_argument, nullptr, whole_option},
    {"mark", required_argument, nullptr, mark_option},
    {nullptr, 0, nullptr, 0},
};

// Applies one option; returns an error text, or an empty string when the value is accepted.
std::string apply(int option, std::string_view value, options& o) {
    switch (option) {
    case 'f':
        o.from_code = value;
        break;
    case 't':
        o.to_code = value;
        break;
    case 'o':
        o.output_path = value;
        break;
    case 's':
        o.silent = true;
        break;
    case 'c':
        o.policies.illegal = illegal_policy::discard;
        o.policies.unmappable = unmappable_policy::discard;
        break;
    case 'l':
        o.what = command::list;
        break;
    case 'V':
        o.what = command::version;
        break;
    case verbose_option:
        o.verbose = true;
        break;
    case detect_option:
        o.what = command::detect;
        break;
    case whole_option:
        o.whole_input = true;
        break;
    case '?':
    case help_option:
        o.what = command::help;
        break;
    case usage_option:
        o.what = command::usage;
        break;
    case report_option:
        if (value.empty()) return "--report needs a file name, or - for standard error";
        o.report_path = value;
        break;
    case illegal_option:
        o.policies.illegal = parse_illegal_policy(value);
        if (!o.policies.illegal)
            return "invalid --illegal '" + std::string(value) + "' (stop, discard, replace or hex)";
        break;
    case unmappable_option:
        if (!parse_unmappable_policy(value, &o.policies))
            return "invalid --unmappable '" + std::string(value) +
                   "' (replace, discard, hex, escape=c, escape=java, escape=xml, translit or "
                   "stop)";
        break;
    case mark_option:
        if (value == "drop")
            o.mark = mark_choice::drop;
        else if (value == "keep")
            o.mark = mark_choice::keep;
        else if (value == "add")
            o.mark = mark_choice::add;
        else
            return "invalid --mark '" + std::string(value) + "' (drop, keep or add)";
        break;
    case restore_hex_option:
        if (!parse_restore_hex(value, &o.policies))
            return "invalid --restore-hex '" + std::string(value) +
                   "' (illegal, unmappable or both)";
        break;
    }
    return {};
}

}  // namespace

parsed_command_line parse_command_line(int argc, const char* const* argv) {
    // getopt_long permutes what it is given and names the program by argv[0] in its messages:
    // a copy, with the program's own name.
    std::vector<char*> arguments{const_cast<char*>("icvconv")};
    for (int i = 1; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i]));
    arguments.push_back(nullptr);
    const int count = static_cast<int>(arguments.size()) - 1;

    parsed_command_line result;
    optind = 0;  // a fresh scan
    opterr = 1;  // getopt_long reports unknown, ambiguous and incomplete options itself
    for (int before = 1;; before = optind) {
        const int option = getopt_long(count, arguments.data(), short_options, long_options, nullptr);
        if (option == -1) break;
        // '?' is both -? and getopt's "reported an error": an error names the option in
        // optopt, except for a long option that is unknown or ambiguous, which is the last
        // argument taken and starts with "--". -? in a group of short options takes none.
        if (option == '?' &&
            (optopt != 0 ||
             (optind > before && std::string_view(arguments[optind - 1]).substr(0, 2) == "--")))
            return result;  // reported by getopt_long
        result.error = apply(option, optarg != nullptr ? optarg : "", result.parsed);
        if (!result.error.empty()) return result;
    }
    for (int i = optind; i < count; ++i) result.parsed.inputs.emplace_back(arguments[i]);
    result.ok = true;
    return result;
}

std::string usage_text() {
    return "Usage: icvconv [-f FROM] [-t TO] [-o OUTFILE] [-s] [-c] [POLICY...] [FILE...]\n"
           "       icvconv -l\n"
           "       icvconv --detect [--whole] [FILE...]\n"
           "Converts the FILEs (standard input when none is given, or for \"-\") from the\n"
           "codeset FROM to the codeset TO and writes the result to standard output, as one\n"
           "stream; each FILE is read as a stream of its own. FROM and TO default to the\n"
           "codeset of the locale (LC_ALL, LC_CTYPE, LANG).\n"
           "Codesets, each to and from every other and to itself: ISO-2022-KR, UTF-8,\n"
           "UTF-16, UTF-16LE, UTF-16BE, UCS-2, UCS-2LE, UCS-2BE, EUC-KR, CP949, JOHAB and\n"
           "ASCII; names are matched without regard to case, aliases such as UTF8, EUCKR,\n"
           "UHC, korean and ks_c_5601-1987 included (-l lists them).\n"
           "\n"
           "  -f, --from-code=FROM  codeset of the input; auto: the one that detection\n"
           "                        finds in the FILEs (see --detect)\n"
           "  -t, --to-code=TO      codeset of the output; may end in //IGNORE (drop what\n"
           "                        cannot be converted) and //TRANSLIT (transliterate)\n"
           "  -o, --output=OUTFILE  write to OUTFILE instead of standard output; OUTFILE is\n"
           "                        replaced only when the whole conversion succeeds, and\n"
           "                        may be one of the FILEs\n"
           "  -s, --silent          print no warnings and no progress line\n"
           "      --verbose         name each input file as it is converted, and show the\n"
           "                        first ten lines of the report\n"
           "      --report=FILE     write to FILE (- for standard error) one line for each\n"
           "                        character that did not come out as itself: input,\n"
           "                        line:column, byte offset, the character and what became\n"
           "                        of it\n"
           "      --mark=WHAT       the byte-order mark, where TO takes one: drop (the\n"
           "                        default: the mark a FILE begins with is dropped), keep\n"
           "                        (the output begins with one when the first FILE does),\n"
           "                        add (the output begins with one)\n"
           "\n"
           "What to do with trouble in the text (the last option for each kind wins):\n"
           "  -c                    drop what cannot be converted, illegal input and\n"
           "                        characters the target lacks alike\n"
           "      --illegal=POLICY  illegal input (a code unit that is no character):\n"
           "                        stop (the default: exit status 1), discard, replace\n"
           "                        (write \"?\"), hex (write \"IL--XX\" for each byte)\n"
           "      --unmappable=POLICY  characters the target lacks: replace (the default:\n"
           "                        write \"?\"), discard, hex (write \"NI--XX\" for each input\n"
           "                        byte), escape=FORM (write the code point: escape=c gives\n"
           "                        \\uXXXX, \\UXXXXXXXX above U+FFFF, as C and Python write it;\n"
           "                        escape=java \\uXXXX, a surrogate pair above U+FFFF, as Java\n"
           "                        and JSON do; escape=xml &#xXXXX;), translit (the\n"
           "                        transliteration library's proposal, else \"?\"; a warning\n"
           "                        names the library's path when it cannot be loaded), stop\n"
           "                        (stop before the first, exit status 1; with -o no file is\n"
           "                        replaced)\n"
           "      --restore-hex=KIND  turn \"IL--XX\" (illegal), \"NI--XX\" (unmappable) or\n"
           "                        both kinds of hexadecimal text in the input back into\n"
           "                        the byte XX\n"
           "\n"
           "  -l, --list            list the conversions that can be loaded (the codesets of\n"
           "                        which every ordered pair converts as one group) and the\n"
           "                        names of every codeset\n"
           "      --detect          print the codeset of each FILE, as \"FILE: CODESET\" or\n"
           "                        \"FILE: CODESET (confidence N%)\", found from its first\n"
           "                        64 KiB: ASCII, UTF-8, UTF-16 (with a byte-order mark),\n"
           "                        UTF-16LE, UTF-16BE, ISO2022-KR, EUC-KR, CP949 or JOHAB;\n"
           "                        \"unknown\" when no codeset reads it as text\n"
           "      --whole           detect from all of each input, not its first 64 KiB\n"
           "  -?, --help            print this help\n"
           "      --usage           print a short usage message\n"
           "  -V, --version         print the version\n"
           "\n"
           "Characters the target lacks are counted in one warning line. Exit status: 0 on\n"
           "success, 1 when a FILE cannot be read (the others are converted) or the input\n"
           "holds illegal or incomplete characters that no policy handles or, with\n"
           "--unmappable=stop, a character the target lacks, 2 on any other trouble; with\n"
           "--detect, 1 when a FILE cannot be read or is no text. When the reader of the\n"
           "output goes away, icvconv ends quietly by SIGPIPE.\n"
           "Long options may be abbreviated while they stay unambiguous (--from=, --to=).\n";
}

std::string short_usage_text() {
    return "Usage: icvconv [-cslV?] [-f FROM] [-t TO] [-o OUTFILE] [--from-code=FROM]\n"
           "            [--to-code=TO] [--output=OUTFILE] [--silent] [--verbose] [--list]\n"
           "            [--illegal=POLICY] [--unmappable=POLICY] [--restore-hex=KIND]\n"
           "            [--report=FILE] [--mark=WHAT] [--detect] [--whole] [--help]\n"
           "            [--usage] [--version] [FILE...]\n";
}

}  // namespace icvconv
