// icvconv -l: the conversions that the framework can load, one "FROM -> TO" per line, sorted.
#ifndef ICV_ICVCONV_LIST_COMMAND_H
#define ICV_ICVCONV_LIST_COMMAND_H

namespace icvconv {

// Returns the exit status.
int run_list();

}  // namespace icvconv

#endif  // ICV_ICVCONV_LIST_COMMAND_H
