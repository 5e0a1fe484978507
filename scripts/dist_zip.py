#!/usr/bin/env python3
"""Writes a zip as a DOS file area expects one: the members named, in that order, plain
deflate, no zip64 or UTF-8 flag, no Unix extras, each with the time of SOURCE_DATE_EPOCH.

usage: dist_zip.py ARCHIVE FOLDER MEMBER...
"""
import os
import sys
import time
import zipfile


def main():
    archive, folder, members = sys.argv[1], sys.argv[2], sys.argv[3:]
    stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
    with zipfile.ZipFile(archive, "w", allowZip64=False) as zip_file:
        for member in members:
            if not member.isascii() or member != member.upper():
                sys.exit(f"dist_zip: {member} is not an upper-case DOS name")
            info = zipfile.ZipInfo(member, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: the attributes are DOS ones
            info.external_attr = 0x20  # archive bit
            with open(os.path.join(folder, member), "rb") as source:
                zip_file.writestr(info, source.read(), compresslevel=9)


main()
