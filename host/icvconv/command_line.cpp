/*
 * Turns argv into an options record or an error text. One parser object walks the arguments once,
 * looks each option up in the table by its short or long name and lets that row's handler write
 * the value into the options. The first error is kept in the shared result and ends the walk.
 * After a walk without errors, a conversion must have both codesets, and the result is marked ok
 * only when no error was stored.
 */
#include "command_line.h"

#include <string_view>

namespace icvconv {
namespace {

// Applies one option to the options; returns an error text, or an empty string when the value
// is accepted. Options that take no value get an empty view.
using option_handler = std::string (*)(options& opts, std::string_view value);

// A short_name of '\0' or an empty long_name means that the option has no such form, and the
// lookups skip it. takes_value decides how the parser reads the argument; a handler for a flag
// gets an empty view.
struct option_definition {
    char short_name;
    std::string_view long_name;
    bool takes_value;
    option_handler apply;
};

// Every option is one row: a new one (a policy option, say) is a row and its handler.
const option_definition option_table[] = {
    {'f', "from-code", true,
     [](options& o, std::string_view v) { o.from_code = v; return std::string(); }},
    {'t', "to-code", true,
     [](options& o, std::string_view v) { o.to_code = v; return std::string(); }},
    {'o', "output", true,
     [](options& o, std::string_view v) { o.output_path = v; return std::string(); }},
    {'s', "silent", false,
     [](options& o, std::string_view) { o.silent = true; return std::string(); }},
    {'c', "", false,
     [](options& o, std::string_view) {
         // Sets both kinds at once, and a later option overwrites just its own: -c --illegal=hex
         // writes hex for illegal input and still drops unmappable characters.
         o.policies.illegal = illegal_policy::discard;
         o.policies.unmappable = unmappable_policy::discard;
         return std::string();
     }},
    {'\0', "illegal", true,
     [](options& o, std::string_view v) {
         // The result is stored before it is tested, so an unknown value has already replaced the
         // earlier policy; the error text then makes the whole command line fail.
         o.policies.illegal = parse_illegal_policy(v);
         return o.policies.illegal ? std::string()
                                   : "invalid --illegal '" + std::string(v) +
                                         "' (stop, discard, replace or hex)";
     }},
    {'\0', "unmappable", true,
     [](options& o, std::string_view v) {
         o.policies.unmappable = parse_unmappable_policy(v);
         return o.policies.unmappable ? std::string()
                                      : "invalid --unmappable '" + std::string(v) +
                                            "' (replace, discard, hex or translit)";
     }},
    {'\0', "restore-hex", true,
     [](options& o, std::string_view v) {
         return parse_restore_hex(v, &o.policies)
                    ? std::string()
                    : "invalid --restore-hex '" + std::string(v) +
                          "' (illegal, unmappable or both)";
     }},
    {'l', "list", false,
     [](options& o, std::string_view) { o.what = command::list; return std::string(); }},
    {'\0', "help", false,
     [](options& o, std::string_view) { o.what = command::help; return std::string(); }},
    {'\0', "verbose", false,
     [](options& o, std::string_view) { o.verbose = true; return std::string(); }},
    {'V', "version", false,
     [](options& o, std::string_view) { o.what = command::version; return std::string(); }},
};

const option_definition* find_short(char name) {
    for (const option_definition& definition : option_table)
        if (definition.short_name != '\0' && definition.short_name == name) return &definition;
    return nullptr;
}

// The empty-name test matters for an argument such as --=x, whose name part is empty: without it
// the lookup would find the row of -c.
const option_definition* find_long(std::string_view name) {
    for (const option_definition& definition : option_table)
        if (!definition.long_name.empty() && definition.long_name == name) return &definition;
    return nullptr;
}

// index_ is shared: run advances it for each argument, and an option whose value is the next
// argument advances it once more, so that the value isn't read again as an option or an input. run
// moves the result out, so a parser object is good for one run.
class parser {
public:
    parser(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    parsed_command_line run() {
        bool options_ended = false;
        for (index_ = 1; index_ < argc_ && result_.error.empty(); ++index_) {
            const std::string_view argument = argv_[index_];
            // The empty test must precede the look at argument[0]. A lone - and an empty argument
            // both count as inputs, and after -- so does everything, even -f.
            if (options_ended || argument == "-" || argument.empty() || argument[0] != '-')
                result_.parsed.inputs.emplace_back(argument);
            else if (argument == "--")
                options_ended = true;
            else if (argument.substr(0, 2) == "--")
                long_option(argument.substr(2));
            else
                short_options(argument.substr(1));
        }
        // Missing codesets are looked for only after a walk without errors, so this check can't
        // replace the first complaint with its own.
        if (result_.error.empty()) check_complete();
        result_.ok = result_.error.empty();
        return std::move(result_);
    }

private:
    // "--name=value", "--name value" or "--name".
    void long_option(std::string_view text) {
        // With no = sign, equals is npos and substr returns the whole text as the name. Only the
        // first = splits, so --output=a=b gives the value a=b.
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        const option_definition* definition = find_long(name);
        if (definition == nullptr) return fail("unrecognized option '--" + std::string(name) + "'");
        if (equals != std::string_view::npos) {
            if (!definition->takes_value)
                return fail("option '--" + std::string(name) + "' doesn't allow an argument");
            return apply(*definition, text.substr(equals + 1));
        }
        if (!definition->takes_value) return apply(*definition, {});
        if (index_ + 1 >= argc_)
            return fail("option '--" + std::string(name) + "' requires an argument");
        // The next argument is taken whatever it looks like: --from-code --silent makes --silent
        // the source codeset.
        apply(*definition, argv_[++index_]);
    }

    // "-sl", "-fVALUE", "-f VALUE": flags may be grouped, a value ends the group.
    void short_options(std::string_view group) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            const option_definition* definition = find_short(group[i]);
            if (definition == nullptr) return fail(std::string("invalid option -- '") + group[i] + "'");
            if (!definition->takes_value) {
                apply(*definition, {});
                // fail only stores its text, so the loop has to look for it; otherwise the rest of
                // the group would still be applied.
                if (!result_.error.empty()) return;
                continue;
            }
            // In -sfUCS-2LE, s is applied as a flag, then f finds text left in the group and takes
            // UCS-2LE as its value. In -sf UCS-2LE the group ends at f, so the next argument is
            // used.
            if (i + 1 < group.size()) return apply(*definition, group.substr(i + 1));
            if (index_ + 1 >= argc_)
                return fail(std::string("option requires an argument -- '") + group[i] + "'");
            return apply(*definition, argv_[++index_]);
        }
    }

    void apply(const option_definition& definition, std::string_view value) {
        std::string error = definition.apply(result_.parsed, value);
        if (!error.empty()) fail(std::move(error));
    }

    void check_complete() {
        const options& o = result_.parsed;
        // Help, list and version need no codesets. When several of them are given the last one
        // stands, and an error found elsewhere on the line still prevails over it.
        if (o.what != command::convert) return;
        // An empty value counts as none, so --from-code= is accepted by its handler and ends here.
        if (o.from_code.empty()) return fail("no source codeset given (use -f FROM)");
        if (o.to_code.empty()) return fail("no target codeset given (use -t TO)");
    }

    // Returns void like its callers, so they can store the text and leave in one return statement.
    void fail(std::string error) { result_.error = std::move(error); }

    int argc_;
    const char* const* argv_;
    int index_ = 1;
    parsed_command_line result_;
};

}  // namespace

parsed_command_line parse_command_line(int argc, const char* const* argv) {
    return parser(argc, argv).run();
}

// This text is kept by hand beside the option table: a new row, policy name or default needs its
// lines changed here too.
std::string usage_text() {
    return "Usage: icvconv -f FROM -t TO [-o OUTFILE] [-s] [-c] [POLICY...] [FILE...]\n"
           "       icvconv -l\n"
           "Converts the FILEs (standard input when none is given, or for \"-\") from the\n"
           "codeset FROM to the codeset TO, as one stream, and writes the result to standard\n"
           "output.\n"
           "\n"
           "  -f, --from-code=FROM  codeset of the input\n"
           "  -t, --to-code=TO      codeset of the output; may end in //IGNORE (drop what\n"
           "                        cannot be converted) and //TRANSLIT (transliterate)\n"
           "  -o, --output=OUTFILE  write to OUTFILE instead of standard output; OUTFILE is\n"
           "                        replaced only when the whole conversion succeeds\n"
           "  -s, --silent          print no warnings and no progress line\n"
           "      --verbose         name each input file as it is converted\n"
           "\n"
           "What to do with trouble in the text (the last option for each kind wins):\n"
           "  -c                    drop what cannot be converted, illegal input and\n"
           "                        characters the target lacks alike\n"
           "      --illegal=POLICY  illegal input (a code unit that is no character):\n"
           "                        stop (the default: exit status 1), discard, replace\n"
           "                        (write \"?\"), hex (write \"IL--XX\" for each byte)\n"
           "      --unmappable=POLICY  characters the target lacks: replace (the default:\n"
           "                        write \"?\"), discard, hex (write \"NI--XX\" for each input\n"
           "                        byte), translit (the transliteration library's proposal,\n"
           "                        else \"?\")\n"
           "      --restore-hex=KIND  turn \"IL--XX\" (illegal), \"NI--XX\" (unmappable) or\n"
           "                        both kinds of hexadecimal text in the input back into\n"
           "                        the byte XX\n"
           "\n"
           "  -l, --list            list the conversions that can be loaded\n"
           "      --help            print this help\n"
           "  -V, --version         print the version\n"
           "\n"
           "Characters the target lacks are counted in one warning line. Exit status: 0 on\n"
           "success, 1 when the input holds illegal or incomplete characters that no policy\n"
           "handles, 2 on any other trouble.\n";
}

}  // namespace icvconv
