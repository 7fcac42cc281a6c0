#!/usr/bin/env python3
# Prints every web address in an AppStream catalogue entry, one "ELEMENT ADDRESS" a line: each place a
# software centre would send a player to or fetch from.
import sys
import xml.etree.ElementTree as ElementTree

for element in ElementTree.parse(sys.argv[1]).iter():
    text = (element.text or "").strip()
    if "://" in text:
        print(element.tag, text)
