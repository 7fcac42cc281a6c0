// Reading and replacing a file in a folder that others may also write to.
#pragma once

#include <cstddef>
#include <string>

enum class FileReadResult { Read, Missing, NotRegular, Failed };

// Reads up to maxBytes of the regular file at path into bytes. Never blocks (a pipe or a device is
// NotRegular, detected after a non-blocking open + fstat), never creates anything.
FileReadResult readRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes);

// Replaces the file at path with bytes, atomically and durably: a new temporary file with an unguessable
// name in the same folder, created exclusively and never through a link, written, flushed to disk,
// renamed over path, the folder synced. False when anything failed; then path is unchanged and the
// temporary file is gone.
bool replaceFileAtomically(const std::string& path, const std::string& bytes);

// Makes the folder at path unless it is there already. False when it cannot be made, or when the name
// is taken by anything but a folder of its own (a file, or a link that would lead elsewhere).
bool makeFolder(const std::string& path);

// Removes the file at path (a link there is removed itself, never what it leads to). False when it
// could not be removed.
bool removeFile(const std::string& path);
