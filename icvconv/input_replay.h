// SPDX-License-Identifier: LGPL-2.1-or-later
// Standard input read again from its start after detection has read its first bytes, when it
// cannot be rewound (a pipe, a terminal): from then on file descriptor 0 is a pipe that a thread
// fills with the bytes already read and then with the rest of the original input, as it comes.
#ifndef ICV_ICVCONV_INPUT_REPLAY_H
#define ICV_ICVCONV_INPUT_REPLAY_H

#include <string>

namespace icvconv {

// False with errno when the pipe or the thread cannot be made; standard input is then as it was.
// The thread ends at the end of the original input, or with the process.
bool replay_standard_input(std::string already_read);

}  // namespace icvconv

#endif  // ICV_ICVCONV_INPUT_REPLAY_H
