// The table of files built into the program, looked up by file name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct EmbeddedFile {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

// Every asset compiled into the program (generated from assets/ by the build).
const std::vector<EmbeddedFile>& builtInFiles();

// Enters a built-in file in the table of files the loaders open by name.
void registerEmbeddedFile(const std::string& name);

// The registered file of that name; nullptr when none was registered.
const EmbeddedFile* findEmbeddedFile(const std::string& name);

// Empties the table (tests start from nothing).
void clearEmbeddedFiles();
