#!/usr/bin/env python3
# Prints the command line a desktop would run for a desktop entry, one argument per line, split and
# unquoted by the rules of desktop entries; the entry is started without files or URLs.
import sys

# Escapes of the string value itself, undone before the command line is split.
VALUE_ESCAPES = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
# Inside double quotes a backslash protects only these.
QUOTED_ESCAPES = '"`$\\'


def read_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = line.strip("[]")
                continue
            if group == "Desktop Entry" and "=" in line:
                key, value = line.split("=", 1)
                keys[key.strip()] = value.strip()
    return keys


def unescape_value(value):
    out, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in VALUE_ESCAPES:
            out.append(VALUE_ESCAPES[value[i + 1]])
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


def split_arguments(command):
    """Arguments are separated by spaces; a quoted one keeps its spaces and loses its quotes."""
    args, current, quoted, started, i = [], [], False, False, 0
    while i < len(command):
        c = command[i]
        if quoted:
            if c == "\\" and i + 1 < len(command) and command[i + 1] in QUOTED_ESCAPES:
                current.append(command[i + 1])
                i += 1
            elif c == '"':
                quoted = False
            else:
                current.append(c)
        elif c == '"':
            quoted, started = True, True
        elif c == " ":
            if started or current:
                args.append(("".join(current), False))
            current, started = [], False
        else:
            current.append(c)
        i += 1
    if quoted:
        sys.exit("exec_line: unterminated quote in Exec")
    if started or current:
        args.append(("".join(current), started))
    return args


def expand_field_codes(args, entry, path):
    """Field codes stand alone in unquoted arguments; with no files to open, file codes vanish."""
    out = []
    for arg, was_quoted in args:
        if was_quoted:
            out.append(arg)
        elif arg in ("%f", "%F", "%u", "%U", "%d", "%D", "%n", "%N", "%v", "%m"):
            continue
        elif arg == "%i":
            if "Icon" in entry:
                out += ["--icon", entry["Icon"]]
        elif arg == "%c":
            out.append(entry.get("Name", ""))
        elif arg == "%k":
            out.append(path)
        else:
            out.append(arg.replace("%%", "%"))
    return out


def main():
    path = sys.argv[1]
    entry = read_entry(path)
    if "Exec" not in entry:
        sys.exit("exec_line: %s has no Exec key" % path)
    for arg in expand_field_codes(split_arguments(unescape_value(entry["Exec"])), entry, path):
        print(arg)


if __name__ == "__main__":
    main()
