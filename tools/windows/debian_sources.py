#!/usr/bin/env python3
"""Fetches the Debian source packages that scripts/windows builds, pinned by version and by the SHA-256 of
their .dsc files (which in turn name the hashes of every source file), into CACHE/sources.

Usage: debian_sources.py CACHE <PINS      PINS: one "NAME VERSION SHA256" a line.

Prints the same lines for the sources to build. Debian replaces a version in a point release and then no
longer offers it: a pin whose version is gone gives way to the version Debian offers of the same package,
said in one line on standard error each run, and remembered in CACHE/substitutes with its .dsc's hash, so
that later runs need no network. Sources are fetched through a private apt state made from the system's
own Debian entries, so that the system's package lists are never touched.
"""

import functools
import glob
import hashlib
import os
import re
import subprocess
import sys


def say(message):
    print(f"windows: {message}", file=sys.stderr)


def codename():
    for line in open("/etc/os-release"):
        if line.startswith("VERSION_CODENAME="):
            return line.split("=", 1)[1].strip().strip('"')
    return ""


def debian_entries(release):
    """(URI, components) of the system's apt entries for the release, in deb822 and one-line files."""
    entries = []
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for stanza in re.split(r"\n\s*\n", open(path).read()):
            fields = {}
            for line in stanza.splitlines():
                if ":" in line and not line.startswith((" ", "#")):
                    name, value = line.split(":", 1)
                    fields[name.strip()] = value.strip()
            if "deb" in fields.get("Types", "").split() and release in fields.get("Suites", "").split():
                for uri in fields.get("URIs", "").split():
                    entries.append((uri, fields.get("Components", "main")))
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        try:
            lines = open(path).read().splitlines()
        except OSError:
            continue
        for line in lines:
            words = re.sub(r"\[[^]]*\]", "", line.split("#", 1)[0]).split()
            if len(words) >= 4 and words[0] == "deb" and words[2] == release:
                entries.append((words[1], " ".join(words[3:])))
    return list(dict.fromkeys(entries))


class PrivateApt:
    """apt-get and apt-cache over a state of our own that lists only Debian's source packages."""

    def __init__(self, cache):
        self.state = os.path.join(cache, "apt")
        self.options = [
            "-o", f"Dir::Etc::SourceList={self.state}/sources.list", "-o", "Dir::Etc::SourceParts=/dev/null",
            "-o", f"Dir::State::Lists={self.state}/lists", "-o", f"Dir::Cache={self.state}/cache",
            "-o", "Debug::NoLocking=1",
        ]
        if os.getuid() == 0:
            self.options += ["-o", "APT::Sandbox::User=root"]
        self.updated = False

    def update(self):
        if self.updated:
            return
        release = codename()
        entries = debian_entries(release)
        if not entries:
            sys.exit(f"windows: no Debian '{release}' entry in the system's apt sources")
        for folder in ["lists/partial", "cache/archives/partial"]:
            os.makedirs(os.path.join(self.state, folder), exist_ok=True)
        with open(os.path.join(self.state, "sources.list"), "w") as out:
            for uri, components in entries:
                out.write(f"deb-src {uri} {release} {components}\n")
        subprocess.run(["apt-get", "-qq", *self.options, "update"], check=True)
        self.updated = True

    def offered_versions(self, name):
        self.update()
        shown = subprocess.run(["apt-cache", *self.options, "showsrc", "--only-source", name],
                               capture_output=True, text=True).stdout
        return re.findall(r"^Version: (\S+)$", shown, re.MULTILINE)

    def download(self, name, version, folder):
        self.update()
        subprocess.run(["apt-get", "-qq", *self.options, "source", "--download-only", f"{name}={version}"],
                       cwd=folder, check=True)


def newest(versions):
    """The highest of Debian versions, by dpkg's own ordering."""
    def compare(a, b):
        if a == b:
            return 0
        return 1 if subprocess.run(["dpkg", "--compare-versions", a, "gt", b]).returncode == 0 else -1
    return max(versions, key=functools.cmp_to_key(compare))


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Sources:
    def __init__(self, cache):
        self.folder = os.path.join(cache, "sources")
        self.substitutes_file = os.path.join(cache, "substitutes")
        self.apt = PrivateApt(cache)
        os.makedirs(self.folder, exist_ok=True)

    def dsc(self, name, version):
        return os.path.join(self.folder, f"{name}_{version.split(':', 1)[-1]}.dsc")

    def present(self, name, version, digest):
        path = self.dsc(name, version)
        return os.path.isfile(path) and sha256(path) == digest

    def substitutes(self):
        """{(name, pinned version): (version, sha256)} of the pins Debian no longer offered."""
        try:
            lines = open(self.substitutes_file).read().splitlines()
        except FileNotFoundError:
            return {}
        return {(name, pinned): (version, digest) for name, pinned, version, digest in (line.split() for line in lines)}

    def remember(self, name, pinned, version, digest):
        with open(self.substitutes_file, "a") as out:
            out.write(f"{name} {pinned} {version} {digest}\n")

    def resolve(self, name, pinned, pinned_digest):
        """The version and .dsc hash to build for a pin, fetching its sources when they are not here."""
        if self.present(name, pinned, pinned_digest):
            return pinned, pinned_digest
        substitute = self.substitutes().get((name, pinned))
        if substitute and self.present(name, *substitute):
            say(f"Debian no longer offers {name} {pinned}; building {substitute[0]} instead")
            return substitute
        offered = self.apt.offered_versions(name)
        if pinned in offered:
            say(f"downloading {name} {pinned}")
            self.apt.download(name, pinned, self.folder)
            if not self.present(name, pinned, pinned_digest):
                sys.exit(f"windows: {self.dsc(name, pinned)} is not the pinned source package")
            return pinned, pinned_digest
        if not offered:
            sys.exit(f"windows: Debian offers no source package {name}")
        version = newest(offered)
        say(f"Debian no longer offers {name} {pinned}; building {version} instead")
        self.apt.download(name, version, self.folder)
        digest = sha256(self.dsc(name, version))
        self.remember(name, pinned, version, digest)
        return version, digest


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: debian_sources.py CACHE <PINS")
    sources = Sources(sys.argv[1])
    for line in sys.stdin.read().splitlines():
        name, pinned, pinned_digest = line.split()
        version, digest = sources.resolve(name, pinned, pinned_digest)
        print(name, version, digest)


if __name__ == "__main__":
    main()
