#!/usr/bin/env python3
"""Writes a zip archive again so that its bytes depend on what it holds and on one given time
only: the same members, in name order, each with that time (seconds since 1970, UTC) and a fixed
mode (0755 for folders and .exe files, 0644 for the rest), no owner, files compressed by Deflate
at level 9. Run by reproducible-package.cmake on the archive CPack wrote.

    normalize-zip.py ARCHIVE SECONDS
"""
import os
import struct
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01: a zip's own time field holds nothing earlier


def main():
    path, seconds = sys.argv[1], int(sys.argv[2])
    with zipfile.ZipFile(path) as archive:
        members = [(i.filename, i.is_dir(), b"" if i.is_dir() else archive.read(i))
                   for i in archive.infolist()]
    members.sort(key=lambda m: m[0])
    # The zip's own field is local time of no zone in 2 s steps; the extended time stamp field
    # (0x5455, modification time only) gives unzip the exact time in UTC.
    date_time = time.gmtime(max(seconds, DOS_EPOCH))[:6]
    extended_time = struct.pack("<HHBI", 0x5455, 5, 1, seconds)
    written = path + ".normalized"
    with zipfile.ZipFile(written, "w") as archive:
        for name, is_dir, data in members:
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 3  # Unix, so that unzip takes the mode below
            mode = 0o755 if is_dir or name.lower().endswith(".exe") else 0o644
            kind = 0o040000 if is_dir else 0o100000
            info.external_attr = (kind | mode) << 16 | (0x10 if is_dir else 0)
            info.compress_type = zipfile.ZIP_STORED if is_dir else zipfile.ZIP_DEFLATED
            info.extra = extended_time
            archive.writestr(info, data, compresslevel=9)
    os.replace(written, path)


if __name__ == "__main__":
    main()
