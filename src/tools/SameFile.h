#pragma once
// Whether two paths name one existing file (the same device and inode, so also through links
// or different spellings of the path). False when either does not exist.

#include <string>

bool IsSameFile(const std::string& first, const std::string& second);
