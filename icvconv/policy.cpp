/*
 * Translates between the policies and the bits of the conversion's flags word, in both directions.
 * The parse functions turn option values into policies, apply_policies() lays the chosen ones over
 * existing flags, and the two *_policy_of functions read back which policy a flags word amounts
 * to. It keeps no state.
 */
#include "policy.h"

#include "icv.h"

namespace icvconv {
namespace {

// All the bits that choose a policy for one kind of trouble. They are cleared together before a
// new one is set; the restoration flags are left out, so changing a policy does not touch them.
constexpr int illegal_bits = ICV_ILLEGAL_DISCARD | ICV_STR_REPLACE_INVALID | ICV_ILLEGAL_REPLACE_HEX;
constexpr int unmappable_bits =
    ICV_NON_ID_DISCARD | ICV_NON_ID_REPLACE_HEX | ICV_NON_ID_TRANSLITERATE;

int bits_of(illegal_policy policy) {
    switch (policy) {
    case illegal_policy::discard:
        return ICV_ILLEGAL_DISCARD;
    case illegal_policy::replace:
        return ICV_STR_REPLACE_INVALID;
    case illegal_policy::hex:
        return ICV_ILLEGAL_REPLACE_HEX;
    case illegal_policy::stop:
        break;
    }
    // Stopping has no bit of its own: it is the absence of all the illegal bits.
    return 0;
}

int bits_of(unmappable_policy policy) {
    switch (policy) {
    case unmappable_policy::discard:
    // Both give the same bit, so unmappable_policy_of() reads `stop` back as `discard`; a caller
    // that must tell them apart needs the policy_choice.
    case unmappable_policy::stop:
        return ICV_NON_ID_DISCARD;
    case unmappable_policy::hex:
        return ICV_NON_ID_REPLACE_HEX;
    case unmappable_policy::transliterate:
        return ICV_NON_ID_TRANSLITERATE;
    case unmappable_policy::replace:
        break;
    }
    // Replacement is what no bits mean for unmappable characters, as unmappable_policy_of() reads
    // it.
    return 0;
}

}  // namespace

std::optional<illegal_policy> parse_illegal_policy(std::string_view value) {
    if (value == "stop") return illegal_policy::stop;
    if (value == "discard") return illegal_policy::discard;
    if (value == "replace") return illegal_policy::replace;
    if (value == "hex") return illegal_policy::hex;
    return std::nullopt;
}

std::optional<unmappable_policy> parse_unmappable_policy(std::string_view value) {
    if (value == "replace") return unmappable_policy::replace;
    if (value == "discard") return unmappable_policy::discard;
    if (value == "hex") return unmappable_policy::hex;
    if (value == "translit") return unmappable_policy::transliterate;
    if (value == "stop") return unmappable_policy::stop;
    return std::nullopt;
}

bool parse_restore_hex(std::string_view value, policy_choice* choice) {
    const bool illegal = value == "illegal" || value == "both";
    const bool unmappable = value == "unmappable" || value == "both";
    if (!illegal && !unmappable) return false;
    // Both switches are assigned, so a later "illegal" turns off an earlier "unmappable". A value
    // that is refused leaves `choice` as it was.
    choice->restore_illegal_hex = illegal;
    choice->restore_unmappable_hex = unmappable;
    return true;
}

int apply_policies(int flags, const policy_choice& choice) {
    // Clearing first is what makes the choice win: with the discard bit already set, adding the
    // hexadecimal one alone would still read as discard, which is tested first. An unset policy
    // leaves its bits alone.
    if (choice.illegal) flags = (flags & ~illegal_bits) | bits_of(*choice.illegal);
    if (choice.unmappable) flags = (flags & ~unmappable_bits) | bits_of(*choice.unmappable);
    // Restoration is only ever switched on here; false keeps a bit that `flags` already has.
    if (choice.restore_illegal_hex) flags |= ICV_ILLEGAL_RESTORE_HEX;
    if (choice.restore_unmappable_hex) flags |= ICV_NON_ID_RESTORE_HEX;
    return flags;
}

// The engine tests the bits in this order: discard, hexadecimal text, transliteration.
unmappable_policy unmappable_policy_of(int flags) {
    if (flags & ICV_NON_ID_DISCARD) return unmappable_policy::discard;
    if (flags & ICV_NON_ID_REPLACE_HEX) return unmappable_policy::hex;
    if (flags & ICV_NON_ID_TRANSLITERATE) return unmappable_policy::transliterate;
    return unmappable_policy::replace;
}

// The engine's order for illegal input: discard, "?", hexadecimal text.
illegal_policy illegal_policy_of(int flags) {
    if (flags & ICV_ILLEGAL_DISCARD) return illegal_policy::discard;
    if (flags & ICV_STR_REPLACE_INVALID) return illegal_policy::replace;
    if (flags & ICV_ILLEGAL_REPLACE_HEX) return illegal_policy::hex;
    return illegal_policy::stop;
}

int with_illegal_stopping(int flags) { return flags & ~illegal_bits; }

}  // namespace icvconv
