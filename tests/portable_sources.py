#!/usr/bin/python3
"""The engine and the game's rooms build for every system: no system header, no platform #if.

    portable_sources.py SRC FOLDER...    checks every source file under SRC/FOLDER
    portable_sources.py --self-test      checks the checker on lines it must refuse or let pass

A file may include the C++ standard library, the compiler's vector intrinsics (the compositor's SIMD
kernels) and the project's own headers from the checked folders; it may test compiler and processor
features (__SSE2__, __wasm_simd128__, __x86_64__, __GNUC__), never a system's macros (Windows, Linux,
Unix, Apple, Android, the BSDs, emscripten, SDL). Each refusal is printed as file:line: reason.
"""

import pathlib
import re
import sys

CXX_HEADERS = set("""
    algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
    condition_variable coroutine deque exception execution expected filesystem format forward_list fstream
    functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
    map memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
    scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
    streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector version
    """.split())
# The C library's headers, taken by either name: <cstdint> or <stdint.h>.
C_LIBRARY = """assert ctype errno fenv float inttypes limits locale math setjmp signal stdarg stddef stdint stdio
    stdlib string time uchar wchar wctype""".split()
CXX_HEADERS |= {"c" + name for name in C_LIBRARY} | {name + ".h" for name in C_LIBRARY}
INTRINSIC_HEADERS = {"immintrin.h", "x86intrin.h", "xmmintrin.h", "emmintrin.h", "pmmintrin.h", "tmmintrin.h",
                     "smmintrin.h", "nmmintrin.h", "wasm_simd128.h", "arm_neon.h"}

SYSTEM_MACRO = re.compile(r"""^(
      _WIN32 | _WIN64 | WIN32 | _WINDOWS | __WIN32__ | __WINDOWS__ | WINAPI_\w+ | _WIN32_\w+
    | __MINGW32__ | __MINGW64__ | __CYGWIN__
    | __linux__ | __linux | linux | __gnu_linux__ | __unix__ | __unix | unix | _POSIX_\w+ | _GNU_SOURCE
    | __APPLE__ | __MACH__ | TARGET_OS_\w+ | __ANDROID__
    | __FreeBSD__ | __NetBSD__ | __OpenBSD__ | __DragonFly__ | __sun | __HAIKU__
    | EMSCRIPTEN | __EMSCRIPTEN\w* | SDL_\w+ | __SDL\w* | _SDL_\w+
)$""", re.VERBOSE)

DIRECTIVE = re.compile(r"^\s*#\s*(\w+)\s*(.*)$")
INCLUDE = re.compile(r"""^[<"]([^>"]+)[>"]""")
HAS_INCLUDE = re.compile(r"""__has_include\s*\(\s*([<"][^>"]+[>"])\s*\)""")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
STRING_OR_COMMENT = re.compile(r'"(?:[^"\\]|\\.)*"|//.*$|/\*.*?\*/')


def header_refusal(spelled, own_folders):
    """Why an included header is not portable, or None."""
    name = INCLUDE.match(spelled).group(1)
    if spelled.startswith('"'):
        if name.split("/")[0] in own_folders:
            return None
        return f'"{name}" is not a header of the engine or the game\'s rooms'
    if name in CXX_HEADERS or name in INTRINSIC_HEADERS:
        return None
    return f"<{name}> is a system's or a library's header"


def directive_refusals(line, own_folders):
    """Why one preprocessor line (continuations joined) is not portable: a list of reasons."""
    found = DIRECTIVE.match(line)
    if not found:
        return []
    keyword, rest = found.groups()
    if keyword in ("include", "include_next", "import"):
        if not INCLUDE.match(rest):
            return [f"an include of a macro ({rest.strip()}) hides which header it is"]
        reason = header_refusal(rest, own_folders)
        return [reason] if reason else []
    if keyword in ("pragma", "error", "warning", "line"):
        return []
    reasons = [header_refusal(spelled, own_folders) for spelled in HAS_INCLUDE.findall(rest)]
    code = STRING_OR_COMMENT.sub(" ", HAS_INCLUDE.sub(" ", rest))
    reasons += [f"{name} names a system" for name in IDENTIFIER.findall(code) if SYSTEM_MACRO.match(name)]
    return [reason for reason in reasons if reason]


def preprocessor_lines(text):
    """(line number, directive) for every preprocessor line, its backslash continuations joined."""
    lines = text.splitlines()
    number = 0
    while number < len(lines):
        start = number
        line = lines[number]
        while line.endswith("\\") and number + 1 < len(lines):
            number += 1
            line = line[:-1] + " " + lines[number]
        number += 1
        if DIRECTIVE.match(line):
            yield start + 1, line


def check_tree(source_root, folders):
    refusals = []
    for folder in folders:
        files = sorted(path for path in (source_root / folder).rglob("*") if path.suffix in (".cpp", ".h"))
        if not files:
            refusals.append(f"{source_root / folder}: no source files (a folder renamed without this check?)")
        for path in files:
            for number, line in preprocessor_lines(path.read_text(encoding="utf-8")):
                for reason in directive_refusals(line, set(folders)):
                    refusals.append(f"{path.relative_to(source_root.parent)}:{number}: {reason}")
    return refusals


def self_test():
    """Lines the check must refuse and lines it must let pass."""
    own = {"engine", "shell"}
    refused = [
        "#include <SDL.h>", "#  include <SDL2/SDL_events.h>", "#include <emscripten/html5.h>",
        "#include <windows.h>", "#include <unistd.h>", "#include <sys/stat.h>", "#include <png.h>",
        '#include "platform/sdl/desktop.h"', "#include PLATFORM_HEADER",
        "#ifdef _WIN32", "#if defined(__EMSCRIPTEN__)", "#elif defined(__linux__) || defined(__APPLE__)",
        "#ifndef __unix__", "#if SDL_VERSION_ATLEAST(2, 0, 18)", "#if !defined(__x86_64__) && defined(__MINGW64__)",
        "#if __has_include(<unistd.h>)", "#define _GNU_SOURCE", "#if defined(__FreeBSD__)",
    ]
    passed = [
        "#include <vector>", "#include <cstdint>", "#include <immintrin.h>", "#include <wasm_simd128.h>",
        '#include "engine/canvas.h"', '#include "shell/game_state.h"', "#pragma once",
        "#if defined(__SSE2__)", "#if defined(__wasm_simd128__)", "#if defined(__x86_64__) || defined(__i386__)",
        "#if !defined(__OPTIMIZE__) && defined(__GNUC__) && !defined(__clang__)", "#define PLINX_SSE2 1",
        '#pragma GCC optimize("O2")', "#if __has_include(<version>)", "#endif  // _WIN32 was here once",
        "int linux_users = 0;",
    ]
    wrong = [f"not refused: {line}" for line in refused if not directive_refusals(line, own)]
    wrong += [f"refused: {line} ({directive_refusals(line, own)})" for line in passed if directive_refusals(line, own)]
    return wrong


def main(arguments):
    if arguments == ["--self-test"]:
        problems = self_test()
    elif len(arguments) >= 2:
        problems = check_tree(pathlib.Path(arguments[0]).resolve(), arguments[1:])
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
