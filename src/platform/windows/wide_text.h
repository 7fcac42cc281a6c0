// UTF-8 text as the UTF-16 that the wide-character calls of Windows take.
#pragma once

#include <string>

std::wstring widened(const std::string& utf8);
