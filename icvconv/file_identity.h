// SPDX-License-Identifier: LGPL-2.1-or-later
// Which file a path names: whether two arguments name the same file, so that a file the run
// writes (the -o file, the report) is never one it reads, and which file creating a path
// makes, so that a symbolic link that names no file stays a link.
#ifndef ICV_ICVCONV_FILE_IDENTITY_H
#define ICV_ICVCONV_FILE_IDENTITY_H

#include <string>
#include <string_view>
#include <vector>

namespace icvconv {

// The argument that stands for standard input.
inline constexpr std::string_view standard_input_argument = "-";

// Whether `path` is one of `inputs` (by device and inode; "-" is standard input).
bool names_an_input(const std::string& path, const std::vector<std::string>& inputs);

// Whether `a` and `b` name the same file: by device and inode when both exist, by the file
// creating them would make when neither does.
bool same_file(const std::string& a, const std::string& b);

// The file that creating `path`, which names no file, makes: `path` itself or, along
// symbolic links that name no file, the path the last of them names, as open(2) with O_CREAT
// creates it. False with errno when a link cannot be read or too many follow each other.
bool file_created_by(const std::string& path, std::string* created);

// The directory part of `path` ("." when it has none).
std::string directory_of(const std::string& path);

}  // namespace icvconv

#endif  // ICV_ICVCONV_FILE_IDENTITY_H
