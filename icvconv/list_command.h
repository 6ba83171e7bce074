// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv -l: the conversions that the framework can load, and the names of the codesets. The
// codesets of which every ordered pair converts (each codeset with itself too) are named once,
// as a group; every other conversion is one "FROM -> TO" line, sorted.
#ifndef ICV_ICVCONV_LIST_COMMAND_H
#define ICV_ICVCONV_LIST_COMMAND_H

namespace icvconv {

// Returns the exit status.
int run_list();

}  // namespace icvconv

#endif  // ICV_ICVCONV_LIST_COMMAND_H
