#!/usr/bin/python3
"""Fills in the Version column of an MSI's File table, which wixl leaves
empty, from the version resource of each program and DLL:

    msi-file-versions.py MSI SOURCE_DIR WXS...

The File elements of the WXS files give each file's id and source, whose
$(var.SourceDir) is SOURCE_DIR. A file with a version resource gets its file
version (four numbers) and loses its MsiFileHash row, which Windows Installer
takes for unversioned files only; a file without one keeps its hash, by which
an upgrade tells whether it has changed.
"""
import pathlib
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

WIX = "{http://schemas.microsoft.com/wix/2006/wi}"
SOURCE_DIR = "$(var.SourceDir)"
RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class NotPortableExecutable(Exception):
    pass


def resource_version(data: bytes) -> str | None:
    """The file version of a PE file's first version resource, or None when
    it has none."""
    def unpack(layout, offset):
        if offset < 0 or offset + struct.calcsize(layout) > len(data):
            raise NotPortableExecutable(f"a header runs past the end of the file at {offset}")
        return struct.unpack_from(layout, data, offset)

    if data[:2] != b"MZ":
        raise NotPortableExecutable("no MZ header")
    (pe,) = unpack("<I", 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise NotPortableExecutable("no PE signature")
    sections, _, _, _, optional_size, _ = unpack("<HHIIIHH", pe + 4)[1:]
    optional = pe + 24
    (magic,) = unpack("<H", optional)
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise NotPortableExecutable(f"an optional header of unknown kind {magic:#x}")
    resource_rva, resource_size = unpack("<II", directories + 2 * 8)
    if resource_size == 0:
        return None

    def offset_of(rva):
        for index in range(sections):
            virtual_size, address, raw_size, raw = unpack(
                "<IIII", optional + optional_size + 40 * index + 8)
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise NotPortableExecutable(f"no section holds address {rva:#x}")

    root = offset_of(resource_rva)

    def entries(directory):
        named, numbered = unpack("<HH", root + directory + 12)
        for index in range(named + numbered):
            yield unpack("<II", root + directory + 16 + 8 * index)

    # Type, then name, then language: the first of each below RT_VERSION.
    directory = next((target & 0x7FFFFFFF for name, target in entries(0)
                      if name == RT_VERSION and target & 0x80000000), None)
    if directory is None:
        return None
    for _ in range(2):
        name, target = next(entries(directory), (None, None))
        if target is None:
            return None
        directory = target & 0x7FFFFFFF
        if not target & 0x80000000:
            break
    data_rva, _ = unpack("<II", root + directory)
    info = offset_of(data_rva)
    # VS_VERSIONINFO: three WORDs, the key "VS_VERSION_INFO" in UTF-16 with
    # its terminator, padding to a DWORD, then VS_FIXEDFILEINFO.
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    if data[info + 6:info + 6 + len(key)] != key:
        raise NotPortableExecutable("a version resource without its key")
    fixed = (info + 6 + len(key) + 3) & ~3
    signature, _, high, low = unpack("<IIII", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise NotPortableExecutable("a version resource without its VS_FIXEDFILEINFO")
    return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"


def quoted(text: str) -> str:
    return "'" + text.replace("'", "''") + "'"


def main() -> None:
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    msi, source_dir, *sources = sys.argv[1:]
    queries = []
    for wxs in sources:
        for element in ElementTree.parse(wxs).iter(f"{WIX}File"):
            source = element.get("Source", "")
            if not source.startswith(SOURCE_DIR + "/"):
                sys.exit(f"{wxs}: the source of file {element.get('Id')} is not under "
                         f"{SOURCE_DIR}: {source!r}")
            path = pathlib.Path(source_dir, source[len(SOURCE_DIR) + 1:])
            if path.suffix.lower() not in (".exe", ".dll"):
                continue
            try:
                version = resource_version(path.read_bytes())
            except NotPortableExecutable as error:
                sys.exit(f"{path}: not a Windows program or DLL: {error}")
            if version is None:
                continue
            file_id = quoted(element.get("Id"))
            queries += ["-q", f"UPDATE `File` SET `Version` = {quoted(version)} "
                              f"WHERE `File` = {file_id}",
                        "-q", f"DELETE FROM `MsiFileHash` WHERE `File_` = {file_id}"]
    if queries:
        subprocess.run(["msibuild", msi, *queries], check=True)


if __name__ == "__main__":
    main()
