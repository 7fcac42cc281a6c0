// The in-memory table of registered built-in files.
#include "engine/embedded.h"

namespace {
// Copies of the registered built-in entries; findEmbeddedFile returns pointers into this vector,
// which a later registration or clear can move or free.
std::vector<EmbeddedFile> registered;
}

// A name with no built-in file is ignored; a repeated name adds another copy.
void registerEmbeddedFile(const std::string& name) {
    for (const EmbeddedFile& file : builtInFiles()) {
        if (name == file.name) {
            registered.push_back(file);
            return;
        }
    }
}

const EmbeddedFile* findEmbeddedFile(const std::string& name) {
    for (const EmbeddedFile& file : registered) {
        if (name == file.name) return &file;
    }
    return nullptr;
}

void clearEmbeddedFiles() { registered.clear(); }
